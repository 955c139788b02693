#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "models/config.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The theme page's settings besides the colours (PrimaryColorList): the
// theme mode, pure black and the text scale, one typed property each.
// Writing stores that one field through the record's update; an unknown
// mode or a scale outside 0.8 to 1.4 is refused (nothing stored, the user
// told). Turning the text scale on or off keeps the stored scale.
class QEL_EXPORT ThemeSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ThemeSettings)

    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    Q_PROPERTY(QStringList themeModes READ themeModes CONSTANT)
    Q_PROPERTY(bool pureBlack READ pureBlack WRITE setPureBlack NOTIFY changed)
    Q_PROPERTY(bool textScaleEnabled READ textScaleEnabled WRITE setTextScaleEnabled NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY changed)
    Q_PROPERTY(double minTextScale READ minTextScale CONSTANT)
    Q_PROPERTY(double maxTextScale READ maxTextScale CONSTANT)

public:
    explicit ThemeSettings(QObject *parent = nullptr);
    ~ThemeSettings() override;

    [[nodiscard]] QString themeMode() const;
    void setThemeMode(const QString &name);
    [[nodiscard]] static QStringList themeModes();
    [[nodiscard]] bool pureBlack() const { return _theme.value().pureBlack(); }
    void setPureBlack(bool value);
    [[nodiscard]] bool textScaleEnabled() const { return _theme.value().textScale().enable(); }
    void setTextScaleEnabled(bool value);
    [[nodiscard]] double textScale() const { return _theme.value().textScale().scale(); }
    void setTextScale(double scale);
    [[nodiscard]] static double minTextScale() { return 0.8; }
    [[nodiscard]] static double maxTextScale() { return 1.4; }

Q_SIGNALS:
    void changed();

private:
    static void _write(const models::ThemePropsChanges &changes);

    providers::PropertyValue<models::ThemeProps> _theme;
};

} // namespace app

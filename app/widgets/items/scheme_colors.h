#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "common/theme/scheme_variant.h"
#include "common/theme/theme_colors.h"

namespace widgets {

// A colour scheme made from a seed colour (none: the system's colour) in
// the caller's variant and brightness; PrimaryColorBox re-themes a subtree
// with it.
class SchemeColors : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SchemeColors)
    QML_ELEMENT
    Q_PROPERTY(QColor seed READ seed WRITE setSeed NOTIFY inputsChanged)
    Q_PROPERTY(QString variant READ variant WRITE setVariant NOTIFY inputsChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputsChanged)
    Q_PROPERTY(theme::ThemeColors *colors READ colors CONSTANT)

public:
    explicit SchemeColors(QObject *parent = nullptr);

    [[nodiscard]] QColor seed() const { return _seed; }
    void setSeed(const QColor &seed);
    [[nodiscard]] QString variant() const;
    void setVariant(const QString &variant);
    [[nodiscard]] bool dark() const { return _dark; }
    void setDark(bool dark);
    [[nodiscard]] theme::ThemeColors *colors() { return &_colors; }

Q_SIGNALS:
    void inputsChanged();

private:
    void _rebuild();

    QColor _seed;
    theme::SchemeVariant _variant = theme::SchemeVariant::tonalSpot;
    bool _dark = false;
    theme::ThemeColors _colors;
};

} // namespace widgets

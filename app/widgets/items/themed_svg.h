#pragma once

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include "common/theme/theme_colors.h"

namespace widgets {

// An illustration drawn with the four placeholder colours, shown in the
// colours of a scheme. `failed` is set when the picture cannot be read.
class ThemedSvg : public QQuickPaintedItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemedSvg)
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(theme::ThemeColors *colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)

public:
    explicit ThemedSvg(QQuickItem *parent = nullptr);

    [[nodiscard]] QString source() const { return _source; }
    void setSource(const QString &source);
    [[nodiscard]] theme::ThemeColors *colors() const { return _colors; }
    void setColors(theme::ThemeColors *colors);
    [[nodiscard]] bool failed() const { return _failed; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void colorsChanged();
    void failedChanged();

private:
    void _reload();

    QString _source;
    QPointer<theme::ThemeColors> _colors;
    QString _text;
    QByteArray _rendered;
    bool _failed = false;
};

} // namespace widgets

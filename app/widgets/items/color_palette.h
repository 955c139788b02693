#pragma once

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include "widgets/geometry/palette_geometry.h"

namespace widgets {

// The colour picker of the theme settings: a hue ring around a
// saturation/value square. It takes its hue, saturation and value from
// `color` once, when first given one; from then on only its own presses and
// drags change them, and every change writes `color` (its alpha kept).
class ColorPalette : public QQuickPaintedItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorPalette)
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ColorPalette(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _apply(QPointF point);

    QColor _color;
    bool _hasColor = false;
    geometry::Hsv _hsv;
    geometry::PaletteDrag _drag = geometry::PaletteDrag::none;
};

} // namespace widgets

#pragma once

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include "widgets/geometry/star_path.h"

namespace widgets {

// A filled star: the backdrop of the empty-state illustrations and the
// loading star. `kind` picks one of the kit's shapes; `points` may be a
// fraction (the loader breathes between 3 and 9).
class StarShape : public QQuickPaintedItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StarShape)
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY shapeChanged)
    Q_PROPERTY(double points READ points WRITE setPoints NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    enum Kind {
        ProxyEmpty,
        DataEmpty,
        ScriptEmpty,
        RuleEmpty,
        Loading
    };
    Q_ENUM(Kind)

    explicit StarShape(QQuickItem *parent = nullptr);

    [[nodiscard]] Kind kind() const { return _kind; }
    void setKind(Kind kind);
    [[nodiscard]] double points() const { return _shape.points; }
    void setPoints(double points);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void shapeChanged();
    void colorChanged();

private:
    Kind _kind = Loading;
    geometry::StarOutline _shape = geometry::loadingStar;
    QColor _color;
};

} // namespace widgets

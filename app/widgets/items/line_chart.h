#pragma once

#include <vector>

#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace widgets {

// A series as a smooth curve over a soft fill, scaled to the full width and
// the top 70 % of the height; a new series blends from the old one over
// `duration` milliseconds (0: at once).
class LineChart : public QQuickPaintedItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineChart)
    QML_ELEMENT
    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)

public:
    explicit LineChart(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariantList points() const { return _points; }
    void setPoints(const QVariantList &points);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] int duration() const { return _duration; }
    void setDuration(int duration);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void pointsChanged();
    void colorChanged();
    void durationChanged();

private:
    QVariantList _points;
    QColor _color;
    int _duration = 0;
    std::vector<QPointF> _previous;
    std::vector<QPointF> _current;
    QVariantAnimation _progress;
};

} // namespace widgets

#pragma once

#include <vector>

#include <QtCore/QVariantAnimation>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace widgets {

// A ring of arcs, one per value, as long as its share of the total, with
// gaps and round ends; a change blends in log space over `duration`.
class DonutChart : public QQuickPaintedItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DonutChart)
    QML_ELEMENT
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    // The ring's width: 10 scaled by the text scale's ap factor.
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

public:
    explicit DonutChart(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariantList values() const { return _values; }
    void setValues(const QVariantList &values);
    [[nodiscard]] QVariantList colors() const { return _colors; }
    void setColors(const QVariantList &colors);
    [[nodiscard]] int duration() const { return _duration; }
    void setDuration(int duration);
    [[nodiscard]] double strokeWidth() const { return _strokeWidth; }
    void setStrokeWidth(double width);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void valuesChanged();
    void colorsChanged();
    void durationChanged();
    void strokeWidthChanged();

private:
    QVariantList _values;
    QVariantList _colors;
    int _duration = 300;
    double _strokeWidth = 10.0;
    std::vector<double> _oldStored;
    std::vector<double> _newStored;
    QVariantAnimation _progress;
};

} // namespace widgets

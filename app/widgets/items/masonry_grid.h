#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace widgets {

// The cell counts a child of a MasonryGrid spans: columns, and square row
// units (0: the child's own height at its width).
class MasonryGridAttached : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasonryGridAttached)
    QML_ANONYMOUS
    Q_PROPERTY(int crossAxisCellCount READ crossAxisCellCount WRITE setCrossAxisCellCount NOTIFY cellsChanged)
    Q_PROPERTY(int mainAxisCellCount READ mainAxisCellCount WRITE setMainAxisCellCount NOTIFY cellsChanged)

public:
    using QObject::QObject;

    [[nodiscard]] int crossAxisCellCount() const { return _crossAxisCellCount; }
    void setCrossAxisCellCount(int count);
    [[nodiscard]] int mainAxisCellCount() const { return _mainAxisCellCount; }
    void setMainAxisCellCount(int count);

Q_SIGNALS:
    void cellsChanged();

private:
    int _crossAxisCellCount = 1;
    int _mainAxisCellCount = 0;
};

// Lays its children out in equal columns, each at the lowest free place
// where all its columns are free, like a masonry wall (the dashboard, the
// add-card sheet, the colour-scheme preview). Rows run top to bottom and
// columns left to right whatever the reading direction; the children's
// order is the placement order.
class MasonryGrid : public QQuickItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasonryGrid)
    QML_ELEMENT
    QML_ATTACHED(widgets::MasonryGridAttached)
    Q_PROPERTY(int crossAxisCount READ crossAxisCount WRITE setCrossAxisCount NOTIFY crossAxisCountChanged)
    Q_PROPERTY(double mainAxisSpacing READ mainAxisSpacing WRITE setMainAxisSpacing NOTIFY mainAxisSpacingChanged)
    Q_PROPERTY(double crossAxisSpacing READ crossAxisSpacing WRITE setCrossAxisSpacing NOTIFY crossAxisSpacingChanged)
    // Each child's top-left corner after the last layout, in child order.
    Q_PROPERTY(QVariantList offsets READ offsets NOTIFY laidOut)

public:
    explicit MasonryGrid(QQuickItem *parent = nullptr);

    static MasonryGridAttached *qmlAttachedProperties(QObject *object);

    [[nodiscard]] int crossAxisCount() const { return _crossAxisCount; }
    void setCrossAxisCount(int count);
    [[nodiscard]] double mainAxisSpacing() const { return _mainAxisSpacing; }
    void setMainAxisSpacing(double spacing);
    [[nodiscard]] double crossAxisSpacing() const { return _crossAxisSpacing; }
    void setCrossAxisSpacing(double spacing);
    [[nodiscard]] QVariantList offsets() const { return _offsets; }

Q_SIGNALS:
    void crossAxisCountChanged();
    void mainAxisSpacingChanged();
    void crossAxisSpacingChanged();
    void laidOut();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    int _crossAxisCount = 1;
    double _mainAxisSpacing = 0.0;
    double _crossAxisSpacing = 0.0;
    QVariantList _offsets;
};

} // namespace widgets

/*
 * Places the visible children of an item in equal columns and derives the item's implicit height
 * from them. Changes to the counts, spacings, width or children only call polish(), so several in
 * one frame lead to a single updatePolish(), which does the whole layout. The attached object
 * carries the cell counts of a child, and its signal asks the grid for a new layout.
 */
#include "widgets/items/masonry_grid.h"

#include <algorithm>

#include "widgets/geometry/grid_layout.h"

namespace widgets {

void MasonryGridAttached::setCrossAxisCellCount(int count)
{
    if (_crossAxisCellCount == count) {
        return;
    }
    _crossAxisCellCount = count;
    Q_EMIT cellsChanged();
}

void MasonryGridAttached::setMainAxisCellCount(int count)
{
    if (_mainAxisCellCount == count) {
        return;
    }
    _mainAxisCellCount = count;
    Q_EMIT cellsChanged();
}

MasonryGrid::MasonryGrid(QQuickItem *parent) : QQuickItem(parent) { }

MasonryGridAttached *MasonryGrid::qmlAttachedProperties(QObject *object)
{
    // The attached object is a child of the item it describes and is deleted with it.
    return new MasonryGridAttached(object);
}

void MasonryGrid::setCrossAxisCount(int count)
{
    if (_crossAxisCount == count) {
        return;
    }
    _crossAxisCount = count;
    Q_EMIT crossAxisCountChanged();
    polish();
}

void MasonryGrid::setMainAxisSpacing(double spacing)
{
    if (qFuzzyCompare(_mainAxisSpacing, spacing)) {
        return;
    }
    _mainAxisSpacing = spacing;
    Q_EMIT mainAxisSpacingChanged();
    polish();
}

void MasonryGrid::setCrossAxisSpacing(double spacing)
{
    if (qFuzzyCompare(_crossAxisSpacing, spacing)) {
        return;
    }
    _crossAxisSpacing = spacing;
    Q_EMIT crossAxisSpacingChanged();
    polish();
}

void MasonryGrid::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange) {
        QQuickItem *child = data.item;
        connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        // This lookup creates the attached object if the child has none yet, so counts set later
        // are noticed as well.
        if (auto *cells = qobject_cast<MasonryGridAttached *>(qmlAttachedPropertiesObject<MasonryGrid>(child))) {
            connect(cells, &MasonryGridAttached::cellsChanged, this, &QQuickItem::polish);
        }
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A removed child may live on elsewhere; its height and visibility must no longer trigger
        // a layout here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void MasonryGrid::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out because updatePolish() sets the implicit height, which can change the
    // height and would ask for another layout from within its own result.
    if (newGeometry.width() != oldGeometry.width()) {
        polish();
    }
}

void MasonryGrid::updatePolish()
{
    QList<QQuickItem *> children;
    for (QQuickItem *child : childItems()) {
        // A Repeater making the children is a child too, but no cell.
        if (child->isVisible() && !child->inherits("QQuickRepeater")) {
            children.append(child);
        }
    }
    std::vector<geometry::GridCell> cells;
    cells.reserve(std::size_t(children.size()));
    for (QQuickItem *child : children) {
        const auto *attached =
            qobject_cast<MasonryGridAttached *>(qmlAttachedPropertiesObject<MasonryGrid>(child, false));
        geometry::GridCell cell;
        if (attached) {
            cell.crossAxisCellCount = attached->crossAxisCellCount();
            // A count of 0 leaves the cell's row count unset, which means the child is measured by
            // its implicit height.
            if (attached->mainAxisCellCount() > 0) {
                cell.mainAxisCellCount = attached->mainAxisCellCount();
            }
        }
        cells.push_back(cell);
    }
    const geometry::GridLayout layout =
        geometry::layoutGrid(cells, _crossAxisCount, _mainAxisSpacing, _crossAxisSpacing, width(),
                             [&children](std::size_t index, double itemWidth) {
        QQuickItem *child = children[qsizetype(index)];
        // The width has to be set before the implicit height is read, since wrapped text, for one,
        // grows taller as it gets narrower.
        child->setWidth(itemWidth);
        return child->implicitHeight();
        });
    _offsets.clear();
    for (qsizetype i = 0; i < children.size(); ++i) {
        QQuickItem *child = children[i];
        // Offsets and sizes come in the order of `children`, which skips hidden items and
        // Repeaters; index `i` is therefore not an index into childItems().
        child->setPosition(layout.offsets[std::size_t(i)]);
        child->setSize(layout.sizes[std::size_t(i)]);
        _offsets.append(layout.offsets[std::size_t(i)]);
    }
    const double wanted = std::max(0.0, layout.wantedSize.height());
    setImplicitHeight(wanted);
    // Clips only when a height was set from outside and is too small: content of 300 in a set
    // height of 200 is cut, while a grid without a set height follows its implicit height.
    setClip(heightValid() && height() < wanted);
    Q_EMIT laidOut();
}

} // namespace widgets

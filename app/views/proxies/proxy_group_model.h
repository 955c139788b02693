#pragma once

// The cards of one group's page in the tab layout: the group's displayed
// proxies (after the search) as rows with the card roles, the cell height
// of the card type at the current text scale, the column count, and the
// offset of the selected proxy's row. The page draws the cards meeting its
// viewport through a pool of delegates (`cardSlots`), placed by row and
// column.

#include <optional>

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "card_states.h"
#include "delegate_slots.h"
#include "models/selector.h"
#include "providers/property_value.h"
#include "proxies_layout.h"
#include "qel_export.h"
#include "widgets/typography.h"

namespace app {

class QEL_EXPORT ProxyGroupModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ProxyGroupModel)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupChanged REQUIRED)
    Q_PROPERTY(widgets::Typography *typography READ typography WRITE setTypography NOTIFY layoutChanged)
    Q_PROPERTY(int count READ count NOTIFY groupChanged)
    Q_PROPERTY(QString testUrl READ testUrl NOTIFY groupChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(int cardType READ cardType NOTIFY layoutChanged)
    Q_PROPERTY(double itemHeight READ itemHeight NOTIFY layoutChanged)
    Q_PROPERTY(double selectedOffset READ selectedOffset NOTIFY selectedOffsetChanged)
    // The grid's scroll offset and height, and the cards drawn there.
    Q_PROPERTY(double viewportY READ viewportY WRITE setViewportY NOTIFY viewportChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(QAbstractItemModel *cardSlots READ cardSlots CONSTANT)

public:
    explicit ProxyGroupModel(QObject *parent = nullptr);
    ~ProxyGroupModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QString groupName() const { return _groupName; }
    void setGroupName(const QString &name);
    [[nodiscard]] widgets::Typography *typography() const { return _typography; }
    void setTypography(widgets::Typography *typography);
    // The measures the heights come from (tests set them directly).
    void setTextHeights(const TextHeights &heights);

    [[nodiscard]] int count() const { return static_cast<int>(_states.size()); }
    [[nodiscard]] QString testUrl() const { return _group ? _group->testUrl().value_or(QString()) : QString(); }
    [[nodiscard]] int columns() const { return static_cast<int>(_tab.value().columns()); }
    [[nodiscard]] int cardType() const { return static_cast<int>(_tab.value().proxyCardType()); }
    [[nodiscard]] double itemHeight() const { return getItemHeight(_tab.value().proxyCardType(), _heights); }
    [[nodiscard]] double viewportY() const { return _viewportY; }
    void setViewportY(double y);
    [[nodiscard]] double viewportHeight() const { return _viewportHeight; }
    void setViewportHeight(double height);
    [[nodiscard]] DelegateSlots *cardSlots() { return &_slots; }
    // `getScrollToSelectedOffset` for this group.
    [[nodiscard]] double selectedOffset() const;

    // A tap on the card of the row, and the test of its delay.
    Q_INVOKABLE void changeProxy(int row) const;
    Q_INVOKABLE void testDelay(int row) const;

Q_SIGNALS:
    void groupChanged();
    void layoutChanged();
    void selectedOffsetChanged();
    void viewportChanged();

private:
    void _reload();
    void _updateWindow();
    void _cardsChanged(const std::vector<std::size_t> &cards, CardStates::Change change);

    QString _groupName;
    QPointer<widgets::Typography> _typography;
    TextHeights _heights;
    std::optional<models::Group> _group;
    double _viewportY = 0;
    double _viewportHeight = 0;
    CardStates _states;
    DelegateSlots _slots;
    // The slots show entries of the last group.
    bool _slotsStale = false;
    std::size_t _first = 0;
    std::size_t _last = 0;
    providers::PropertyValue<models::ProxiesTabState> _tab;
};

} // namespace app

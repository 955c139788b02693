#pragma once

// The list layout of the proxies page. All groups lie in one column of
// headers, gaps and rows of cards whose heights and offsets are computed
// here (`_buildItems`, `_getItemHeightList`); the rows of this model are only
// the headers and cards that meet the viewport, each with its y. Nothing is
// kept per card: an entry is found from its row of the layout, and a card's
// state is worked out when it is first drawn. The view draws the rows
// through two pools of delegates (`DelegateSlots`, headers and cards), each
// placed where the offsets say. Scroll targets (bringing a header into view
// on a fold, the selected proxy of a group) and the pinned header follow
// from the same offsets.

#include <cstddef>
#include <optional>
#include <vector>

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

class QEL_EXPORT ProxiesListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ProxiesListModel)
    Q_PROPERTY(widgets::Typography *typography READ typography WRITE setTypography NOTIFY layoutChanged)
    Q_PROPERTY(double viewportY READ viewportY WRITE setViewportY NOTIFY viewportChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY layoutChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY layoutChanged)
    Q_PROPERTY(double itemHeight READ itemHeight NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(int cardType READ cardType NOTIFY layoutChanged)
    Q_PROPERTY(int iconStyle READ iconStyle NOTIFY layoutChanged)
    // The delegates' pools, headers and cards.
    Q_PROPERTY(QAbstractItemModel *headerSlots READ headerSlots CONSTANT)
    Q_PROPERTY(QAbstractItemModel *cardSlots READ cardSlots CONSTANT)
    // The pinned header: its group (-1 for none), how far it is pushed up,
    // and what it shows.
    Q_PROPERTY(int pinnedIndex READ pinnedIndex NOTIFY pinnedChanged)
    Q_PROPERTY(double pinnedOffset READ pinnedOffset NOTIFY pinnedChanged)
    Q_PROPERTY(QString pinnedName READ pinnedName NOTIFY pinnedChanged)
    Q_PROPERTY(QString pinnedType READ pinnedType NOTIFY pinnedChanged)
    Q_PROPERTY(QString pinnedIcon READ pinnedIcon NOTIFY pinnedChanged)
    Q_PROPERTY(QString pinnedSelected READ pinnedSelected NOTIFY pinnedChanged)
    Q_PROPERTY(bool pinnedUnfolded READ pinnedUnfolded NOTIFY pinnedChanged)

public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 100,
        YRole,
        ColumnRole,
        GroupNameRole,
        GroupTypeRole,
        GroupIconRole,
        SelectedNameRole,
        UnfoldedRole,
    };

    // One drawn entry: a header or a card.
    struct Entry
    {
        bool isHeader = false;
        std::size_t group = 0;
        // For a card: its index among the cards and its column.
        std::size_t card = 0;
        int column = 0;
        double y = 0;
        double height = 0;
    };

    explicit ProxiesListModel(QObject *parent = nullptr);
    ~ProxiesListModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The data of the entry, whatever its row.
    [[nodiscard]] QVariant entryData(std::size_t entry, int role) const;

    [[nodiscard]] DelegateSlots *headerSlots() { return &_headerSlots; }
    [[nodiscard]] DelegateSlots *cardSlots() { return &_cardSlots; }

    [[nodiscard]] widgets::Typography *typography() const { return _typography; }
    void setTypography(widgets::Typography *typography);
    void setTextHeights(const TextHeights &heights);
    [[nodiscard]] double viewportY() const { return _viewportY; }
    void setViewportY(double y);
    [[nodiscard]] double viewportHeight() const { return _viewportHeight; }
    void setViewportHeight(double height);

    [[nodiscard]] bool isEmpty() const { return _list.value().groups().empty(); }
    [[nodiscard]] double contentHeight() const { return _layout.totalHeight; }
    [[nodiscard]] double headerHeight() const { return listHeaderHeight(_heights); }
    [[nodiscard]] double itemHeight() const { return getItemHeight(_list.value().proxyCardType(), _heights); }
    [[nodiscard]] int columns() const { return static_cast<int>(_list.value().columns()); }
    [[nodiscard]] int cardType() const { return static_cast<int>(_list.value().proxyCardType()); }
    [[nodiscard]] int iconStyle() const;
    [[nodiscard]] int pinnedIndex() const { return static_cast<int>(_pinned.currentIndex); }
    [[nodiscard]] double pinnedOffset() const { return _pinned.offset; }
    [[nodiscard]] QString pinnedName() const;
    [[nodiscard]] QString pinnedType() const;
    [[nodiscard]] QString pinnedIcon() const;
    [[nodiscard]] QString pinnedSelected() const;
    [[nodiscard]] bool pinnedUnfolded() const;

    // The layout, and the entries: every header and card in list order.
    [[nodiscard]] const ListLayout &layout() const { return _layout; }
    [[nodiscard]] std::size_t entryCount() const { return _entryCount; }
    [[nodiscard]] Entry entry(std::size_t at) const;
    // The largest scroll offset: the content with its 16 px insets less the viewport.
    [[nodiscard]] double maxExtent() const;

    // Folds or unfolds the group (`_handleChange`): first brings its header
    // into view, then stores the new unfold set in the profile.
    Q_INVOKABLE void toggle(const QString &groupName);
    // Scrolls to the group's selected proxy (`_scrollToGroupSelected`), so
    // that its row lies right under the pinned header.
    Q_INVOKABLE void scrollToGroupSelected(const QString &groupName);
    // A tap on a card and the test of its delay, by the card's entry.
    Q_INVOKABLE void changeProxy(int entry) const;
    // The list's scroll offset kept across rebuilds of the page under
    // "proxies_list": the stored one within the current extent, and storing.
    Q_INVOKABLE double restoredOffset() const;
    Q_INVOKABLE void storeOffset(double offset) const;
    Q_INVOKABLE void testDelay(int entry) const;

Q_SIGNALS:
    void layoutChanged();
    void viewportChanged();
    void pinnedChanged();
    // The view moves to the offset, at once or over 300 ms.
    void jumpRequested(double y, bool animated);

private:
    DelegateSlots::Source _slotSource(bool headers);
    void _rebuild();
    void _updateWindow();
    void _updatePinned();
    void _cardsChanged(const std::vector<std::size_t> &cards, CardStates::Change change);
    [[nodiscard]] std::ptrdiff_t _groupIndex(const QString &groupName) const;
    [[nodiscard]] const models::Group *_pinnedGroup() const;
    [[nodiscard]] QString _selectedName(const QString &groupName) const;
    [[nodiscard]] const CardSource *_cardOf(int entry) const;

    // A header or a row of cards of the layout: its item, its first entry
    // and its first card; a row's entries are its cards, one per column.
    struct Span
    {
        std::size_t item = 0;
        std::size_t firstEntry = 0;
        std::size_t firstCard = 0;
        std::size_t cards = 0;
    };
    [[nodiscard]] const Span &_spanOfEntry(std::size_t entry) const;
    [[nodiscard]] const Span &_spanOfCard(std::size_t card) const;
    // The cards among the entries before this one (any up to the count).
    [[nodiscard]] std::size_t _cardsBefore(std::size_t entry) const;
    [[nodiscard]] CardSource _cardSource(std::size_t card) const;

    QPointer<widgets::Typography> _typography;
    TextHeights _heights;
    double _viewportY = 0;
    double _viewportHeight = 0;
    ListLayout _layout;
    // The entries, made when asked for from the spans of the layout.
    std::vector<Span> _spans;
    std::size_t _entryCount = 0;
    // The drawn rows: entries [_first, _last).
    std::size_t _first = 0;
    std::size_t _last = 0;
    // The slots still show entries of the last layout.
    bool _slotsStale = false;
    HeaderSelectorState _pinned;
    CardStates _states;
    DelegateSlots _headerSlots;
    DelegateSlots _cardSlots;
    providers::PropertyValue<models::ProxiesListState> _list;
    providers::PropertyValue<ProxiesIconStyle> _iconStyle;
};

} // namespace app

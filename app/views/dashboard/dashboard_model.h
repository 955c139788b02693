#pragma once

#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "enum/enum.h"
#include "models/selector.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// A list of dashboard cards: each row a card (`DashboardModel` card value),
// the columns it spans, its rows and its height. Updates only the rows
// that changed.
class QEL_EXPORT DashboardCardList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by DashboardModel")
    Q_DISABLE_COPY_MOVE(DashboardCardList)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        CardRole = Qt::UserRole + 1,
        SpanRole,
        RowsRole,
        HeightRole,
    };
    Q_ENUM(Role)

    explicit DashboardCardList(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(_cards.size()); }
    [[nodiscard]] const std::vector<DashboardWidget> &cards() const { return _cards; }

    // The cards as the editable grid's entries: { key (the card value),
    // crossAxisCellCount, mainAxisCellCount (0: the card's own height),
    // cardHeight }.
    Q_INVOKABLE QVariantList entries() const;

    void setCards(std::vector<DashboardWidget> cards);
    void setTextScale(double textScale);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<DashboardWidget> _cards;
    double _textScale = 1.0;
};

// The dashboard's layout: the column count and spacing for the content
// width, the cards shown (those of the stored layout offered on this
// platform, in stored order) and the cards that can still be added (every
// offered card not shown, in declaration order), and the save of a new
// order.
class QEL_EXPORT DashboardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DashboardModel)

    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(double spacing READ spacing NOTIFY spacingChanged)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY spacingChanged)
    Q_PROPERTY(app::DashboardCardList *cards READ cards CONSTANT)
    Q_PROPERTY(app::DashboardCardList *addable READ addable CONSTANT)
    Q_PROPERTY(bool hasAddable READ hasAddable NOTIFY hasAddableChanged)

public:
    // The cards, in the order of DashboardWidget.
    enum Card {
        NetworkSpeed,
        OutboundModeV2,
        OutboundMode,
        TrafficUsage,
        NetworkDetection,
        TunButton,
        VpnButton,
        SystemProxyButton,
        IntranetIp,
        MemoryInfo,
    };
    Q_ENUM(Card)

    explicit DashboardModel(QObject *parent = nullptr);
    ~DashboardModel() override;

    [[nodiscard]] int columns() const { return columnsFor(_dashboard.value().contentWidth()); }
    [[nodiscard]] double spacing() const;
    [[nodiscard]] double textScale() const { return _textScale; }
    void setTextScale(double textScale);
    [[nodiscard]] DashboardCardList *cards() { return &_cards; }
    [[nodiscard]] DashboardCardList *addable() { return &_addable; }
    [[nodiscard]] bool hasAddable() const { return _addable.count() > 0; }

    // Stores the cards (card values, in order) as the layout, keeping every
    // other setting. Values that are no card are skipped.
    Q_INVOKABLE void save(const QVariantList &order);

    // 4 × ⌈width / 280⌉ columns, at least 8.
    [[nodiscard]] static int columnsFor(double contentWidth);
    // The stored cards offered on this platform, in stored order.
    [[nodiscard]] static std::vector<DashboardWidget> shownCards(const models::ImmutableList<DashboardWidget> &stored);
    // The offered cards not among `shown`, in declaration order.
    [[nodiscard]] static std::vector<DashboardWidget> addableCards(const std::vector<DashboardWidget> &shown);
    // The card's own height in grid rows.
    [[nodiscard]] static int rowsOf(DashboardWidget card);

Q_SIGNALS:
    void columnsChanged();
    void spacingChanged();
    void hasAddableChanged();

private:
    void _dashboardChanged();

    double _textScale = 1.0;
    int _columns = 8;
    DashboardCardList _cards;
    DashboardCardList _addable;
    providers::PropertyValue<models::DashboardState> _dashboard;
};

} // namespace app

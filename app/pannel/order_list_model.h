#pragma once

#include <optional>

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <qcoro/qcorotask.h>

#include "pannel/order_model.h"
#include "pannel/orders_provider.h"
#include "pannel/page_seams.h"
#include "providers/subscription.h"

namespace pannel {

// What a card reads of one order; the tone picks the status colour.
struct OrderCard
{
    enum class Tone {
        pending,
        provisioning,
        cancelled,
        done,
        unknown
    };

    QString label;
    QString numberLine;
    QString amount;
    QString statusText;
    Tone tone = Tone::unknown;
    QString time;
    // Status 0: the cancel and pay buttons are shown.
    bool pending = false;
    // Both buttons need a trade number.
    bool actionsEnabled = false;
};

// The plan's name when it has one; "Top-up" for a deposit; else "Unknown plan".
[[nodiscard]] QString orderPlanLabel(const store::Order &order);
// "--" for none or a time outside the years 1 to 9999, else the local time
// as "yyyy-MM-dd HH:mm".
[[nodiscard]] QString formatOrderTimestamp(std::optional<qint64> seconds);
[[nodiscard]] OrderCard orderCardOf(const store::Order &order);

// The orders page: the held order list of the process as cards, its
// state, and each pending card's cancel and pay. While one of them runs for
// an order, neither runs again for it and its card's buttons are off. Signed
// out it shows the sign-in hint and reads nothing. The view makes it and
// attaches the page's seams once.
class OrderListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderListModel)
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
    // The failure view's title.
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY changed)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed)

public:
    enum class Screen {
        SignedOut,
        Loading,
        Failed,
        Empty,
        List
    };
    Q_ENUM(Screen)
    enum Role {
        LabelRole = Qt::UserRole + 1,
        NumberLineRole,
        AmountRole,
        StatusTextRole,
        ToneRole,
        TimeRole,
        PendingRole,
        ActionsEnabledRole
    };
    enum class Tone {
        Pending,
        Provisioning,
        Cancelled,
        Done,
        Unknown
    };
    Q_ENUM(Tone)

    explicit OrderListModel(QObject *parent = nullptr);
    ~OrderListModel() override;

    // Once, when the page is made: the first fetch of the process starts.
    void attach(PageSeams seams);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] Screen screen() const;
    [[nodiscard]] QString errorTitle() const;
    [[nodiscard]] bool isRefreshing() const;

    // The refresh icon and Retry: a new fetch, not awaited.
    Q_INVOKABLE void refresh();
    // Pull to refresh: ends with the new result.
    [[nodiscard]] QCoro::Task<void> refreshTask();
    Q_INVOKABLE void cancelOrder(int row);
    Q_INVOKABLE void payOrder(int row);

    [[nodiscard]] QCoro::Task<void> cancelOrderTask(int row);
    [[nodiscard]] QCoro::Task<void> payOrderTask(int row);
    // Cancel or pay runs for the order of that number.
    [[nodiscard]] bool isActionRunning(const QString &tradeNo) const;

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> _cancel(PageSeams seams, QString tradeNo);
    // Runs `action` as the order's one action; its buttons are off meanwhile.
    static QCoro::Task<void> _runAction(QPointer<OrderListModel> model, QString tradeNo, QCoro::Task<void> action);
    void _setActionRunning(const QString &tradeNo, bool running);
    void _take(const OrdersValue &value);

    PageSeams _seams;
    OrdersValue _value = OrdersValue::loading();
    // The failure on show: kept while a refresh runs.
    std::exception_ptr _shownError;
    QList<store::Order> _orders;
    QList<OrderCard> _cards;
    providers::Subscription _subscription;
    bool _attached = false;
    // The trade numbers whose cancel or pay runs.
    QSet<QString> _runningActions;
};

} // namespace pannel

#pragma once

#include <optional>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/dedicated/dedicated_list_model.h"
#include "pannel/order_model.h"
#include "pannel/page_seams.h"
#include "providers/subscription.h"

namespace pannel {

namespace routes {
inline const QString purchaseDetailPage = QStringLiteral("PurchaseDetailPage");
// The plan detail page's argument: the plan's Plan.toJson map.
inline const QString planArgument = QStringLiteral("plan");
} // namespace routes

// The plans for sale as the page shows them: `sell` true, by `sort`
// ascending, equal sorts in reply order.
[[nodiscard]] QList<store::Plan> plansForSale(QList<store::Plan> plans);
// The lowest present price of a plan in cents; none without any.
[[nodiscard]] std::optional<double> findLowestPrice(const store::Plan &plan);

// The store's home page (shared plans segment, the segment bar and the
// header card): the offline copy under "purchase_plans" first, then the
// panel's list, one fetch at a time; again on sign-in, on a pull and every
// day while the page exists. Sign-out drops the list at once. Not final:
// the view's model derives from it.
class StoreFrontModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreFrontModel)
    Q_PROPERTY(bool loading READ isLoading NOTIFY plansChanged)
    Q_PROPERTY(bool fetching READ isFetching NOTIFY fetchingChanged)
    // A list to show (present and not empty); otherwise the empty view.
    Q_PROPERTY(bool hasPlans READ hasPlans NOTIFY plansChanged)
    // Roles: planId, name, recommended, content, lowestPrice ("¥15", empty
    // without a price), trafficChip, speedChip, deviceChip, priceChips.
    Q_PROPERTY(QAbstractListModel *plans READ plans CONSTANT)
    // 0 shared, 1 dedicated.
    Q_PROPERTY(int segment READ segment NOTIFY segmentChanged)
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY headerChanged)
    Q_PROPERTY(QString currentPlanName READ currentPlanName NOTIFY headerChanged)
    Q_PROPERTY(QString headerTrafficText READ headerTrafficText NOTIFY headerChanged)
    Q_PROPERTY(QString headerExpiryText READ headerExpiryText NOTIFY headerChanged)

public:
    inline static const QString cacheKey = QStringLiteral("purchase_plans");
    static constexpr common::Duration refreshInterval = std::chrono::seconds(86400);

    explicit StoreFrontModel(QObject *parent = nullptr);
    // Made and attached at once.
    explicit StoreFrontModel(PageSeams seams, QObject *parent = nullptr);
    // The page is gone: later results are dropped, the timer stops.
    ~StoreFrontModel() override;

    // Once, when the page is made: the page's seams and the listeners of
    // the segment, the header and the sign-in.
    void attach(PageSeams seams);
    // The page shows: the offline copy, then the panel; the sign-in
    // listener and the daily refresh.
    void start();

    Q_INVOKABLE void selectSegment(int segment);
    // Pull to refresh: a fetch unless one runs.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openPlan(int row);
    Q_INVOKABLE void openOrders();
    // The signed-out header's button only asks to sign in.
    Q_INVOKABLE void goLogin();

    [[nodiscard]] QCoro::Task<void> loadPlans();
    [[nodiscard]] QCoro::Task<void> fetchPlansFromNetwork();

    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] bool isFetching() const { return _fetching; }
    [[nodiscard]] bool hasPlans() const { return _plans && !_plans->isEmpty(); }
    [[nodiscard]] const std::optional<QList<store::Plan>> &planList() const { return _plans; }
    [[nodiscard]] dedicated::DedicatedListModel *plans() const { return _rows; }
    [[nodiscard]] int segment() const;
    [[nodiscard]] bool isSignedIn() const;
    [[nodiscard]] QString currentPlanName() const;
    [[nodiscard]] QString headerTrafficText() const;
    [[nodiscard]] QString headerExpiryText() const;

Q_SIGNALS:
    void plansChanged();
    void fetchingChanged();
    void segmentChanged();
    void headerChanged();

private:
    void _show(std::optional<QList<store::Plan>> plans);
    void _setFetching(bool fetching);
    void _refreshPlansAfterLogin();
    [[nodiscard]] static QCoro::Task<void> _storeCopy(QList<store::Plan> plans);

    PageSeams _seams;
    std::optional<QList<store::Plan>> _plans;
    bool _loading = true;
    bool _fetching = false;
    dedicated::DedicatedListModel *_rows;
    common::Timer _timer;
    std::vector<providers::Subscription> _subscriptions;
};

} // namespace pannel

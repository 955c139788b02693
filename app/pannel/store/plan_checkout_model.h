#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include "pannel/dedicated/dedicated_list_model.h"
#include "pannel/order_model.h"
#include "pannel/order_service.h"
#include "pannel/page_seams.h"

namespace pannel {

// What the chosen period costs: the price and the discount in cents (the
// discount held between 0 and the price) and the amount payable in yuan.
struct PaymentSummary
{
    qint64 priceCents = 0;
    qint64 discountCents = 0;
    double payableYuan = 0;
};

// The plan detail page: the periods, the coupon, the summary and "Buy now",
// which clears the way (the purchase gate, pending orders), creates the
// order and hands it to the payment page.
//
// A coupon's discount counts only for the period it was checked for:
// choosing another period drops it. The order carries the code in the field
// whether or not it was checked, and the payment page gets the created
// order's total as the panel made it, so what is paid is the panel's answer
// even where the summary shows no discount.
//
// Not final: the view's model derives from it.
class PlanCheckoutModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanCheckoutModel)
    Q_PROPERTY(QString planName READ planName NOTIFY changed)
    Q_PROPERTY(QString trafficDeviceText READ trafficDeviceText NOTIFY changed)
    // Roles: label, value (the period key), displayPrice, recommended, selected.
    Q_PROPERTY(QAbstractListModel *periods READ periods CONSTANT)
    Q_PROPERTY(QString selectedPeriod READ selectedPeriod NOTIFY changed)
    Q_PROPERTY(QString couponText READ couponText WRITE setCouponText NOTIFY couponTextChanged)
    Q_PROPERTY(bool couponOpen READ isCouponOpen NOTIFY changed)
    Q_PROPERTY(bool verifying READ isVerifying NOTIFY changed)
    // "Discount: <name>" while a coupon is applied, else empty.
    Q_PROPERTY(QString couponAppliedText READ couponAppliedText NOTIFY changed)
    Q_PROPERTY(QString orderAmountText READ orderAmountText NOTIFY changed)
    Q_PROPERTY(QString discountText READ discountText NOTIFY changed)
    Q_PROPERTY(QString payableText READ payableText NOTIFY changed)
    Q_PROPERTY(QString bottomCaption READ bottomCaption NOTIFY changed)
    // "Saved ¥x" while a period is chosen and something is saved.
    Q_PROPERTY(QString savedText READ savedText NOTIFY changed)
    Q_PROPERTY(bool canBuy READ canBuy NOTIFY changed)
    Q_PROPERTY(bool purchasing READ isPurchasing NOTIFY changed)

public:
    explicit PlanCheckoutModel(QObject *parent = nullptr);
    // Made and attached at once.
    PlanCheckoutModel(const QVariantMap &planJson, PageSeams seams, QObject *parent = nullptr);
    ~PlanCheckoutModel() override;

    // Once, when the page is made: the page's seams and the plan (its
    // Plan.toJson map), with its default period.
    void attach(PageSeams seams, const QVariantMap &planJson);

    Q_INVOKABLE void selectPeriod(const QString &periodKey);
    Q_INVOKABLE void toggleCoupon();
    Q_INVOKABLE void verifyCoupon();
    Q_INVOKABLE void purchase();

    [[nodiscard]] QCoro::Task<void> verifyCouponTask();
    [[nodiscard]] QCoro::Task<void> purchaseTask();

    [[nodiscard]] PaymentSummary paymentSummary() const;
    [[nodiscard]] const store::Plan &plan() const { return _plan; }
    [[nodiscard]] bool hasAppliedCoupon() const { return _appliedCoupon.has_value(); }

    [[nodiscard]] QString planName() const { return _plan.name; }
    [[nodiscard]] QString trafficDeviceText() const;
    [[nodiscard]] dedicated::DedicatedListModel *periods() const { return _periods; }
    [[nodiscard]] QString selectedPeriod() const { return _period.value_or(QString()); }
    [[nodiscard]] QString couponText() const { return _couponText; }
    void setCouponText(const QString &text);
    [[nodiscard]] bool isCouponOpen() const { return _couponOpen; }
    [[nodiscard]] bool isVerifying() const { return _verifying; }
    [[nodiscard]] QString couponAppliedText() const;
    [[nodiscard]] QString orderAmountText() const;
    [[nodiscard]] QString discountText() const;
    [[nodiscard]] QString payableText() const;
    [[nodiscard]] QString bottomCaption() const;
    [[nodiscard]] QString savedText() const;
    [[nodiscard]] bool canBuy() const { return _period.has_value() && !_purchasing; }
    [[nodiscard]] bool isPurchasing() const { return _purchasing; }

Q_SIGNALS:
    void changed();
    void couponTextChanged();

private:
    struct AppliedCoupon
    {
        Json data;
        // The period it was checked for.
        QString period;
    };

    [[nodiscard]] QCoro::Task<bool> _resolvePendingDedicated(QList<store::Order> orders, QString token);
    [[nodiscard]] QCoro::Task<void> _goPayDedicated(QList<store::Order> orders, QString token);
    [[nodiscard]] QCoro::Task<void> _showProcessingDialog();
    // Cancels the orders one after another; false (after a message) when a
    // cancellation is refused or fails, or the page went.
    [[nodiscard]] QCoro::Task<bool> _cancelOrders(QList<store::Order> orders, QString token);
    // The created order's total in yuan; `computed` when it cannot be read.
    [[nodiscard]] QCoro::Task<double> _createdOrderAmount(QString tradeNo, QString token, double computed);
    void _updatePeriods();
    void _message(const QString &text) const;

    PageSeams _seams;
    store::Plan _plan;
    dedicated::DedicatedListModel *_periods;
    std::optional<QString> _period;
    QString _couponText;
    bool _couponOpen = false;
    bool _verifying = false;
    bool _purchasing = false;
    std::optional<AppliedCoupon> _appliedCoupon;
    OrderService _orderService;
};

} // namespace pannel

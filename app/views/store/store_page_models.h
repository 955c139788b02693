#pragma once

#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/order_list_model.h"
#include "pannel/store/order_payment_model.h"
#include "pannel/store/payment_web_view_model.h"
#include "pannel/store/plan_checkout_model.h"
#include "pannel/store/store_front_model.h"

// The store pages' models as the views make them: each takes the page's
// context and its route's inputs, and attaches once it is made. The inputs
// are read then: the navigator sets them before the page completes. Not
// final: their QML registration derives from them.

namespace app {

class OrderRecordModel : public pannel::OrderListModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(OrderRecordModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::OrderListModel::OrderListModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

// The store's home page; started once made.
class PurchasePageModel : public pannel::StoreFrontModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(PurchasePageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::StoreFrontModel::StoreFrontModel;
    void classBegin() override { }
    void componentComplete() override;

private:
    PageContext *_context = nullptr;
};

// The plan detail page, for the plan of its route.
class PurchaseDetailModel : public pannel::PlanCheckoutModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(PurchaseDetailModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)
    // The plan's Plan.toJson map.
    Q_PROPERTY(QVariantMap plan MEMBER _planJson REQUIRED)

public:
    using pannel::PlanCheckoutModel::PlanCheckoutModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context), _planJson); }

private:
    PageContext *_context = nullptr;
    QVariantMap _planJson;
};

// The payment page, for the order of its route; started once made. Its
// copies go to the clipboard.
class PurchasePaymentModel : public pannel::OrderPaymentModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(PurchasePaymentModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)
    Q_PROPERTY(QString tradeNo MEMBER _tradeNo REQUIRED)
    // In yuan.
    Q_PROPERTY(double amount MEMBER _amount REQUIRED)
    // What is paid for, as the page shows it.
    Q_PROPERTY(QString orderName MEMBER _orderName REQUIRED)
    // The PaymentOrderKind's member name; a plan when unknown.
    Q_PROPERTY(QString kind MEMBER _kind REQUIRED)
    // The renewed machine's id; null for anything else.
    Q_PROPERTY(QVariant machineId MEMBER _machineId)

public:
    using pannel::OrderPaymentModel::OrderPaymentModel;
    void classBegin() override { }
    void componentComplete() override;

private:
    PageContext *_context = nullptr;
    QString _tradeNo;
    double _amount = 0;
    QString _orderName;
    QString _kind;
    QVariant _machineId;
};

} // namespace app

// The store pages' logic, known to QML through the types the views make.
struct StoreFrontModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::StoreFrontModel)
    QML_ANONYMOUS
};

struct PlanCheckoutModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PlanCheckoutModel)
    QML_ANONYMOUS
};

struct OrderPaymentModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::OrderPaymentModel)
    QML_ANONYMOUS
};

struct PaymentCompletionForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PaymentCompletion)
    QML_NAMED_ELEMENT(PaymentCompletion)
    QML_UNCREATABLE("made by the payment page's model")
};

// Made by the gateway page.
struct PaymentWebViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PaymentWebViewModel)
    QML_NAMED_ELEMENT(PaymentWebViewModel)
};

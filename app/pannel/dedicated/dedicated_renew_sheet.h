#pragma once

#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/dedicated/dedicated_list_model.h"
#include "pannel/dedicated/dedicated_models.h"
#include "pannel/dedicated/dedicated_order_recovery.h"
#include "pannel/dedicated/dedicated_page_context.h"
#include "providers/subscription.h"

namespace pannel::dedicated {

// What the renew sheet closed with.
struct DedicatedRenewOutcome
{
    enum class Kind {
        // Dismissed.
        none,
        // An order to pay.
        pay,
        // An order may have been created: look at the order list.
        openOrders
    };
    Kind kind = Kind::none;
    QString tradeNo;
    double amountYuan = 0;
    QString description;
};

// The model of the renew sheet: a period among the machine's renewal
// prices, the agreement to the current terms and the renewal order, with
// the recovery of an order after an uncertain failure. The sheet closes
// itself with an outcome (closeRequested); while submitting it cannot be
// closed. `context.page` is the sheet's own lifetime.
class DedicatedRenewSheetModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedRenewSheetModel)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    // Roles: periodKey, label, priceText, monthlyText, selected; `columns`.
    Q_PROPERTY(pannel::dedicated::DedicatedPeriodListModel *periods READ periods CONSTANT)
    Q_PROPERTY(bool agreed READ isAgreed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(bool canPay READ canPay NOTIFY changed)
    Q_PROPERTY(bool submitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(QString foundOrderName READ foundOrderName NOTIFY foundOrderChanged)
    Q_PROPERTY(QString foundOrderLine READ foundOrderLine NOTIFY foundOrderChanged)
    Q_PROPERTY(QString foundOrderCreated READ foundOrderCreated NOTIFY foundOrderChanged)

public:
    DedicatedRenewSheetModel(DedicatedMachine machine, QString title, DedicatedPageContext context,
                             QObject *parent = nullptr);
    ~DedicatedRenewSheetModel() override;

    // After the first frame: the unpaid orders, and the catalog when none is held.
    void start();
    Q_INVOKABLE void selectPeriod(const QString &periodKey);
    Q_INVOKABLE void toggleAgree(bool value);
    Q_INVOKABLE void toggleAgreeFromText();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void answerFoundOrder(bool pay);

    [[nodiscard]] QCoro::Task<void> openTermsTask();
    [[nodiscard]] QCoro::Task<void> submitTask();

    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] DedicatedPeriodListModel *periods() const { return _periods; }
    [[nodiscard]] bool isAgreed() const { return _agreedTermsVersion.has_value(); }
    [[nodiscard]] std::optional<qint64> agreedTermsVersion() const { return _agreedTermsVersion; }
    [[nodiscard]] QString error() const { return _error.value_or(QString()); }
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] bool canPay() const;
    [[nodiscard]] bool isSubmitting() const { return _submitting; }
    [[nodiscard]] std::optional<DedicatedPeriod> period() const { return _period; }
    [[nodiscard]] const DedicatedRenewOutcome &outcome() const { return _outcome; }
    [[nodiscard]] QString foundOrderName() const { return _foundOrderName; }
    [[nodiscard]] QString foundOrderLine() const { return _foundOrderLine; }
    [[nodiscard]] QString foundOrderCreated() const { return _foundOrderCreated; }

Q_SIGNALS:
    void changed();
    void foundOrderChanged();
    // The sheet closes itself; `outcome()` says with what.
    void closeRequested();

private:
    [[nodiscard]] qint64 _currentTermsVersion() const;
    [[nodiscard]] std::optional<qint64> _price() const;
    void _rebuild();
    void _close(DedicatedRenewOutcome outcome);
    static QCoro::Task<DedicatedTerms> _loadTerms(QPointer<DedicatedRenewSheetModel> self, PageLifetime page);
    static QCoro::Task<void> _submit(QPointer<DedicatedRenewSheetModel> self, PageLifetime page);
    static QCoro::Task<std::function<void()>> _recover(QPointer<DedicatedRenewSheetModel> self, RecoveryRequest request,
                                                       std::exception_ptr error, QString description,
                                                       DedicatedPeriod period);
    static QCoro::Task<void> _confirmFoundOrder(QPointer<DedicatedRenewSheetModel> self, store::Order order,
                                                QString description, DedicatedPeriod period);

    DedicatedMachine _machine;
    QString _title;
    DedicatedPageContext _context;
    DedicatedPeriodListModel *_periods;
    std::optional<DedicatedPeriod> _period;
    std::optional<qint64> _agreedTermsVersion;
    std::optional<qint64> _loadedTermsVersion;
    std::optional<QString> _error;
    bool _submitting = false;
    DedicatedRenewOutcome _outcome;
    QString _foundOrderName;
    QString _foundOrderLine;
    QString _foundOrderCreated;
    std::shared_ptr<DialogHandle> _foundOrderDialog;
    bool _foundOrderAnswer = false;
};

} // namespace pannel::dedicated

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

// The model of the buy page: one offer, a region and a period to choose,
// the terms to agree to, and the order with its recovery after an uncertain
// failure. It reads the current catalog of the dedicated state (the
// catalog the tab showed while the state has none) and rebuilds at every
// change. Navigation and dialogs go through the page context; after every
// wait the page must still be shown. Not final: the view's model derives
// from it.
class DedicatedPurchaseModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedPurchaseModel)
    Q_PROPERTY(QString offerName READ offerName NOTIFY changed)
    Q_PROPERTY(bool recommended READ isRecommended NOTIFY changed)
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString quotaLabel READ quotaLabel NOTIFY changed)
    // Roles: regionId, title, subtitle, countryCode, available, selected.
    Q_PROPERTY(QAbstractListModel *regions READ regions CONSTANT)
    // "Show all N" while the region list is cut, else "".
    Q_PROPERTY(QString showAllText READ showAllText NOTIFY changed)
    // Roles: periodKey, label, priceText, monthlyText, selected; `columns`.
    Q_PROPERTY(pannel::dedicated::DedicatedPeriodListModel *periods READ periods CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool agreed READ isAgreed NOTIFY changed)
    Q_PROPERTY(QString termsError READ termsError NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(bool canBuy READ canBuy NOTIFY changed)
    Q_PROPERTY(bool submitting READ isSubmitting NOTIFY changed)
    // The page cannot be left while an order is placed.
    Q_PROPERTY(bool backBlocked READ isSubmitting NOTIFY changed)
    // The found-order dialog: the order's name, "period · ¥amount" and time.
    Q_PROPERTY(QString foundOrderName READ foundOrderName NOTIFY foundOrderChanged)
    Q_PROPERTY(QString foundOrderLine READ foundOrderLine NOTIFY foundOrderChanged)
    Q_PROPERTY(QString foundOrderCreated READ foundOrderCreated NOTIFY foundOrderChanged)

public:
    explicit DedicatedPurchaseModel(QObject *parent = nullptr);
    // Made and attached at once.
    DedicatedPurchaseModel(DedicatedOffer offer, DedicatedCatalog catalog, DedicatedPageContext context,
                           QObject *parent = nullptr);
    ~DedicatedPurchaseModel() override;

    // Once, when the page is made: the page's seams, the offer and the
    // catalog it came from, its default region and period, and the
    // listener of the dedicated state.
    void attach(DedicatedPageContext context, DedicatedOffer offer, DedicatedCatalog catalog);

    // After the first frame: the unpaid orders are brought up to date.
    void start();

    Q_INVOKABLE void selectRegion(const QString &regionId);
    Q_INVOKABLE void selectPeriod(const QString &periodKey);
    Q_INVOKABLE void showAllRegions();
    // The checkbox and the first part of the sentence.
    Q_INVOKABLE void toggleAgree(bool value);
    Q_INVOKABLE void toggleAgreeFromText();
    // The terms link: the terms sheet, agreement recorded when agreed there.
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void submit();
    // The found-order dialog's answer.
    Q_INVOKABLE void answerFoundOrder(bool pay);

    [[nodiscard]] QCoro::Task<void> openTermsTask();
    [[nodiscard]] QCoro::Task<void> submitTask();

    [[nodiscard]] QString offerName() const { return _liveOffer().name; }
    [[nodiscard]] bool isRecommended() const { return _liveOffer().recommended; }
    [[nodiscard]] QString content() const { return _liveOffer().content; }
    [[nodiscard]] QString quotaLabel() const;
    [[nodiscard]] DedicatedListModel *regions() const { return _regions; }
    [[nodiscard]] QString showAllText() const;
    [[nodiscard]] DedicatedPeriodListModel *periods() const { return _periods; }
    [[nodiscard]] QString notice() const;
    [[nodiscard]] bool isAgreed() const { return _agreedTermsVersion.has_value(); }
    [[nodiscard]] std::optional<qint64> agreedTermsVersion() const { return _agreedTermsVersion; }
    [[nodiscard]] QString termsError() const { return _termsError.value_or(QString()); }
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] bool canBuy() const;
    [[nodiscard]] bool isSubmitting() const { return _submitting; }
    [[nodiscard]] QString foundOrderName() const { return _foundOrderName; }
    [[nodiscard]] QString foundOrderLine() const { return _foundOrderLine; }
    [[nodiscard]] QString foundOrderCreated() const { return _foundOrderCreated; }

    [[nodiscard]] std::optional<DedicatedRegion> selectedRegion() const { return _selectedRegion(_liveOffer()); }
    [[nodiscard]] std::optional<DedicatedPeriod> selectedPeriod() const { return _selectedPeriod(_liveOffer()); }
    // The terms loader of the sheet.
    [[nodiscard]] QCoro::Task<DedicatedTerms> loadTerms();

Q_SIGNALS:
    void changed();
    void foundOrderChanged();
    // A transient message for the snack bar.
    void message(const QString &text);

private:
    [[nodiscard]] DedicatedCatalog _catalog() const;
    [[nodiscard]] DedicatedOffer _liveOffer() const;
    [[nodiscard]] static std::optional<DedicatedRegion> _defaultRegion(const DedicatedOffer &offer);
    [[nodiscard]] std::optional<DedicatedRegion> _selectedRegion(const DedicatedOffer &offer) const;
    [[nodiscard]] static std::optional<DedicatedPeriod> _shortestPeriod(const DedicatedOffer &offer);
    [[nodiscard]] std::optional<DedicatedPeriod> _selectedPeriod(const DedicatedOffer &offer) const;
    [[nodiscard]] qint64 _budgetMinutes() const;
    void _rebuild();
    void _snack(const QString &text);
    void _openPayment(const QString &tradeNo, const QString &description, double amountYuan);
    void _openOrderList();
    static QCoro::Task<DedicatedTerms> _loadTerms(QPointer<DedicatedPurchaseModel> self, PageLifetime page);
    static QCoro::Task<void> _submit(QPointer<DedicatedPurchaseModel> self, PageLifetime page);
    static QCoro::Task<std::function<void()>> _recoverAfterTimeout(QPointer<DedicatedPurchaseModel> self,
                                                                   RecoveryRequest request, std::exception_ptr error,
                                                                   QString description, QString offerName,
                                                                   DedicatedPeriod period);
    static QCoro::Task<void> _confirmFoundOrder(QPointer<DedicatedPurchaseModel> self, store::Order order,
                                                QString description, QString offerName, DedicatedPeriod period);

    DedicatedOffer _offer;
    DedicatedCatalog _inputCatalog;
    DedicatedPageContext _context;
    DedicatedListModel *_regions;
    DedicatedPeriodListModel *_periods;
    std::optional<QString> _selectedRegionId;
    std::optional<DedicatedPeriod> _chosenPeriod;
    std::optional<qint64> _agreedTermsVersion;
    std::optional<qint64> _loadedTermsVersion;
    std::optional<QString> _termsError;
    bool _submitting = false;
    bool _allRegionsShown = false;
    QString _foundOrderName;
    QString _foundOrderLine;
    QString _foundOrderCreated;
    std::shared_ptr<DialogHandle> _foundOrderDialog;
    bool _foundOrderAnswer = false;
    providers::Subscription _stateSubscription;
};

} // namespace pannel::dedicated

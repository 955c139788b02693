#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/dedicated/dedicated_list_model.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_page_context.h"
#include "pannel/dedicated/dedicated_terms_sheet.h"
#include "providers/subscription.h"

namespace pannel::dedicated {

// The model of the dedicated tab: a sign-in card for a guest; for a user
// the unpaid-orders row, the machines, the sellable offers (recommended
// first) and the about card. It holds a 15 s polling request exactly while
// the list holds a machine being set up (and hands that list to the sync
// watcher), closes the sign-in page it opened once the user signed in, and
// lays the cards out in two columns when the content is at least 720 wide.
// Not final: the view's model derives from it.
class DedicatedOverviewModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedOverviewModel)
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY changed)
    // The first load of both lists: the whole tab is one spinner.
    Q_PROPERTY(bool loadingAll READ isLoadingAll NOTIFY changed)
    Q_PROPERTY(int pendingOrders READ pendingOrders NOTIFY changed)
    Q_PROPERTY(QString pendingOrdersText READ pendingOrdersText NOTIFY changed)
    Q_PROPERTY(Section machinesState READ machinesState NOTIFY changed)
    Q_PROPERTY(QString machineCountText READ machineCountText NOTIFY changed)
    // One row per machine card, in list order. Roles: machineId, key
    // ("machine-" + id), countryCode (text or null), title, subtitle,
    // statusText, statusIcon, statusTone (DedicatedTone), body
    // (DedicatedCardBody), stage (DedicatedStage), overBudget, usageRatio,
    // usageTone, usageText, reasonTone, reasonIcon, reasonText,
    // supportButton. While a machine is being set up with a known start,
    // its row changes every second.
    Q_PROPERTY(QAbstractListModel *machines READ machines CONSTANT)
    Q_PROPERTY(Section offersState READ offersState NOTIFY changed)
    // Roles: offerId, key, name, recommended, priceText, suffix, cheaperText,
    // summary, countries (the first five country codes).
    Q_PROPERTY(QAbstractListModel *offers READ offers CONSTANT)
    Q_PROPERTY(QObject *about READ about CONSTANT)
    Q_PROPERTY(int contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ isWide NOTIFY layoutChanged)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed)
    // The tab holds a polling request (a machine is being set up).
    Q_PROPERTY(bool polling READ isPolling NOTIFY changed)

public:
    // What a section shows: a spinner, its error, nothing (no machines, or
    // no offer on sale) or its list.
    enum class Section {
        Spinner,
        Error,
        Empty,
        List
    };
    Q_ENUM(Section)

    explicit DedicatedOverviewModel(QObject *parent = nullptr);
    // Made and attached at once.
    explicit DedicatedOverviewModel(DedicatedPageContext context, QObject *parent = nullptr);
    ~DedicatedOverviewModel() override;

    // Once, when the view is made: the page's seams and the listeners of
    // the dedicated state and the sign-in.
    void attach(DedicatedPageContext context);
    // The view started: everything is loaded when signed in, except a
    // machine list the panel gave moments ago.
    void start();
    Q_INVOKABLE void setAvailableWidth(int width);
    // Pull to refresh: everything, and the failed subscription refreshes.
    Q_INVOKABLE void refresh();
    [[nodiscard]] QCoro::Task<void> refreshTask();
    Q_INVOKABLE void retryMachines();
    Q_INVOKABLE void retryCatalog();
    Q_INVOKABLE void openPendingOrders();
    Q_INVOKABLE void openOffer(qint64 offerId);
    Q_INVOKABLE void openMachine(qint64 machineId);
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void goLogin();

    [[nodiscard]] bool isSignedIn() const { return _signedIn; }
    [[nodiscard]] bool isLoadingAll() const;
    [[nodiscard]] int pendingOrders() const { return int(_state.pendingOrders.size()); }
    [[nodiscard]] QString pendingOrdersText() const;
    [[nodiscard]] Section machinesState() const;
    [[nodiscard]] QString machineCountText() const;
    [[nodiscard]] DedicatedListModel *machines() const { return _machines; }
    [[nodiscard]] Section offersState() const;
    [[nodiscard]] DedicatedListModel *offers() const { return _offers; }
    [[nodiscard]] DedicatedAboutCardModel *about() const { return _about; }
    [[nodiscard]] int contentWidth() const { return _contentWidth; }
    [[nodiscard]] bool isWide() const { return _contentWidth >= 720; }
    [[nodiscard]] bool isRefreshing() const { return _refreshing; }
    [[nodiscard]] bool isPolling() const { return static_cast<bool>(_polling); }
    [[nodiscard]] bool isTicking() const { return static_cast<bool>(_ticker); }
    // The sellable offers in the order the tab shows them.
    [[nodiscard]] QList<DedicatedOffer> shownOffers() const;

Q_SIGNALS:
    void changed();
    void layoutChanged();

private:
    void _onState(const DedicatedState &state);
    void _onMachines(const std::optional<QList<DedicatedMachine>> &machines);
    void _onLoginChanged(bool previous, bool next);
    void _stopPolling();
    // The machine rows at the clock's time; the ticker runs while any of
    // them changes with time.
    void _rebuildMachines();
    static QCoro::Task<void> _refresh(QPointer<DedicatedOverviewModel> self);

    DedicatedPageContext _context;
    DedicatedState _state;
    DedicatedListModel *_machines;
    DedicatedListModel *_offers;
    DedicatedAboutCardModel *_about;
    bool _signedIn = false;
    bool _refreshing = false;
    int _contentWidth = 0;
    DedicatedNotifier::CancelPolling _polling;
    common::Timer _ticker;
    bool _loginRouteOpen = false;
    providers::Subscription _stateSubscription;
    providers::Subscription _loginSubscription;
};

} // namespace pannel::dedicated

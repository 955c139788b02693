/*
 * Reduces the first-connection state and the run time to one StartButtonView and tells the button
 * when that view differs. startButtonView is a pure function of its two inputs; the model calls it
 * at construction and again from _update whenever either provider reports. The text keys are read
 * from the stored view, while running() reads the run time directly. The actions leave the view
 * alone: they call ControllerFacade or run the retry, and a new form comes only through _update.
 */
#include "start_button_model.h"

#include "common/future_ext.h"
#include "controller_facade.h"
#include "pannel/first_connect_state.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

using providers::FirstConnectErrorKind;
using providers::FirstConnectStage;
using providers::SyncPhase;

QString kindName(FirstConnectErrorKind kind)
{
    switch (kind) {
    case FirstConnectErrorKind::none:
        return u"none"_s;
    case FirstConnectErrorKind::subscriptionInvalid:
        return u"subscriptionInvalid"_s;
    case FirstConnectErrorKind::networkTransient:
        return u"networkTransient"_s;
    case FirstConnectErrorKind::authInvalid:
        return u"authInvalid"_s;
    case FirstConnectErrorKind::profileMalformed:
        return u"profileMalformed"_s;
    }
    return {};
}

// One slot shared by all models in the process. While it is empty, a retry goes to the
// first-connection notifier.
StartButtonModel::RetryAction retryAction;

// Not a coroutine itself: it hands the task on, and retry() awaits it.
QCoro::Task<void> firstConnectRetry()
{
    if (retryAction) {
        return retryAction();
    }
    return providers::notifier(pannel::firstConnectStateProvider)->notifier().retry();
}

} // namespace

StartButtonView startButtonView(const providers::FirstConnectState &state, bool running)
{
    StartButtonView view;
    // The order of these tests is the priority. Ready wins over any error kind still in the state,
    // and only this form looks at `running`.
    if (state.stage == FirstConnectStage::ready) {
        view.variant = StartButtonView::Variant::startStop;
        view.started = running;
        view.identity = running ? u"startStop:started"_s : u"startStop:stopped"_s;
        return view;
    }
    // Fills the outer view and returns a copy of it, so an errorKind set before the call is kept.
    const auto cta = [&view](StartButtonView::Cta kind, const QString &identity) {
        view.variant = StartButtonView::Variant::loginCta;
        view.cta = kind;
        view.identity = identity;
        return view;
    };
    // Without a login the form is always a call to action; the error kind only picks which. Login
    // and authExpired share one identity, so a move between them changes the text but not the
    // identity.
    if (state.stage == FirstConnectStage::unauthenticated) {
        view.errorKind = state.errorKind;
        switch (state.errorKind) {
        case FirstConnectErrorKind::authInvalid:
            return cta(StartButtonView::Cta::authExpired, u"loginCta"_s);
        case FirstConnectErrorKind::subscriptionInvalid:
            return cta(StartButtonView::Cta::subscriptionExpired, u"subscriptionCta"_s);
        default:
            return cta(StartButtonView::Cta::login, u"loginCta"_s);
        }
    }
    // Stands before the retry test, so an invalid subscription leads to its call to action even
    // when the state is marked retryable.
    if (state.errorKind == FirstConnectErrorKind::subscriptionInvalid) {
        view.errorKind = state.errorKind;
        return cta(StartButtonView::Cta::subscriptionExpired, u"subscriptionCta"_s);
    }
    // An error that is not retryable falls through to the progress form, with errorKind left at
    // none. The attempt count in the identity makes a repeated failure a new view: a second
    // networkTransient gives "error:networkTransient:2" after "error:networkTransient:1".
    if (state.errorKind != FirstConnectErrorKind::none && state.retryable) {
        view.variant = StartButtonView::Variant::errorButton;
        view.errorKind = state.errorKind;
        view.identity = u"error:"_s + kindName(state.errorKind) + u':' + QString::number(state.attempts);
        return view;
    }
    view.variant = StartButtonView::Variant::progress;
    // A state with no phase yet is shown as syncing the subscription.
    view.phase = state.syncPhase.value_or(SyncPhase::subscription);
    view.identity = view.phase == SyncPhase::profile ? u"progress:profile"_s : u"progress:subscription"_s;
    return view;
}

StartButtonModel::StartButtonModel(QObject *parent)
    : QObject(parent),
      _state(pannel::firstConnectStateProvider, [this] { _update(); }),
      _runTime(providers::runTimeProvider, [this] {
          // Sent on each report of the run time, even when running() keeps its answer; _update
          // filters the view's own signal.
          Q_EMIT runningChanged();
          _update();
      })
{
    _view = startButtonView(_state.value(), running());
}

StartButtonModel::~StartButtonModel()
{
    *_alive = false;
}

// The cta field stays at login in the other forms, so they yield the login key.
QString StartButtonModel::ctaKey() const
{
    switch (_view.cta) {
    case StartButtonView::Cta::authExpired:
        return u"startButtonAuthExpired"_s;
    case StartButtonView::Cta::subscriptionExpired:
        return u"startButtonSubscriptionExpired"_s;
    case StartButtonView::Cta::login:
        break;
    }
    return u"startButtonLoginToConnect"_s;
}

// The calls to action carry an error kind as well, so a key can come back outside the error form.
QString StartButtonModel::errorKey() const
{
    switch (_view.errorKind) {
    case FirstConnectErrorKind::networkTransient:
        return u"startButtonErrorNetwork"_s;
    case FirstConnectErrorKind::authInvalid:
        return u"startButtonErrorAuthShort"_s;
    case FirstConnectErrorKind::subscriptionInvalid:
        return u"startButtonErrorSubscriptionShort"_s;
    case FirstConnectErrorKind::profileMalformed:
        return u"startButtonErrorProfile"_s;
    case FirstConnectErrorKind::none:
        break;
    }
    return {};
}

QString StartButtonModel::progressKey() const
{
    return _view.phase == SyncPhase::profile ? u"startButtonSyncingProfile"_s : u"startButtonSyncingSubscription"_s;
}

void StartButtonModel::toggle()
{
    ControllerFacade::setRunning(!running());
}

void StartButtonModel::openAccount()
{
    ControllerFacade::goTo(PageLabel::userInfo);
}

void StartButtonModel::retry()
{
    if (_retrying) {
        return;
    }
    // Set before the task starts: it may finish without ever suspending, and its clearing of the
    // mark must come last.
    _retrying = true;
    Q_EMIT retryingChanged();
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame. Captures would live in the temporary lambda, which is gone after
    // this statement while the task may still wait.
    common::detach([](StartButtonModel *self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        // The notifier's retry never fails: every failure ends in the state.
        try {
            auto task = firstConnectRetry();
            co_await std::move(task);
        } catch (const std::exception &) {
            // The mark clears all the same.
        }
        // The model may have been destroyed during the wait; `alive` is the task's own share of
        // the flag and can still be read.
        if (*alive) {
            self->_retrying = false;
            Q_EMIT self->retryingChanged();
        }
    }(this, _alive));
}

StartButtonModel::ScopedRetryAction::ScopedRetryAction(RetryAction action) : ScopedHook(retryAction, std::move(action))
{ }

// Compares whole views, so a run time going from 5 to 6 while the form is startStop gives an equal
// view and no signal.
void StartButtonModel::_update()
{
    const StartButtonView next = startButtonView(_state.value(), running());
    if (next == _view) {
        return;
    }
    _view = next;
    Q_EMIT viewChanged();
}

} // namespace app

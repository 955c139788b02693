/*
 * Routes core events to the application through optional callbacks, skipping those that are not
 * set. The object is registered as a listener from its construction to its destruction. Delay
 * results and loaded providers also ask for a group refresh, each under its own debounce tag,
 * while a crash clears the restart flag and may shut the core down.
 */
#include "core_manager.h"

#include <exception>

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/future_ext.h"
#include "core/core_constants.h"
#include "core/core_controller.h"
#include "core/global_state.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace core {

namespace {

// A burst of delay results or provider loads refreshes the groups once, this
// long after the last of them.
constexpr common::Duration burstDebounce = 5s;

} // namespace

CoreManager::CoreManager(CoreEventManager &events, CoreController &controller, GlobalState &state,
                         CoreEventTargets targets)
    : _events(events), _controller(controller), _state(state), _targets(std::move(targets))
{
    _events.addListener(this);
}

CoreManager::~CoreManager()
{
    _events.removeListener(this);
}

void CoreManager::onLog(const models::Log &log)
{
    if (_targets.addLog) {
        _targets.addLog(log);
    }
    if (log.logLevel() == LogLevel::error) {
        _state.showNotifier(log.payload());
    }
}

void CoreManager::onDelay(const models::Delay &delay)
{
    if (_targets.setDelay) {
        _targets.setDelay(delay);
    }
    // Results at 0, 2 and 4 s lead to one refresh at about 9 s. The callback is copied, so the
    // pending call does not need this object.
    common::debouncer().call(
        FunctionTag::updateDelay,
        [refresh = _targets.updateGroupsDebounce] {
        if (refresh) {
            refresh();
        }
        },
        burstDebounce);
}

void CoreManager::onRequest(const models::TrackerInfo &trackerInfo)
{
    if (_targets.addRequest) {
        _targets.addRequest(trackerInfo);
    }
}

void CoreManager::onLoaded(const QString &providerName)
{
    // Not awaited by the event manager: later events go on meanwhile.
    common::detach([](CoreController &controller, CoreEventTargets targets, QString name) -> QCoro::Task<void> {
        // Everything used here comes in as a parameter, not a capture: the temporary lambda is
        // gone once the coroutine has suspended, while parameters live in its frame. The
        // controller is a reference and must outlive the read.
        std::optional<models::ExternalProvider> provider;
        try {
            auto read = controller.getExternalProvider(name);
            provider = co_await std::move(read);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"Reading the loaded provider "_s + name + u" failed: "_s
                                          + QString::fromUtf8(error.what()),
                                      LogLevel::error);
            co_return;
        }
        if (targets.setProvider) {
            targets.setProvider(provider);
        }
        common::debouncer().call(
            FunctionTag::loadedProvider,
            [refresh = targets.updateGroupsDebounce] {
            if (refresh) {
                refresh();
            }
            },
            burstDebounce);
    }(_controller, _targets, providerName));
}

void CoreManager::onCrash(const QString &message)
{
    const bool foreground = _targets.isForeground ? _targets.isForeground() : true;
    if (!_state.isCoreRestarting() && foreground && _targets.showMessage) {
        _targets.showMessage(message);
    }
    // Cleared only after the test above has read it, so a restart silences the message of one
    // crash event and not of later ones.
    _state.setIsCoreRestarting(false);
    if (message == socketDoneMessage && _controller.isCompleted()) {
        // The end of an earlier connection, told only after a newer one was
        // attached (events queue behind a burst): the core that runs now is
        // fine and stays.
        return;
    }
    if (_targets.coreStatus && _targets.coreStatus() == CoreStatus::connected) {
        if (_targets.setCoreStatus) {
            _targets.setCoreStatus(CoreStatus::disconnected);
        }
        // Not awaited: a QCoro task starts at once and goes on after its handle is dropped. The
        // status is set first, so that another crash event during the shutdown does not begin a
        // second one.
        auto shutdown = _controller.shutdown();
        Q_UNUSED(shutdown);
    }
}

} // namespace core

#include "global_state.h"

#include <exception>

#include "common/auth_response_handler.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "core/core_controller.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace core {

namespace {

// Rejections of calls that started before a sign-in or sign-out are then
// told apart from those of the session in use.
void noteSignInChanged()
{
    if (common::AuthResponseHandler *handler = common::AuthResponseHandler::installedInstance()) {
        handler->noteSignInChanged();
    }
}

// The pause between the end of one pass of the update loop and the next.
constexpr common::Duration updateInterval = 1s;

} // namespace

GlobalState::GlobalState() : _config(models::ThemeProps()) { }

GlobalState::~GlobalState()
{
    stopUpdateTasks();
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

std::unique_ptr<GlobalState::SignOutListening> GlobalState::listenSignOut(std::function<void()> listener)
{
    return _signOuts.listen([listener = std::move(listener)](const quint64 &) {
        try {
            listener();
        } catch (const std::exception &error) {
            common::commonPrint().log(u"Clearing the user session failed: "_s + QString::fromUtf8(error.what()),
                                      LogLevel::warning);
        }
    });
}

QCoro::Task<bool> GlobalState::handleStart(std::optional<std::vector<UpdateTask>> tasks)
{
    const std::optional<QDateTime> previousStart = _startTime;
    if (!_startTime) {
        _startTime = common::scheduler().now();
    }
    auto listener = coreController().startListener();
    const bool listening = co_await std::move(listener);
    if (!listening) {
        // Nothing listens: the proxy does not run, whatever the caller shows.
        common::commonPrint().log(u"Core listener did not start"_s, LogLevel::error);
        _startTime = previousStart;
        co_return false;
    }
    if (!_startTime) {
        // Stopped while the core started its listener (a slow core, the exit
        // sequence, the tray's stop): the stop wins. Its request may have
        // reached the core before this start's, so the listener is stopped
        // again, and no loop polls for a run that the view shows stopped.
        common::commonPrint().log(u"Start given up: stopped while the core started its listener"_s);
        auto stop = coreController().stopListener();
        co_await std::move(stop);
        co_return true;
    }
    auto loop = startUpdateTasks(std::move(tasks));
    co_await std::move(loop);
    co_return true;
}

QCoro::Task<void> GlobalState::handleStop()
{
    // The loop stops before the core is asked: a core that is slow to answer
    // must not leave it polling, nor stop the loop of a start made meanwhile.
    endRun();
    auto listener = coreController().stopListener();
    co_await std::move(listener);
}

void GlobalState::endRun()
{
    _startTime.reset();
    stopUpdateTasks();
}

QCoro::Task<void> GlobalState::startUpdateTasks(std::optional<std::vector<UpdateTask>> tasks)
{
    if (_updateTasksTimer) {
        // Armed: the loop runs.
        co_return;
    }
    if (_passRunning) {
        // A pass of this chain is under way; its end arms the next one. After
        // a stop during that pass, this start lets the chain go on.
        if (!_loopWanted) {
            if (tasks) {
                _updateTasks = std::move(*tasks);
            }
            _loopWanted = !_updateTasks.empty();
        }
        co_return;
    }
    if (tasks) {
        _updateTasks = std::move(*tasks);
    }
    if (_updateTasks.empty()) {
        co_return;
    }
    _loopWanted = true;
    auto pass = executorUpdateTask();
    co_await std::move(pass);
    _armNextPass();
}

void GlobalState::_armNextPass()
{
    if (!_loopWanted || _updateTasksTimer || _updateTasks.empty()) {
        return;
    }
    // One-shot timers in a chain: the next pass starts 1 s after this one ended.
    _updateTasksTimer = common::scheduler().singleShot(updateInterval, [this] {
        _updateTasksTimer.reset();
        common::detach(startUpdateTasks());
    });
}

void GlobalState::stopUpdateTasks()
{
    _loopWanted = false;
    if (_updateTasksTimer) {
        _updateTasksTimer->cancel();
        _updateTasksTimer.reset();
    }
}

QCoro::Task<void> GlobalState::executorUpdateTask()
{
    _passRunning = true;
    // The registered list as the pass began.
    const std::vector<UpdateTask> tasks = _updateTasks;
    for (const UpdateTask &task : tasks) {
        try {
            auto run = task();
            co_await std::move(run);
        } catch (const std::exception &error) {
            // One failing task does not stop the loop.
            common::commonPrint().log(u"Update task failed: "_s + QString::fromUtf8(error.what()), LogLevel::error);
        }
    }
    _passRunning = false;
}

QString GlobalState::ua() const
{
    return u"Qel/v"_s + _packageInfo.version + u'+' + QString::number(_buildNumber) + u" Platform/macos"_s;
}

bool GlobalState::isStart() const
{
    return _startTime.has_value() && *_startTime < common::scheduler().now();
}

QString GlobalState::getSelectedProxyName(const QString &groupName) const
{
    const std::optional<models::Group> group = models::GroupsExt::getGroup(_appState.groups(), groupName);
    if (!group) {
        return {};
    }
    const std::optional<models::Profile> profile = _config.currentProfile();
    const QString stored = profile ? profile->selectedMap().value(groupName).value_or(QString()) : QString();
    return group->getCurrentSelectedName(stored);
}

void GlobalState::login(const QString &accessToken)
{
    noteSignInChanged();
    _accessToken = accessToken;
    _isLoggedIn = true;
    common::detach(common::preferences().saveIsLoggedIn(true));
    _loginStateListenable.setValue(true);
}

void GlobalState::restoreLogin(std::optional<QString> accessToken, bool isLoggedIn)
{
    noteSignInChanged();
    _accessToken = std::move(accessToken);
    _isLoggedIn = isLoggedIn;
    _loginStateListenable.setValue(isLoggedIn);
}

void GlobalState::logout()
{
    noteSignInChanged();
    _accessToken.reset();
    _isLoggedIn = false;
    namespace keys = common::preference_keys;
    common::Preferences &preferences = common::preferences();
    // Everything kept of the account goes, the offline plan list too: the
    // next account may be sold other plans.
    for (const QString &key :
         {keys::accessToken, keys::userToken, keys::userInfo, keys::userSubscribe, keys::isLoggedIn,
          keys::lastSyncedPlanId, keys::rememberedPassword, keys::userInvite, keys::purchasePlans}) {
        common::detach(preferences.clearStringByKey(key));
    }
    _signOuts.setValue(_signOuts.value() + 1);
    _loginStateListenable.setValue(false);
}

void GlobalState::showNotifier(const QString &text)
{
    if (!text.isEmpty() && _notifierSink) {
        _notifierSink(text);
    }
}

GlobalState &GlobalState::fallbackInstance()
{
    common::missingProcessInstance("global state");
}

} // namespace core

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "common/scheduler.h"
#include "models/config.h"
#include "models/selector.h"
#include "models/state.h"
#include "qel_export.h"

namespace core {

// A value that tells its listeners when it changes (to an unequal value).
template<typename T>
class ObservableValue
{
public:
    using Listener = std::function<void(const T &)>;

    explicit ObservableValue(T value = {}) : _value(std::move(value)) { }
    ObservableValue(const ObservableValue &) = delete;
    ObservableValue &operator=(const ObservableValue &) = delete;

    [[nodiscard]] const T &value() const { return _value; }
    void setValue(T value)
    {
        if (value == _value) {
            return;
        }
        _value = std::move(value);
        // A copy: a listener may leave while being told.
        const auto listeners = *_listeners;
        for (const auto &[id, listener] : listeners) {
            listener(_value);
        }
    }
    int addListener(Listener listener)
    {
        _listeners->emplace(++_lastId, std::move(listener));
        return _lastId;
    }
    void removeListener(int id) { _listeners->erase(id); }

    // A listening that ends when this handle goes, or with the value if the
    // value goes first (a view's model can outlive the service it watches).
    class Listening
    {
    public:
        Listening() = default;
        Listening(const Listening &) = delete;
        Listening &operator=(const Listening &) = delete;
        ~Listening()
        {
            if (const auto listeners = _listeners.lock()) {
                listeners->erase(_id);
            }
        }

    private:
        friend class ObservableValue;
        Listening(std::weak_ptr<std::map<int, Listener>> listeners, int id) : _listeners(std::move(listeners)), _id(id)
        { }

        std::weak_ptr<std::map<int, Listener>> _listeners;
        int _id = 0;
    };
    [[nodiscard]] std::unique_ptr<Listening> listen(Listener listener)
    {
        const int id = addListener(std::move(listener));
        return std::unique_ptr<Listening>(new Listening(_listeners, id));
    }

private:
    T _value;
    std::shared_ptr<std::map<int, Listener>> _listeners = std::make_shared<std::map<int, Listener>>();
    int _lastId = 0;
};

// Name, version and build of the application.
struct PackageInfo
{
    QString appName;
    QString version;
    QString buildNumber;
};

// The process-wide state: the mirrors of the configuration and the runtime
// state that the slices keep current, the start time and the one-second
// update loop of the running proxy, the sign-in state and the flags the
// core's life cycle needs.
class QEL_EXPORT GlobalState : public common::ProcessInstance<GlobalState>
{
public:
    using UpdateTask = std::function<QCoro::Task<void>()>;

    GlobalState();
    ~GlobalState();
    GlobalState(const GlobalState &) = delete;
    GlobalState &operator=(const GlobalState &) = delete;

    // The mirrors (written by the slices before their watchers hear).
    [[nodiscard]] const models::Config &config() const { return _config; }
    void setConfig(models::Config config) { _config = std::move(config); }
    [[nodiscard]] const models::AppState &appState() const { return _appState; }
    void setAppState(models::AppState appState) { _appState = std::move(appState); }

    [[nodiscard]] bool isPre() const { return _isPre; }
    void setIsPre(bool value) { _isPre = value; }
    [[nodiscard]] const PackageInfo &packageInfo() const { return _packageInfo; }
    void setPackageInfo(PackageInfo info) { _packageInfo = std::move(info); }
    [[nodiscard]] qint64 buildNumber() const { return _buildNumber; }
    void setBuildNumber(qint64 value) { _buildNumber = value; }
    // The account panel's origin: empty until start-up sets the primary
    // one, then the one its discovery settles on.
    [[nodiscard]] const QString &panelBaseUrl() const { return _panelBaseUrl; }
    void setPanelBaseUrl(QString url) { _panelBaseUrl = std::move(url); }
    [[nodiscard]] const std::optional<models::SetupState> &lastSetupState() const { return _lastSetupState; }
    void setLastSetupState(std::optional<models::SetupState> state) { _lastSetupState = std::move(state); }

    // Set before the core is connected again on purpose, so the crash of the
    // old connection is not shown; cleared by the crash handling.
    [[nodiscard]] bool isCoreRestarting() const { return _isCoreRestarting; }
    void setIsCoreRestarting(bool value) { _isCoreRestarting = value; }

    // When the proxy was started; none while stopped.
    [[nodiscard]] const std::optional<QDateTime> &startTime() const { return _startTime; }
    [[nodiscard]] const std::vector<UpdateTask> &updateTasks() const { return _updateTasks; }
    // True while the loop runs: a pass is running or the next one is armed.
    [[nodiscard]] bool isUpdateLoopRunning() const { return _passRunning || _updateTasksTimer != nullptr; }

    // Starts the proxy's run: the start time (kept when already set), the
    // core's listener, then the loop with the given tasks (or the registered
    // ones). True once the listener runs; false when the core did not start
    // it, and then the start time is as before and no loop runs. A stop that
    // came while the core started the listener wins: no loop, the listener
    // is stopped again, and the start gives true (no failure to show).
    QCoro::Task<bool> handleStart(std::optional<std::vector<UpdateTask>> tasks = std::nullopt);
    // Clears the start time and stops the loop first, then the core's listener.
    QCoro::Task<void> handleStop();
    // Ends the run without asking the core (which is gone): the start time
    // is cleared and the loop stopped.
    void endRun();
    // Runs a pass and arms the next one 1 s after it ended; nothing when the
    // loop already runs. Given tasks replace the registered ones.
    QCoro::Task<void> startUpdateTasks(std::optional<std::vector<UpdateTask>> tasks = std::nullopt);
    // Cancels the armed pass; a running pass completes, but no next one comes.
    void stopUpdateTasks();
    // One pass: every task in order, each awaited. A failing task is logged
    // and the pass goes on with the next.
    QCoro::Task<void> executorUpdateTask();

    // "Qel/v" + version + "+" + build number + " Platform/macos".
    [[nodiscard]] QString ua() const;

    // For code that does not watch the state: the proxy runs (its start time
    // is set and lies before now).
    [[nodiscard]] bool isStart() const;
    // The proxy the group really selects, from the mirrors: the group of the
    // runtime state with the current profile's stored choice; the empty text
    // for a group the core does not report.
    [[nodiscard]] QString getSelectedProxyName(const QString &groupName) const;

    [[nodiscard]] bool isLoggedIn() const { return _isLoggedIn; }
    [[nodiscard]] const std::optional<QString> &accessToken() const { return _accessToken; }
    void login(const QString &accessToken);
    void logout();
    // The sign-in as stored, at start: the token (none when missing or
    // empty) and the flag, published to the listenable. Writes nothing.
    void restoreLogin(std::optional<QString> accessToken, bool isLoggedIn);
    // The sign-in flag that the sign-in slice mirrors.
    [[nodiscard]] ObservableValue<bool> &loginStateListenable() { return _loginStateListenable; }
    // Hears each sign-out while the handle lives, after the stored sign-in
    // is cleared and before the sign-in flag's listeners: what holds the
    // account's session clears it there. A listener that throws is logged
    // and the sign-out goes on.
    using SignOutListening = ObservableValue<quint64>::Listening;
    [[nodiscard]] std::unique_ptr<SignOutListening> listenSignOut(std::function<void()> listener);

    // Shows a transient status message through the sink the status messages
    // install; an empty text, or no sink yet, shows nothing.
    void showNotifier(const QString &text);
    void setNotifierSink(std::function<void(const QString &)> sink) { _notifierSink = std::move(sink); }

    // Nothing installed: the process ends naming the global state.
    [[nodiscard]] static GlobalState &fallbackInstance();

private:
    void _armNextPass();

    common::Timer _updateTasksTimer;
    models::Config _config;
    models::AppState _appState;
    bool _isPre = true;
    PackageInfo _packageInfo;
    std::optional<QDateTime> _startTime;
    std::vector<UpdateTask> _updateTasks;
    bool _isCoreRestarting = false;
    bool _isLoggedIn = false;
    std::optional<QString> _accessToken;
    QString _panelBaseUrl;
    std::optional<models::SetupState> _lastSetupState;
    qint64 _buildNumber = 0;
    ObservableValue<bool> _loginStateListenable{false};
    ObservableValue<quint64> _signOuts{0};
    std::function<void(const QString &)> _notifierSink;
    bool _passRunning = false;
    bool _loopWanted = false;
};

[[nodiscard]] inline GlobalState &globalState()
{
    return GlobalState::instance();
}

} // namespace core

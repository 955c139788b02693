/*
 * Serves discover, launch and quit calls for a browser run with a SOCKS port. The channel handler
 * checks the arguments, then queues a job; jobs run one after another on `_queue`, and a job lasts
 * until it calls its done, which for launch and quit may be many polls later. Between polls the
 * queue is free for timers, and `LaunchWait` or `QuitWait` carries the job on. `State` holds the
 * instances the bridge started and is shared by jobs and waits; their results go back through
 * `deliver`, on the main thread and only while the bridge is active.
 */
#include "proxy_browser_bridge.h"

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <QtCore/QVariantMap>

#include "common/host_channels.h"
#include "common/method_channel.h"
#include "serial_queue.h"

using namespace Qt::StringLiterals;

namespace runner {

namespace {

namespace names = common::host_channels;

const QString invalidArguments = u"invalid_arguments"_s;
const QString unsupportedBrowser = u"Unsupported browser"_s;
const QString invalidPort = u"Invalid SOCKS port"_s;
const QString launchFailed = u"launch_failed"_s;
const QString launchFailedMessage = u"Browser could not be launched"_s;
constexpr int maxPort = 65535;

using Done = std::function<void()>;
using Job = std::function<void(Done)>;
using Finish = std::function<void(common::MethodResult)>;

std::optional<ProxyBrowserKind> kindArgument(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariant kind = arguments.toMap().value(names::proxyBrowserKindKey);
    if (kind.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return proxyBrowserKind(kind.toString());
}

// A port given as a whole number of 1 to 65535; a real number with an
// integral value counts as that integer, a Boolean or a text never.
std::optional<int> portArgument(const QVariant &arguments)
{
    const QVariant port = arguments.toMap().value(names::proxyBrowserPortKey);
    switch (port.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong value = port.toLongLong(&ok);
        // 1080 passes; 0, -1 and 65536 do not. A 64-bit unsigned value is compared in its own type
        // too, so that one above the signed range cannot slip through the conversion.
        if (ok && value >= 1 && value <= maxPort
            && (port.typeId() != QMetaType::ULongLong || port.toULongLong() <= maxPort)) {
            return static_cast<int>(value);
        }
        return std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double value = port.toDouble();
        // 1080.0 gives 1080, 1080.5 none. The range is checked before the cast, which is undefined
        // for a double beyond int.
        if (std::isfinite(value) && value == std::trunc(value) && value >= 1 && value <= maxPort) {
            return static_cast<int>(value);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// Everything the jobs on the queue share. `active` is the only field read
// off the queue; everything else is touched on the queue only.
struct ProxyBrowserBridge::State : std::enable_shared_from_this<ProxyBrowserBridge::State>
{
    // `child` tells whether the process still runs; `owned` is what the launch policy is given
    // along with the instances found in the system.
    struct OwnedInstance
    {
        std::unique_ptr<BrowserChild> child;
        ProxyBrowserOwned owned;
    };

    State(std::shared_ptr<BrowserSystem> system, Options options, SerialQueue *queue)
        : system(std::move(system)), options(options), queue(queue)
    { }

    [[nodiscard]] bool isActive()
    {
        const std::scoped_lock lock(stateLock);
        return active;
    }

    // Queues `job`; it starts when every job before it has called its done.
    void enqueue(Job job)
    {
        queue->post([self = shared_from_this(), job = std::move(job)] {
            // Appending happens in the posted task, not in the caller, because `pending` and
            // `busy` have no lock.
            self->pending.push_back(job);
            self->runNext();
        });
    }

    // The serial queue alone would not keep jobs apart: a launch returns to it between polls, so
    // `busy` holds the next job back until the current one calls done.
    void runNext()
    {
        if (busy || pending.empty()) {
            return;
        }
        // Set before the job starts, because a discovery calls done inside this call; done then
        // clears the flag and starts the next job from within it. The job has left `pending` by
        // then, so it cannot run twice.
        busy = true;
        Job job = std::move(pending.front());
        pending.pop_front();
        job([self = shared_from_this()] {
            self->busy = false;
            self->runNext();
        });
    }

    // Posts the reply to the main thread, where it is dropped once the
    // bridge is no longer active.
    void deliver(const common::ReplyCallback &reply, common::MethodResult result)
    {
        postToMainThread([weak = weak_from_this(), reply, result = std::move(result)] {
            const std::shared_ptr<State> self = weak.lock();
            if (self && self->isActive()) {
                reply(result);
            }
        });
    }

    // The instance the bridge started for `kind`, while it still runs.
    [[nodiscard]] std::optional<ProxyBrowserOwned> current(ProxyBrowserKind kind)
    {
        const auto it = owned.find(kind);
        // An ended instance stays in the map and just stops counting; a later launch replaces it
        // and a completed quit erases it.
        if (it == owned.end() || !it->second.child->isRunning()) {
            return std::nullopt;
        }
        return it->second.owned;
    }

    // Collects the end of started processes that were left alone.
    void collectLeftChildren()
    {
        std::erase_if(leftChildren, [](const std::unique_ptr<BrowserChild> &child) { return !child->isRunning(); });
    }

    void discover(const common::ReplyCallback &reply)
    {
        // The order is the preference: the first installed kind is the only one named. An empty
        // success means that neither is there.
        for (const ProxyBrowserKind kind : {ProxyBrowserKind::chrome, ProxyBrowserKind::edge}) {
            if (system->installed(kind)) {
                deliver(reply, common::MethodResult::success(QVariantMap{
                                   {names::proxyBrowserKindKey, rawValue(kind)},
                                   {names::proxyBrowserNameKey, displayName(kind)},
                               }));
                return;
            }
        }
        deliver(reply, common::MethodResult::success());
    }

    void launch(ProxyBrowserKind kind, int port, const Finish &finish);
    void quit(ProxyBrowserKind kind, const Finish &finish);

    std::mutex stateLock;
    bool active = true;

    std::shared_ptr<BrowserSystem> system;
    Options options;
    SerialQueue *queue;
    std::map<ProxyBrowserKind, OwnedInstance> owned;
    std::vector<std::unique_ptr<BrowserChild>> leftChildren;
    std::deque<Job> pending;
    bool busy = false;
};

namespace {

// The wait for a started browser to settle, one look per poll.
struct LaunchWait : std::enable_shared_from_this<LaunchWait>
{
    std::shared_ptr<ProxyBrowserBridge::State> state;
    ProxyBrowserKind kind;
    int port;
    QString executable;
    ProxyBrowserLaunchDecision decision;
    std::unique_ptr<BrowserChild> child;
    Finish finish;
    bool expired = false;

    void answer(const QString &text)
    {
        // A process still held is let run on and not ended; its handle moves to `leftChildren`,
        // where its end is collected later.
        if (child) {
            state->leftChildren.push_back(std::move(child));
        }
        finish(common::MethodResult::success(text));
    }

    // Each path either finishes the job once or schedules one more look, so done is neither lost
    // nor called twice. With reuseOwned, success is our instance still being reusable after the
    // new process ended cleanly; otherwise it is the new process itself becoming the reusable
    // instance.
    void poll()
    {
        const QList<ProxyBrowserRoot> roots = state->system->roots(kind, executable);
        const bool running = child->isRunning();
        const std::optional<ProxyBrowserOwned> current = state->current(kind);
        if (decision == ProxyBrowserLaunchDecision::reuseOwned) {
            // The new process hands its window to our instance and exits.
            if (!current || (!running && !child->exitedCleanly())) {
                answer(names::proxyBrowserNeedsRestart);
                return;
            }
            // The policy is asked again with fresh roots, as the old instance may have changed
            // while the new process ran.
            if (!running
                && ProxyBrowserPolicy::launch(roots, current, port) == ProxyBrowserLaunchDecision::reuseOwned) {
                answer(names::proxyBrowserLaunched);
                return;
            }
        } else {
            // Here the new process has to stay; its exit means it did not become an instance of
            // its own.
            if (!running) {
                answer(names::proxyBrowserNeedsRestart);
                return;
            }
            for (const ProxyBrowserRoot &root : roots) {
                // Pid and creation time identify an instance later, so an entry without a creation
                // time, or with unknown arguments, is passed over until a later poll shows more.
                if (root.pid != child->pid() || root.created == 0 || !root.argumentsKnown) {
                    continue;
                }
                const ProxyBrowserOwned started{child->pid(), root.created, port};
                // Ownership is tried out first: the process is kept as ours only if a launch on
                // the same port would now reuse it.
                if (ProxyBrowserPolicy::launch(roots, started, port) == ProxyBrowserLaunchDecision::reuseOwned) {
                    // `child` moves into the map, so `finish` is called directly; `answer` is for
                    // a child left alone. The pid was copied into `started` before the move.
                    state->owned[kind] = {std::move(child), started};
                    finish(common::MethodResult::success(names::proxyBrowserLaunched));
                    return;
                }
            }
        }
        // Asked after the look, so the last poll can still succeed.
        if (expired) {
            answer(names::proxyBrowserNeedsRestart);
            return;
        }
        // This strong reference is all that keeps the wait alive between polls.
        state->queue->after(state->options.launchPoll, [self = shared_from_this()] {
            if (!self->state->isActive()) {
                // The reply will be dropped, but `finish` must still run to let the next job
                // start.
                self->answer(names::proxyBrowserNeedsRestart);
                return;
            }
            self->poll();
        });
    }
};

// The wait for the instances asked to quit to end.
struct QuitWait : std::enable_shared_from_this<QuitWait>
{
    std::shared_ptr<ProxyBrowserBridge::State> state;
    ProxyBrowserKind kind;
    QString executable;
    Finish finish;
    bool expired = false;

    void poll()
    {
        state->collectLeftChildren();
        (void)state->current(kind);
        const QList<ProxyBrowserRoot> roots = state->system->roots(kind, executable);
        if (roots.isEmpty()) {
            state->owned.erase(kind);
            finish(common::MethodResult::success(true));
            return;
        }
        for (const ProxyBrowserRoot &root : roots) {
            // An instance that is protected or cannot be read ends the wait at once instead of
            // being waited out.
            if (!root.argumentsKnown || root.protectedProfile) {
                finish(common::MethodResult::success(false));
                return;
            }
        }
        state->queue->after(state->options.quitPoll, [self = shared_from_this()] {
            if (!self->state->isActive() || self->expired) {
                self->finish(common::MethodResult::success(false));
                return;
            }
            self->poll();
        });
    }
};

// True for an empty list, so quitting with nothing running goes on to the wait, which answers
// true.
bool allTouchable(const QList<ProxyBrowserRoot> &roots)
{
    return std::all_of(roots.begin(), roots.end(),
                       [](const ProxyBrowserRoot &root) { return root.argumentsKnown && !root.protectedProfile; });
}

} // namespace

void ProxyBrowserBridge::State::launch(ProxyBrowserKind kind, int port, const Finish &finish)
{
    const auto needsRestart = [&] { finish(common::MethodResult::success(names::proxyBrowserNeedsRestart)); };
    const auto failed = [&] { finish(common::MethodResult::error(launchFailed, launchFailedMessage)); };
    collectLeftChildren();
    if (!isActive()) {
        needsRestart();
        return;
    }
    const std::optional<QString> executable = system->installed(kind);
    if (!executable) {
        failed();
        return;
    }
    const std::optional<ProxyBrowserOwned> ownedInstance = current(kind);
    const ProxyBrowserLaunchDecision decision =
        ProxyBrowserPolicy::launch(system->roots(kind, *executable), ownedInstance, port);
    if (decision == ProxyBrowserLaunchDecision::blocked) {
        needsRestart();
        return;
    }
    // A second look: the running instances must not have changed meanwhile.
    if (ProxyBrowserPolicy::launch(system->roots(kind, *executable), ownedInstance, port) != decision) {
        needsRestart();
        return;
    }
    std::unique_ptr<BrowserChild> child = system->spawn(*executable, ProxyBrowserPolicy::arguments(port));
    if (!child) {
        failed();
        return;
    }
    auto wait = std::make_shared<LaunchWait>();
    wait->state = shared_from_this();
    wait->kind = kind;
    wait->port = port;
    wait->executable = *executable;
    wait->decision = decision;
    wait->child = std::move(child);
    wait->finish = finish;
    // The bridge may have been deactivated during the start; the process then exists already, so
    // `answer` hands it to `leftChildren`.
    if (!isActive()) {
        wait->answer(names::proxyBrowserNeedsRestart);
        return;
    }
    // Weak, so that the timer does not hold a finished wait; it only sets a mark.
    queue->after(options.launchConfirmation, [weak = std::weak_ptr<LaunchWait>(wait)] {
        if (const auto live = weak.lock()) {
            live->expired = true;
        }
    });
    wait->poll();
}

void ProxyBrowserBridge::State::quit(ProxyBrowserKind kind, const Finish &finish)
{
    const auto refused = [&] { finish(common::MethodResult::success(false)); };
    collectLeftChildren();
    if (!isActive()) {
        refused();
        return;
    }
    const std::optional<QString> executable = system->installed(kind);
    if (!executable) {
        refused();
        return;
    }
    const QList<ProxyBrowserRoot> roots = system->roots(kind, *executable);
    // All are checked before the first is asked, so one protected instance leaves the others
    // untouched too.
    if (!allTouchable(roots)) {
        refused();
        return;
    }
    for (const ProxyBrowserRoot &root : roots) {
        // A second look, so that a reused pid or a changed instance is never asked.
        const QList<ProxyBrowserRoot> again = system->roots(kind, *executable);
        const bool unchanged = std::any_of(again.begin(), again.end(), [&](const ProxyBrowserRoot &other) {
            return other.pid == root.pid && other.created == root.created && other.argumentsKnown
                   && !other.protectedProfile;
        });
        // Instances already asked stay asked when a later one fails.
        if (!unchanged || !isActive() || !system->terminate(root)) {
            refused();
            return;
        }
    }
    auto wait = std::make_shared<QuitWait>();
    wait->state = shared_from_this();
    wait->kind = kind;
    wait->executable = *executable;
    wait->finish = finish;
    queue->after(options.quitWait, [weak = std::weak_ptr<QuitWait>(wait)] {
        if (const auto live = weak.lock()) {
            live->expired = true;
        }
    });
    wait->poll();
}

ProxyBrowserBridge::ProxyBrowserBridge(common::BinaryMessenger &messenger, std::shared_ptr<BrowserSystem> system)
    : ProxyBrowserBridge(messenger, std::move(system), Options())
{ }

// The state takes the queue's pointer, so `_queue` has to be declared before `_state`.
ProxyBrowserBridge::ProxyBrowserBridge(common::BinaryMessenger &messenger, std::shared_ptr<BrowserSystem> system,
                                       Options options)
    : _messenger(messenger),
      _queue(std::make_unique<SerialQueue>(u"qel.proxy_browser"_s)),
      _state(std::make_shared<State>(std::move(system), options, _queue.get()))
{
    const common::MethodChannel channel(names::proxyBrowser, &_messenger);
    channel.setMethodCallHandler(
        [weak = std::weak_ptr<State>(_state)](const common::MethodCall &call, const common::ReplyCallback &reply) {
        // The handler does not keep the state alive; once it is gone, the caller still gets an
        // empty success rather than no answer.
        const std::shared_ptr<State> state = weak.lock();
        if (!state) {
            reply(common::MethodResult::success());
            return;
        }
        if (call.method == names::proxyBrowserDiscover) {
            state->enqueue([state, reply](const Done &done) {
                state->discover(reply);
                done();
            });
            return;
        }
        // Checked before the arguments, so that an unknown method gives notImplemented and not an
        // argument error.
        if (call.method != names::proxyBrowserLaunch && call.method != names::proxyBrowserQuit) {
            reply(common::MethodResult::notImplemented());
            return;
        }
        const std::optional<ProxyBrowserKind> kind = kindArgument(call.arguments);
        if (!kind) {
            reply(common::MethodResult::error(invalidArguments, unsupportedBrowser));
            return;
        }
        if (call.method == names::proxyBrowserQuit) {
            state->enqueue([state, reply, kind = *kind](const Done &done) {
                state->quit(kind, [state, reply, done](common::MethodResult result) {
                    // The reply goes out before done, because done starts the next job at once and
                    // its reply could otherwise come first.
                    state->deliver(reply, std::move(result));
                    done();
                });
            });
            return;
        }
        const std::optional<int> port = portArgument(call.arguments);
        if (!port) {
            reply(common::MethodResult::error(invalidArguments, invalidPort));
            return;
        }
        state->enqueue([state, reply, kind = *kind, port = *port](const Done &done) {
            state->launch(kind, port, [state, reply, done](common::MethodResult result) {
                state->deliver(reply, std::move(result));
                done();
            });
        });
    });
}

ProxyBrowserBridge::~ProxyBrowserBridge()
{
    // Has to come before the queue is reset: the jobs waited for there would otherwise still start
    // or end browsers.
    deactivate();
    // Waits for the jobs already queued; each finds the bridge inactive.
    _queue.reset();
}

void ProxyBrowserBridge::deactivate()
{
    {
        const std::scoped_lock lock(_state->stateLock);
        _state->active = false;
    }
    // The lock is released by now, so a job asking `isActive` is not held up by the messenger. The
    // destructor may call this a second time, which sets the same values again.
    _messenger.setHandler(names::proxyBrowser, {});
}

} // namespace runner

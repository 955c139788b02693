/*
 * Queues core events and delivers them from the event loop, not from within the sending call.
 * Sending appends to the queue and posts a drain unless one is already pending; the drain takes
 * events from the front, has each one read once and passes the result to the registered listeners.
 * After about 2 ms it stops and resumes from a zero-length timer. An event whose data cannot be
 * read is logged and dropped, and an exception from one listener does not keep the event from the
 * others.
 */
#include "core_event_manager.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "common/common_print.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Longest run of deliveries before the loop gets a turn.
constexpr qint64 drainSliceMs = 2;

} // namespace

CoreEventManager::CoreEventManager(QObject *parent) : QObject(parent) { }

CoreEventManager::~CoreEventManager()
{
    // Uninstalls only itself: if another manager is the installed one, that one stays in place.
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

void CoreEventManager::sendEvent(models::CoreEvent event)
{
    _queue.push_back(std::move(event));
    _scheduleDrain();
}

void CoreEventManager::addListener(CoreEventListener *listener)
{
    _listeners.push_back(listener);
}

void CoreEventManager::removeListener(CoreEventListener *listener)
{
    // Takes out the first matching entry only, so a listener registered twice needs two removals;
    // an unknown pointer is ignored.
    const auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) {
        _listeners.erase(found);
    }
}

void CoreEventManager::_scheduleDrain()
{
    if (_drainScheduled) {
        return;
    }
    _drainScheduled = true;
    // With this object as the context, Qt discards the posted call if the manager is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this, [this] { _drain(); }, Qt::QueuedConnection);
}

void CoreEventManager::_drain()
{
    // Cleared before the loop so that an event sent by a listener during delivery can post a new
    // drain; a drain that finds the queue already empty does nothing.
    _drainScheduled = false;
    const qint64 start = common::scheduler().monotonicMs();
    while (!_queue.empty()) {
        const models::CoreEvent event = std::move(_queue.front());
        _queue.pop_front();
        _dispatch(event);
        // The clock is read after a delivery, so each turn handles at least one event however slow
        // it is. With a start of 100 ms, a reading of 101 goes on and 102 stops if events remain.
        if (!_queue.empty() && common::scheduler().monotonicMs() - start >= drainSliceMs) {
            // The rest after the loop's next turn: a timer, since posted calls
            // run back to back and would keep timers and input waiting.
            _drainScheduled = true;
            _continuation = common::scheduler().singleShot(common::Duration(0), [self = QPointer(this)] {
                if (self) {
                    self->_drain();
                }
            });
            return;
        }
    }
}

void CoreEventManager::_dispatch(const models::CoreEvent &event)
{
    // An event without data is read as JSON null, which makes loaded and crash events fail the
    // text check below.
    static const models::Json none;
    const models::Json &data = event.data() ? event.data()->json() : none;
    // Read once, then handed to every listener in the order they registered;
    // a copy of the list, so a listener that leaves does not upset the walk.
    std::function<void(CoreEventListener *)> deliver;
    try {
        switch (event.type()) {
        case CoreEventType::log:
            deliver = [log = models::Log::fromJson(data)](CoreEventListener *listener) { listener->onLog(log); };
            break;
        case CoreEventType::delay:
            deliver = [delay = models::Delay::fromJson(data)](CoreEventListener *listener) {
                listener->onDelay(delay);
            };
            break;
        case CoreEventType::request:
            deliver = [info = models::TrackerInfo::fromJson(data)](CoreEventListener *listener) {
                listener->onRequest(info);
            };
            break;
        case CoreEventType::loaded:
        case CoreEventType::crash: {
            if (!data.is_string()) {
                throw std::invalid_argument("expected a text, got " + std::string(data.type_name()));
            }
            const QString text = QString::fromStdString(data.get<std::string>());
            if (event.type() == CoreEventType::loaded) {
                deliver = [text](CoreEventListener *listener) { listener->onLoaded(text); };
            } else {
                deliver = [text](CoreEventListener *listener) { listener->onCrash(text); };
            }
            break;
        }
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"Failed to dispatch core event: "_s + enumName(event.type()) + u": "_s
                                      + QString::fromUtf8(error.what()),
                                  LogLevel::error);
        return;
    }
    const std::vector<CoreEventListener *> listeners = _listeners;
    for (CoreEventListener *listener : listeners) {
        try {
            deliver(listener);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"Core event listener failed: "_s + QString::fromUtf8(error.what()),
                                      LogLevel::error);
        }
    }
}

CoreEventManager &CoreEventManager::fallbackInstance()
{
    common::missingProcessInstance("core event manager");
}

} // namespace core

#include "core_event_manager.h"

#include <algorithm>
#include <exception>

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "common/common_print.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

CoreEventManager *currentManager = nullptr;

// Longest run of deliveries before the loop gets a turn.
constexpr qint64 drainSliceMs = 2;

} // namespace

CoreEventManager::CoreEventManager(QObject *parent) : QObject(parent) {}

CoreEventManager::~CoreEventManager()
{
    if (currentManager == this) {
        currentManager = nullptr;
    }
}

void CoreEventManager::sendEvent(CoreEventType type, Json data)
{
    _queue.push_back({type, std::move(data)});
    _scheduleDrain();
}

void CoreEventManager::addListener(CoreEventListener *listener)
{
    _listeners.push_back(listener);
}

void CoreEventManager::removeListener(CoreEventListener *listener)
{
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
    QMetaObject::invokeMethod(this, [this] { _drain(); }, Qt::QueuedConnection);
}

void CoreEventManager::_drain()
{
    _drainScheduled = false;
    const qint64 start = common::scheduler().monotonicMs();
    while (!_queue.empty()) {
        const Event event = std::move(_queue.front());
        _queue.pop_front();
        _dispatch(event);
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

void CoreEventManager::_dispatch(const Event &event)
{
    const bool wantsObject =
        event.type == CoreEventType::log || event.type == CoreEventType::delay || event.type == CoreEventType::request;
    if (wantsObject ? !event.data.is_object() : !event.data.is_string()) {
        common::commonPrint().log(u"Failed to dispatch core event: "_s + enumName(event.type)
                                      + u" carries "_s + QString::fromLatin1(event.data.type_name()),
                                  LogLevel::error);
        return;
    }
    // A copy, so a listener that leaves during delivery does not upset the walk.
    const std::vector<CoreEventListener *> listeners = _listeners;
    for (CoreEventListener *listener : listeners) {
        try {
            switch (event.type) {
            case CoreEventType::log:
                listener->onLog(event.data);
                break;
            case CoreEventType::delay:
                listener->onDelay(event.data);
                break;
            case CoreEventType::request:
                listener->onRequest(event.data);
                break;
            case CoreEventType::loaded:
                listener->onLoaded(QString::fromStdString(event.data.get<std::string>()));
                break;
            case CoreEventType::crash:
                listener->onCrash(QString::fromStdString(event.data.get<std::string>()));
                break;
            }
        } catch (const std::exception &error) {
            common::commonPrint().log(u"Core event listener failed: "_s + QString::fromUtf8(error.what()),
                                      LogLevel::error);
        }
    }
}

CoreEventManager &CoreEventManager::instance()
{
    if (!currentManager) {
        // Created at first use unless start-up or a test installed one.
        static CoreEventManager processManager;
        currentManager = &processManager;
    }
    return *currentManager;
}

void CoreEventManager::setInstance(CoreEventManager *manager)
{
    currentManager = manager;
}

} // namespace core

#pragma once

#include <deque>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "common/process_instance.h"
#include "common/scheduler.h"
#include "enum/enum.h"
#include "models/common.h"
#include "models/core.h"
#include "qel_export.h"

namespace core {

// Receives the events the core pushes and the crash of the link.
class CoreEventListener
{
public:
    virtual ~CoreEventListener() = default;
    virtual void onLog(const models::Log &log) = 0;
    virtual void onDelay(const models::Delay &delay) = 0;
    virtual void onRequest(const models::TrackerInfo &trackerInfo) = 0;
    virtual void onLoaded(const QString &providerName) = 0;
    virtual void onCrash(const QString &message) = 0;
};

// Fans pushed events out to the registered listeners: asynchronously, one
// event at a time, in the order sent, each to every listener in the order of
// registration. A burst is delivered in slices so the event loop stays
// responsive.
class QEL_EXPORT CoreEventManager final : public QObject, public common::ProcessInstance<CoreEventManager>
{
public:
    explicit CoreEventManager(QObject *parent = nullptr);
    ~CoreEventManager() override;
    Q_DISABLE_COPY_MOVE(CoreEventManager)

    // Queues one event for delivery.
    void sendEvent(models::CoreEvent event);

    // A listener registered twice is called twice. Not to be called from
    // inside a listener while an event is being delivered.
    void addListener(CoreEventListener *listener);
    void removeListener(CoreEventListener *listener);

    [[nodiscard]] std::size_t queuedCount() const { return _queue.size(); }

    // Nothing installed: the process ends naming the core event manager.
    [[nodiscard]] static CoreEventManager &fallbackInstance();

private:
    void _scheduleDrain();
    void _drain();
    void _dispatch(const models::CoreEvent &event);

    std::deque<models::CoreEvent> _queue;
    std::vector<CoreEventListener *> _listeners;
    bool _drainScheduled = false;
    common::Timer _continuation;
};

[[nodiscard]] inline CoreEventManager &coreEventManager()
{
    return CoreEventManager::instance();
}

} // namespace core

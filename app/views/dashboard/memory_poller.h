#pragma once

#include <functional>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "core/global_state.h"
#include "qel_export.h"

namespace app {

// What a memory poll reads: the application's resident size, whether the
// core's link is up, and the core's memory use.
struct MemoryPollerLinks
{
    std::function<qint64()> residentSize;
    std::function<bool()> isCoreLinked;
    std::function<QCoro::Task<qint64>()> coreMemory;
};

// The memory figure of the memory cards: polls the application's resident
// size plus, while the core's link is up, the core's memory use, stores
// the sum in the one number all cards share, and polls again 2 s later
// (one-shot timers through the scheduler). Destroying it stops the polling
// for good: the pending timer is cancelled, and a poll still waiting for
// the core when it goes arms no timer.
class QEL_EXPORT MemoryPoller
{
public:
    static constexpr common::Duration interval = std::chrono::seconds(2);

    explicit MemoryPoller(MemoryPollerLinks links = defaultLinks());
    ~MemoryPoller();
    MemoryPoller(const MemoryPoller &) = delete;
    MemoryPoller &operator=(const MemoryPoller &) = delete;

    // Polls on the next turn of the event loop (after the card's first frame).
    void start();

    // The figure every card shows, in bytes; 0 before the first poll.
    [[nodiscard]] static core::ObservableValue<qint64> &shared();
    // The resident size of this process, from /proc/self/statm; 0 when unreadable.
    [[nodiscard]] static qint64 residentSetSize();
    // The application's own size and the process-wide core controller.
    [[nodiscard]] static MemoryPollerLinks defaultLinks();

private:
    void _schedule(common::Duration delay);
    static QCoro::Task<void> _poll(MemoryPoller *self, std::shared_ptr<bool> alive);

    MemoryPollerLinks _links;
    common::Timer _timer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The memory card: the shared figure as amount and unit, polled while the
// card exists; a tap asks the core to collect its garbage.
class MemoryInfoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(MemoryInfoModel)
    Q_PROPERTY(QString amount READ amount NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)

public:
    explicit MemoryInfoModel(QObject *parent = nullptr);
    ~MemoryInfoModel() override;

    [[nodiscard]] QString amount() const;
    [[nodiscard]] QString unit() const;

    Q_INVOKABLE void requestGc();

Q_SIGNALS:
    void changed();

private:
    MemoryPoller _poller;
    int _listener = 0;
};

} // namespace app

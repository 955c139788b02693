/*
 * Measures the memory of this process plus the linked core's and publishes the sum in one shared
 * value. A poll sets the next timer only when it has finished, so a slow answer from the core
 * delays the next round. Each model runs its own poller but shows the shared value, listening to
 * it for changes. A flag shared with timers and coroutines tells them when their poller is gone.
 */
#include "memory_poller.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <unistd.h>

#include "common/extensions.h"
#include "common/future_ext.h"
#include "controller_facade.h"
#include "core/core_controller.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Outlives the single pollers, so a new model starts with the last measured amount instead of 0.
core::ObservableValue<qint64> sharedMemory{0};

} // namespace

MemoryPoller::MemoryPoller(MemoryPollerLinks links) : _links(std::move(links)) { }

MemoryPoller::~MemoryPoller()
{
    *_alive = false;
    if (_timer) {
        _timer->cancel();
    }
}

core::ObservableValue<qint64> &MemoryPoller::shared()
{
    return sharedMemory;
}

qint64 MemoryPoller::residentSetSize()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The second field is the resident size in pages: 5000 pages of 4096 bytes make 20480000
    // bytes. An unreadable or short file counts as 0.
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2) {
        return 0;
    }
    return fields.at(1).toLongLong() * static_cast<qint64>(sysconf(_SC_PAGESIZE));
}

MemoryPollerLinks MemoryPoller::defaultLinks()
{
    return MemoryPollerLinks{
        .residentSize = &MemoryPoller::residentSetSize,
        .isCoreLinked = [] { return core::coreController().isCompleted(); },
        .coreMemory = [] { return core::coreController().getMemory(); },
    };
}

void MemoryPoller::start()
{
    _schedule(common::Duration(0));
}

void MemoryPoller::_schedule(common::Duration delay)
{
    // Keeps to one pending timer, even when start is called again.
    if (_timer) {
        _timer->cancel();
    }
    // The callback holds its own reference to the flag, so the flag can still be read after the
    // poller's destruction.
    _timer = common::scheduler().singleShot(delay, [this, alive = _alive] {
        if (*alive) {
            common::detach(_poll(this, alive));
        }
    });
}

// Static, with the flag as its own parameter, because the poller may be destroyed while this waits
// for the core.
QCoro::Task<void> MemoryPoller::_poll(MemoryPoller *self, std::shared_ptr<bool> alive)
{
    qint64 total = self->_links.residentSize ? self->_links.residentSize() : 0;
    try {
        if (self->_links.isCoreLinked && self->_links.isCoreLinked() && self->_links.coreMemory) {
            auto memory = self->_links.coreMemory();
            total += co_await std::move(memory);
        }
    } catch (const std::exception &) {
        // The core's share is unknown this time; the own size still shows.
    }
    // Nothing may use `self` between the wait above and this check.
    if (!*alive) {
        co_return;
    }
    sharedMemory.setValue(total);
    self->_schedule(interval);
}

MemoryInfoModel::MemoryInfoModel(QObject *parent) : QObject(parent)
{
    // The listener captures this model, so the destructor must remove it from the longer-lived
    // shared value.
    _listener = MemoryPoller::shared().addListener([this](const qint64 &) { Q_EMIT changed(); });
    _poller.start();
}

MemoryInfoModel::~MemoryInfoModel()
{
    MemoryPoller::shared().removeListener(_listener);
}

QString MemoryInfoModel::amount() const
{
    // Number and unit come from the same conversion of the same value, so the two properties fit
    // together.
    return common::NumExt::traffic(static_cast<double>(MemoryPoller::shared().value())).value;
}

QString MemoryInfoModel::unit() const
{
    return common::NumExt::traffic(static_cast<double>(MemoryPoller::shared().value())).unit;
}

void MemoryInfoModel::requestGc()
{
    ControllerFacade().requestGc();
}

} // namespace app

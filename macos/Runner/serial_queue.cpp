#include "serial_queue.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace runner {

SerialQueue::SerialQueue(const QString &label) : _thread(new QThread), _worker(new QObject)
{
    _thread->setObjectName(label);
    _worker->moveToThread(_thread);
    _thread->start();
}

SerialQueue::~SerialQueue()
{
    if (isCurrent()) {
        // The last owner let go inside one of the queue's own jobs: the thread
        // ends when that job returns, and the main thread collects it.
        QThread *thread = _thread;
        QObject *worker = _worker;
        thread->quit();
        postToMainThread([thread, worker] {
            thread->wait();
            delete worker;
            delete thread;
        });
        return;
    }
    // The jobs posted so far run first: they may release what they hold.
    QMetaObject::invokeMethod(
        _worker, [thread = _thread] { thread->quit(); }, Qt::QueuedConnection);
    _thread->wait();
    delete _worker;
    delete _thread;
}

void SerialQueue::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(_worker, std::move(job), Qt::QueuedConnection);
}

void SerialQueue::after(common::Duration delay, std::function<void()> job)
{
    // The queue may be gone when the timer fires; the worker pointer says so.
    QPointer<QObject> worker(_worker);
    postToMainThread([delay, worker, job = std::move(job)]() mutable {
        common::scheduler().singleShot(delay, [worker, job = std::move(job)]() mutable {
            if (worker) {
                QMetaObject::invokeMethod(worker.data(), std::move(job), Qt::QueuedConnection);
            }
        });
    });
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == _thread;
}

void postToMainThread(std::function<void()> job)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace runner

/*
 * Runs a page's message queue: show appends, a timer limits how long the front message stays, and
 * _next removes it and starts the following one until none is left. Page models write through a
 * sink that may outlive the queue.
 */
#include "page_messages.h"

#include <QtCore/QPointer>

namespace pannel {

namespace {

class QueueSink final : public MessageSink
{
public:
    explicit QueueSink(PageMessages *queue) : _queue(queue) { }

    void showMessage(const QString &text, MessageTone tone) override
    {
        if (_queue) {
            _queue->show(text, tone);
        }
    }

private:
    QPointer<PageMessages> _queue;
};

} // namespace

PageMessages::PageMessages(QObject *parent) : QObject(parent) { }

PageMessages::~PageMessages()
{
    // The timer's callback uses this object, so it must not fire later.
    if (_timer) {
        _timer->cancel();
    }
}

void PageMessages::show(const QString &text, MessageTone tone)
{
    if (text.isEmpty()) {
        return;
    }
    _messages.push_back(Message{text, tone});
    // Only a message that finds the queue empty starts the display; a later one waits for _next.
    if (_messages.size() == 1) {
        _showFront();
    }
}

std::shared_ptr<MessageSink> PageMessages::sink()
{
    return std::make_shared<QueueSink>(this);
}

void PageMessages::_showFront()
{
    _timer = common::scheduler().singleShot(displayTime, [this] { _next(); });
    Q_EMIT currentChanged();
}

void PageMessages::_next()
{
    _timer.reset();
    _messages.pop_front();
    if (_messages.empty()) {
        Q_EMIT currentChanged();
        return;
    }
    _showFront();
}

} // namespace pannel

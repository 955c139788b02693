#pragma once

#include <deque>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "common/scheduler.h"
#include "pannel/page_seams.h"

namespace pannel {

// The message bar of one page: one message at a time, each shown for
// `displayTime` on the Scheduler while the later ones wait. The queue, and
// whatever waits in it, goes with the page; a sink handed out before drops
// what it is given afterwards.
// Not final: its QML registration derives from it.
class PageMessages : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageMessages)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY currentChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentChanged)
    Q_PROPERTY(bool currentIsError READ currentIsError NOTIFY currentChanged)

public:
    static constexpr common::Duration displayTime{4000};

    explicit PageMessages(QObject *parent = nullptr);
    ~PageMessages() override;

    // Queues the text; an empty text shows nothing.
    void show(const QString &text, MessageTone tone = MessageTone::normal);
    // The page models' way in: it holds this queue weakly.
    [[nodiscard]] std::shared_ptr<MessageSink> sink();

    [[nodiscard]] bool hasMessage() const { return !_messages.empty(); }
    [[nodiscard]] QString currentText() const { return hasMessage() ? _messages.front().text : QString(); }
    [[nodiscard]] bool currentIsError() const { return hasMessage() && _messages.front().tone == MessageTone::error; }
    [[nodiscard]] std::size_t waitingCount() const { return hasMessage() ? _messages.size() - 1 : 0; }

Q_SIGNALS:
    void currentChanged();

private:
    struct Message
    {
        QString text;
        MessageTone tone = MessageTone::normal;
    };

    void _showFront();
    void _next();

    // The front one is on display.
    std::deque<Message> _messages;
    common::Timer _timer;
};

} // namespace pannel

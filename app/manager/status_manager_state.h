#pragma once

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include "common/scheduler.h"
#include "models/selector.h"
#include "qel_export.h"

namespace core {
class GlobalState;
}

namespace manager {

// The transient status messages: one line of text shown for its duration
// (3 s), one message at a time, in the order raised. Every expected failure
// and short confirmation of the application ends here, through
// GlobalState::showNotifier once `install` has made this the sink.
//
// As a list model it holds the shown messages (at most one at a time); the
// view shows the last of them and calls `cancel` when the card is swiped
// away and `pressAction` for its button. Display times run on the Scheduler.
//
// The queue is bounded and coalesces: a text equal to one on display or
// already waiting (and without an action) is not queued again, and when
// `maxWaiting` messages wait the oldest waiting one gives way, so a burst
// of identical core errors shows once and no burst queues minutes of
// messages.
//
// Not final: its QML registration (so the linter knows the type of
// `Root.messages`) derives from it.
class QEL_EXPORT StatusManagerState : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusManagerState)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentChanged)
    Q_PROPERTY(QString currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString currentActionLabel READ currentActionLabel NOTIFY currentChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        ActionLabelRole,
        HasActionRole,
    };
    Q_ENUM(Role)

    static constexpr std::size_t maxWaiting = 10;

    explicit StatusManagerState(QObject *parent = nullptr);
    // Stops every pending timer without running it.
    ~StatusManagerState() override;

    // Makes this the sink of state.showNotifier until it is destroyed.
    void install(core::GlobalState &state);

    // Queues a message and shows it once the ones before it are gone. Logs
    // "message: " and the text. An empty text queues nothing.
    void message(const QString &text, std::optional<models::MessageAction> actionState = std::nullopt);
    // Drops the waiting messages of that id; removes it at once when shown.
    Q_INVOKABLE void cancel(const QString &id);
    // Cancels the message, then runs its action.
    Q_INVOKABLE void pressAction(const QString &id);

    [[nodiscard]] const std::vector<models::CommonMessage> &shownMessages() const { return _shown; }
    [[nodiscard]] std::size_t waitingCount() const { return _queue.size(); }
    [[nodiscard]] bool isShowing() const { return _isShowing; }

    [[nodiscard]] QString currentText() const;
    [[nodiscard]] QString currentId() const;
    [[nodiscard]] QString currentActionLabel() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void currentChanged();

private:
    void _processQueue();
    void _removeMessage(const QString &id);
    [[nodiscard]] bool _isKnownText(const QString &text) const;

    std::vector<models::CommonMessage> _shown;
    std::deque<models::CommonMessage> _queue;
    std::map<QString, common::Timer> _timers;
    bool _isShowing = false;
    core::GlobalState *_installedIn = nullptr;
};

} // namespace manager

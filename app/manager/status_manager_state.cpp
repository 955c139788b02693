/*
 * Shows status messages one at a time as rows of a list model. message() puts a text in _queue,
 * and _processQueue moves the front one into _shown and starts its timer, with _isShowing holding
 * back the others. Expiry, cancel and pressAction all end in _removeMessage, which frees the place
 * and pulls in the next message. _timers is keyed by message id and also tells whether a message
 * is on show.
 */
#include "status_manager_state.h"

#include <algorithm>
#include <chrono>

#include "common/common_print.h"
#include "core/global_state.h"

using namespace Qt::StringLiterals;

namespace manager {

StatusManagerState::StatusManagerState(QObject *parent) : QAbstractListModel(parent) { }

StatusManagerState::~StatusManagerState()
{
    // The sink captures this, so it has to be cleared here. The GlobalState passed to install must
    // therefore still exist at this point.
    if (_installedIn) {
        _installedIn->setNotifierSink({});
    }
    for (auto &[id, timer] : _timers) {
        timer->cancel();
    }
    _timers.clear();
    _queue.clear();
}

void StatusManagerState::install(core::GlobalState &state)
{
    _installedIn = &state;
    state.setNotifierSink([this](const QString &text) { message(text); });
}

void StatusManagerState::message(const QString &text, std::optional<models::MessageAction> actionState)
{
    if (text.isEmpty()) {
        return;
    }
    common::commonPrint().log(u"message: "_s + text);
    // A message with an action is something to act on: never folded away.
    if (!actionState && _isKnownText(text)) {
        return;
    }
    // A full queue gives up its oldest waiting message for the new one; the message on show isn't
    // affected.
    if (_queue.size() >= maxWaiting) {
        _queue.pop_front();
    }
    _queue.push_back(models::CommonMessage::create(text, std::move(actionState)));
    _processQueue();
}

// Looks at both shown and waiting messages. One with an action never counts as the same, so a
// plain message with equal text is still queued.
bool StatusManagerState::_isKnownText(const QString &text) const
{
    const auto same = [&text](const models::CommonMessage &message) {
        return !message.actionState() && message.text() == text;
    };
    return std::any_of(_shown.cbegin(), _shown.cend(), same) || std::any_of(_queue.cbegin(), _queue.cend(), same);
}

void StatusManagerState::_processQueue()
{
    if (_isShowing || _queue.empty()) {
        return;
    }
    _isShowing = true;
    models::CommonMessage next = std::move(_queue.front());
    _queue.pop_front();
    // The id and the duration are read before next is moved into _shown.
    const QString id = next.id();
    const auto duration = std::chrono::duration_cast<common::Duration>(next.duration());
    // The new row goes at the end, so its index is the size before the insertion: 0 when nothing
    // is shown. Views must be told through beginInsertRows before the container changes.
    const int row = static_cast<int>(_shown.size());
    beginInsertRows({}, row, row);
    _shown.push_back(std::move(next));
    endInsertRows();
    _timers[id] = common::scheduler().singleShot(duration, [this, id] { _removeMessage(id); });
    Q_EMIT currentChanged();
}

void StatusManagerState::_removeMessage(const QString &id)
{
    if (const auto timer = _timers.find(id); timer != _timers.end()) {
        timer->second->cancel();
        _timers.erase(timer);
    }
    // Going from the back keeps the indexes still to be visited valid after an erase.
    for (int row = static_cast<int>(_shown.size()) - 1; row >= 0; --row) {
        if (_shown[row].id() == id) {
            beginRemoveRows({}, row, row);
            _shown.erase(_shown.begin() + row);
            endRemoveRows();
        }
    }
    // _isShowing is still set while listeners hear of the removal, so a message they post now only
    // joins the queue; the _processQueue call below then takes the front one.
    Q_EMIT currentChanged();
    _isShowing = false;
    _processQueue();
}

// Handles waiting and shown messages alike: a waiting one disappears without a signal, a shown one
// makes way for the next, and an unknown id changes nothing.
void StatusManagerState::cancel(const QString &id)
{
    std::erase_if(_queue, [&id](const models::CommonMessage &message) { return message.id() == id; });
    if (_timers.contains(id)) {
        _removeMessage(id);
    }
}

void StatusManagerState::pressAction(const QString &id)
{
    // The action is copied out because cancel destroys the message that holds it. It runs last,
    // when the next waiting message is already on show.
    std::optional<models::MessageAction> action;
    for (const models::CommonMessage &message : _shown) {
        if (message.id() == id) {
            action = message.actionState();
        }
    }
    cancel(id);
    if (action && action->onPressed()) {
        action->onPressed()();
    }
}

QString StatusManagerState::currentText() const
{
    return _shown.empty() ? QString() : _shown.back().text();
}

QString StatusManagerState::currentId() const
{
    return _shown.empty() ? QString() : _shown.back().id();
}

QString StatusManagerState::currentActionLabel() const
{
    if (_shown.empty() || !_shown.back().actionState()) {
        return {};
    }
    return _shown.back().actionState()->label();
}

int StatusManagerState::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is itself a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(_shown.size());
}

QVariant StatusManagerState::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and foreign indexes before the row is used to access _shown.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const models::CommonMessage &message = _shown[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return message.id();
    case Qt::DisplayRole:
    case TextRole:
        return message.text();
    case ActionLabelRole:
        return message.actionState() ? message.actionState()->label() : QString();
    case HasActionRole:
        return message.actionState().has_value();
    default:
        return {};
    }
}

// Replaces the base class's names, so a QML delegate reads the text as "text"; Qt::DisplayRole has
// no name here.
QHash<int, QByteArray> StatusManagerState::roleNames() const
{
    return {
        {IdRole, "messageId"},
        {TextRole, "text"},
        {ActionLabelRole, "actionLabel"},
        {HasActionRole, "hasAction"},
    };
}

} // namespace manager

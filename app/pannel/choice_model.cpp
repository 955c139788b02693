/*
 * Presents a question's actions as a flat list model and runs the asking as a coroutine. askChoice
 * hands the model to the dialog service, suspends until the dialog handle reports it closed, then
 * reads the answer that choose stored in the meantime. askOnce wraps the same path and disposes of
 * the model afterwards. Both coroutines watch the model through a QPointer, because it can be
 * destroyed while they are suspended.
 */
#include "choice_model.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace pannel {

ChoiceModel::ChoiceModel(QString title, QString text, QStringList lines, QList<Action> actions, QObject *parent)
    : QAbstractListModel(parent),
      _title(std::move(title)),
      _text(std::move(text)),
      _lines(std::move(lines)),
      _actions(std::move(actions))
{ }

void ChoiceModel::choose(const QString &key)
{
    if (_answer) {
        return;
    }
    for (const Action &action : _actions) {
        if (action.key == key) {
            _answer = key;
            return;
        }
    }
}

int ChoiceModel::rowCount(const QModelIndex &parent) const
{
    // Only the root has rows; an action has no children.
    return parent.isValid() ? 0 : static_cast<int>(_actions.size());
}

QVariant ChoiceModel::data(const QModelIndex &index, int role) const
{
    // Refuses rows outside the list, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Action &action = _actions.at(index.row());
    switch (role) {
    case KeyRole:
        return action.key;
    case Qt::DisplayRole:
    case LabelRole:
        return action.label;
    case IsErrorRole:
        return action.isError;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceModel::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {IsErrorRole, "isError"}};
}

QCoro::Task<std::optional<QString>> askChoice(std::shared_ptr<DialogService> dialogs, ChoiceModel *model,
                                              QString dialogName)
{
    if (!dialogs || !model) {
        co_return std::nullopt;
    }
    const QPointer<ChoiceModel> guard(model);
    const std::shared_ptr<DialogHandle> handle = dialogs->showModal(dialogName, model);
    if (!handle) {
        co_return std::nullopt;
    }
    co_await handle->closed();
    co_return guard ? guard->answer() : std::nullopt;
}

QCoro::Task<std::optional<QString>> askOnce(std::shared_ptr<DialogService> dialogs, ChoiceModel *model,
                                            QString dialogName)
{
    const QPointer<ChoiceModel> held(model);
    auto question = askChoice(std::move(dialogs), model, std::move(dialogName));
    const std::optional<QString> answer = co_await std::move(question);
    // Reached also when no dialog was shown, so the model is disposed of then too; the answer is
    // already a copy.
    if (held) {
        held->deleteLater();
    }
    co_return answer;
}

} // namespace pannel

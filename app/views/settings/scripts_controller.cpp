/*
 * Shows the stored scripts as list rows and passes edits and selection on to the providers.
 * Changes are sent to the notifiers; the rows follow when the _scripts callback copies the new
 * list into _shown. rowCount and data read that copy, while _find searches the provider's current
 * list. The selection is kept in a provider under this object's own key, not in the rows.
 */
#include "scripts_controller.h"

#include <QtCore/QVariantMap>

#include "common/utils.h"
#include "l10n/l10n.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "settings_validator.h"

using namespace Qt::StringLiterals;

namespace app {

// Members are initialized in the order the class declares them: _selectionKey has to stay ahead of
// _selected, which is built from it.
ScriptsController::ScriptsController(QObject *parent)
    : QAbstractListModel(parent),
      _selectionKey(common::Utils::id()),
      _shown(providers::container().read(providers::scriptsProvider).toVector()),
      _scripts(providers::scriptsProvider, [this] { _scriptsChanged(); }),
      _selected(providers::selectedItemProvider(_selectionKey), [this] {
          Q_EMIT selectedIdChanged();
          // The previously selected row is not remembered, so all rows are told to read
          // SelectedRole again. With no rows the last index would be -1, hence the test.
          if (!_shown.empty()) {
              Q_EMIT dataChanged(index(0), index(static_cast<int>(_shown.size()) - 1), {SelectedRole});
          }
      })
{ }

ScriptsController::~ScriptsController() = default;

QString ScriptsController::scriptTemplate()
{
    return u"const main = (config) => {\n  return config;\n}"_s;
}

int ScriptsController::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_shown.size());
}

QVariant ScriptsController::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const models::Script &script = _shown.at(static_cast<std::size_t>(index.row()));
    switch (role) {
    case ScriptIdRole:
        return script.id();
    case Qt::DisplayRole:
    case LabelRole:
        return script.label();
    case SelectedRole:
        return script.id() == _selected.value();
    default:
        return {};
    }
}

QHash<int, QByteArray> ScriptsController::roleNames() const
{
    return {{ScriptIdRole, "scriptId"}, {LabelRole, "label"}, {SelectedRole, "selected"}};
}

void ScriptsController::_scriptsChanged()
{
    const std::vector<models::Script> &next = _scripts.value().items();
    // Compared before _shown is replaced, as the old size is gone afterwards.
    const bool countChanges = next.size() != _shown.size();
    // The copy may change only between the begin and end calls, so that views drop their old
    // indexes first.
    beginResetModel();
    _shown = next;
    endResetModel();
    if (countChanges) {
        Q_EMIT countChanged();
    }
}

const models::Script *ScriptsController::_find(const QString &id) const
{
    if (id.isEmpty()) {
        return nullptr;
    }
    for (const models::Script &script : _scripts.value()) {
        if (script.id() == id) {
            // The pointer leads into the provider's list; use it before the scripts change.
            return &script;
        }
    }
    return nullptr;
}

void ScriptsController::_setMessage(const QString &message)
{
    if (_message != message) {
        _message = message;
        Q_EMIT messageChanged();
    }
}

void ScriptsController::handleSelected(const QString &id)
{
    // Choosing the selected id again stores an empty string, which stands for no selection.
    providers::notifier(providers::selectedItemProvider(_selectionKey))
        ->setValue(_selected.value() == id ? QString() : id);
}

void ScriptsController::clearSelection()
{
    providers::notifier(providers::selectedItemProvider(_selectionKey))->setValue(QString());
}

QVariantMap ScriptsController::editorInputs(const QString &id) const
{
    const models::Script *script = _find(id);
    // An id that is not found gives an empty scriptId, so a later save creates a new script.
    return {{u"scriptId"_s, script ? script->id() : QString()},
            {u"title"_s, script ? script->label() : QString()},
            {u"content"_s, script ? script->content() : scriptTemplate()}};
}

bool ScriptsController::asksOnLeave(const QString &content, const QString &openedContent)
{
    return content != openedContent;
}

QString ScriptsController::nameError(const QString &name, const QString &scriptId) const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (name.isEmpty()) {
        return texts.emptyTip(texts.name());
    }
    const models::Script *script = _find(scriptId);
    // A script may keep its own label, which the lookup by name would otherwise report as taken:
    // "A" saved again as "A" passes, "A" renamed to an existing "B" does not.
    if ((!script || script->label() != name) && providers::notifier(providers::scriptsProvider)->isExits(name)) {
        return texts.existsTip(texts.name());
    }
    return {};
}

int ScriptsController::save(const QString &title, const QString &content, const QString &scriptId)
{
    // Tested before nameError, whose message for an empty name would end as Duplicate here.
    if (title.isEmpty()) {
        _setMessage(QString());
        return NeedsName;
    }
    if (const QString error = nameError(title, scriptId); !error.isEmpty()) {
        _setMessage(error);
        return Duplicate;
    }
    if (const QString error = scriptSyntaxError(content); !error.isEmpty()) {
        _setMessage(error);
        return SyntaxError;
    }
    const models::Script *script = _find(scriptId);
    // The stored script keeps its id; an id that is empty or no longer found leads to a new
    // script.
    const models::Script stored =
        script ? models::Script(script->id(), title, content) : models::Script::create(title, content);
    providers::notifier(providers::scriptsProvider)->setScript(stored);
    _setMessage(QString());
    return Saved;
}

void ScriptsController::deleteScript(const QString &id)
{
    providers::notifier(providers::scriptsProvider)->del(id);
    // The selection is cleared whichever script was deleted.
    clearSelection();
}

} // namespace app

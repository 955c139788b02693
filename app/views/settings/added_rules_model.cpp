/*
 * Edits the rule list held by the rules provider and keeps a selection of rule ids beside it.
 * Edits do not touch the rows directly: each builds a new list and hands it to the provider, whose
 * change comes back through _rulesChanged to update _shown and the reset state. The list read at
 * construction is kept as the origin that reset restores and canReset compares with. The selection
 * lives in a provider under the model's own key and is replaced as a whole set.
 */
#include "added_rules_model.h"

#include <algorithm>

#include "common/utils.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

// _shown is copied from _originRules and _selection is looked up by _selectionKey, so the class
// must declare each source before its user: members are initialised in declaration order, not in
// the order written here.
AddedRulesModel::AddedRulesModel(QObject *parent)
    : QAbstractListModel(parent),
      _selectionKey(common::Utils::id()),
      _originRules(providers::container().read(providers::rulesProvider)),
      _shown(_originRules.toVector()),
      _rules(providers::rulesProvider, [this] { _rulesChanged(); }),
      _selection(providers::selectedItemsProvider(_selectionKey), [this] {
          Q_EMIT selectionChanged();
          // The new selection is not compared with the old one, so all rows are announced. An
          // empty list has no last row to name and is skipped.
          if (!_shown.empty()) {
              Q_EMIT dataChanged(index(0), index(static_cast<int>(_shown.size()) - 1), {SelectedRole});
          }
      })
{
    // The starting value that _rulesChanged compares with, so canResetChanged goes out only when
    // the answer flips.
    _canReset = canReset();
}

AddedRulesModel::~AddedRulesModel() = default;

int AddedRulesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_shown.size());
}

QVariant AddedRulesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const models::Rule &rule = _shown.at(static_cast<std::size_t>(index.row()));
    switch (role) {
    case RuleIdRole:
        return rule.id();
    case Qt::DisplayRole:
    case ValueRole:
        return rule.value();
    case SelectedRole:
        return _selection.value().contains(rule.id());
    default:
        return {};
    }
}

QHash<int, QByteArray> AddedRulesModel::roleNames() const
{
    return {{RuleIdRole, "ruleId"}, {ValueRole, "value"}, {SelectedRole, "selected"}};
}

// Order counts as well as content: moving a rule makes this true, and moving it back makes it
// false again.
bool AddedRulesModel::canReset() const
{
    return _rules.value().items() != _originRules.items();
}

void AddedRulesModel::_rulesChanged()
{
    const std::vector<models::Rule> &next = _rules.value().items();
    // True for the same ids in the same order. The size test comes first, which keeps std::equal
    // from reading past the end of _shown.
    const bool sameIds = next.size() == _shown.size()
                         && std::equal(next.begin(), next.end(), _shown.begin(),
                                       [](const models::Rule &a, const models::Rule &b) { return a.id() == b.id(); });
    if (sameIds) {
        for (std::size_t i = 0; i < next.size(); ++i) {
            // Only rows whose rule differs are announced, so an edited value leaves the other
            // rows, and the view's place in the list, alone.
            if (!(next.at(i) == _shown.at(i))) {
                _shown.at(i) = next.at(i);
                const QModelIndex changed = index(static_cast<int>(i));
                Q_EMIT dataChanged(changed, changed, {ValueRole, Qt::DisplayRole});
            }
        }
    } else {
        // Taken before _shown is replaced, when both sizes are still known. A move resets the rows
        // but keeps the count, so countChanged stays silent.
        const bool countChanges = next.size() != _shown.size();
        beginResetModel();
        _shown = next;
        endResetModel();
        if (countChanges) {
            Q_EMIT countChanged();
        }
    }
    if (const bool canReset_ = canReset(); canReset_ != _canReset) {
        _canReset = canReset_;
        Q_EMIT canResetChanged();
    }
}

void AddedRulesModel::_store(std::vector<models::Rule> rules)
{
    providers::notifier(providers::rulesProvider)->setValue(models::ImmutableList<models::Rule>(std::move(rules)));
}

// Works on a copy of the ids and stores a new set: with a and b selected, toggling b leaves a, and
// toggling c gives a, b and c.
void AddedRulesModel::toggleSelected(const QString &id)
{
    const models::ImmutableSet<QString> &selection = _selection.value();
    std::vector<QString> next = selection.values();
    if (selection.contains(id)) {
        next.erase(std::remove(next.begin(), next.end(), id), next.end());
    } else {
        next.push_back(id);
    }
    providers::notifier(providers::selectedItemsProvider(_selectionKey))->setValue(models::ImmutableSet<QString>(next));
}

void AddedRulesModel::selectAll()
{
    std::vector<QString> all;
    for (const models::Rule &rule : _shown) {
        all.push_back(rule.id());
    }
    const models::ImmutableSet<QString> &selection = _selection.value();
    // With every shown rule selected the call clears the selection, otherwise it selects all of
    // them. For an empty list all_of is true, and the empty set is stored.
    const bool everything =
        std::all_of(all.begin(), all.end(), [&](const QString &id) { return selection.contains(id); });
    providers::notifier(providers::selectedItemsProvider(_selectionKey))
        ->setValue(everything ? models::ImmutableSet<QString>() : models::ImmutableSet<QString>(all));
}

void AddedRulesModel::clearSelection()
{
    providers::notifier(providers::selectedItemsProvider(_selectionKey))->setValue(models::ImmutableSet<QString>());
}

void AddedRulesModel::deleteSelected()
{
    const models::ImmutableSet<QString> selection = _selection.value();
    std::vector<models::Rule> kept;
    for (const models::Rule &rule : _rules.value()) {
        if (!selection.contains(rule.id())) {
            kept.push_back(rule);
        }
    }
    _store(std::move(kept));
    // The deleted ids would otherwise stay in the selection.
    clearSelection();
}

// The target is a gap between rows, counted before the rule is taken out, so it may equal the size
// to mean the end. In a, b, c, d a move from 0 to 3 lowers the target to 2, as the erase shifts
// later rows up, and gives b, c, a, d. A move from 3 to 1 needs no shift and gives a, d, b, c.
void AddedRulesModel::move(int from, int to)
{
    std::vector<models::Rule> rules = _rules.value().toVector();
    const int size = static_cast<int>(rules.size());
    if (from < 0 || from >= size || to < 0 || to > size) {
        return;
    }
    if (from < to) {
        --to;
    }
    // Both gaps beside a rule mean no move: from 1, the targets 1 and 2 both end here and nothing
    // is stored.
    if (from == to) {
        return;
    }
    models::Rule moved = rules.at(static_cast<std::size_t>(from));
    rules.erase(rules.begin() + from);
    rules.insert(rules.begin() + to, std::move(moved));
    _store(std::move(rules));
}

// Restores the rules as they were when this model was built, not an empty list; the selection is
// left as it is.
void AddedRulesModel::reset()
{
    _store(_originRules.toVector());
}

// When the result keeps the ids and their order, it comes back to _rulesChanged as a change of
// single rows rather than a reset.
void AddedRulesModel::updateWith(const QString &id, const QString &value)
{
    providers::notifier(providers::rulesProvider)
        ->setValue(models::RulesExt::updateWith(_rules.value(), models::Rule(id, value)));
}

} // namespace app

/*
 * Holds the rows behind an editable list or map and reports changes to views. Whole-list changes
 * run through _setAll, which swaps the rows inside a model reset and clears the selection;
 * deleteSelected, move, add and edit change _rows themselves. The selection is a set of row ids
 * replaced only in _setSelection, so it follows a row when its position changes. isChanged
 * compares the rows with _origin, the snapshot that _setAll keeps.
 */
#include "widgets/geometry/editor_model.h"

using namespace Qt::StringLiterals;

namespace widgets::geometry {

EditorModel::EditorModel(QObject *parent) : QAbstractListModel(parent) { }

int EditorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant EditorModel::data(const QModelIndex &index, int role) const
{
    // Past this check the row is in range, so _rows can be indexed directly.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row &row = _rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return _identity(row);
    case KeyRole:
        return row.key;
    case ValueRole:
        return row.value;
    case RowIdRole:
        return row.id;
    case SelectedRole:
        return _selection.contains(row.id);
    case FirstRole:
        return index.row() == 0;
    case LastRole:
        return index.row() == _rows.size() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> EditorModel::roleNames() const
{
    return {
        {KeyRole, "key"},       {ValueRole, "value"}, {RowIdRole, "rowId"}, {SelectedRole, "isSelected"},
        {FirstRole, "isFirst"}, {LastRole, "isLast"},
    };
}

void EditorModel::setKeyed(bool keyed)
{
    if (_keyed == keyed) {
        return;
    }
    _keyed = keyed;
    Q_EMIT keyedChanged();
}

QStringList EditorModel::values() const
{
    QStringList result;
    result.reserve(_rows.size());
    for (const Row &row : _rows) {
        result.append(row.value);
    }
    return result;
}

void EditorModel::setValues(const QStringList &values)
{
    Entries entries;
    entries.reserve(values.size());
    for (const QString &value : values) {
        entries.append({QString(), value});
    }
    // Only the first load sets _origin: after values {a} and then {b}, isChanged is true and reset
    // brings back a.
    _setAll(entries, !_hasOrigin);
}

QVariantList EditorModel::entries() const
{
    QVariantList result;
    result.reserve(_rows.size());
    for (const Row &row : _rows) {
        result.append(QVariant(QVariantList{row.key, row.value}));
    }
    return result;
}

void EditorModel::setEntries(const QVariantList &entries)
{
    Entries pairs;
    pairs.reserve(entries.size());
    for (const QVariant &entry : entries) {
        const QVariantList pair = entry.toList();
        // value() gives an empty variant past the end, so a pair that is too short yields empty
        // strings.
        pairs.append({pair.value(0).toString(), pair.value(1).toString()});
    }
    _setAll(pairs, !_hasOrigin);
}

bool EditorModel::isChanged() const
{
    // Ids take no part, so a row moved away and back counts as no change.
    return _current() != _origin;
}

void EditorModel::toggleSelected(int row)
{
    if (row < 0 || row >= _rows.size()) {
        return;
    }
    // Work on a copy: _setSelection compares it with _selection and would emit nothing if that
    // were edited in place.
    QSet<quint64> selection = _selection;
    const quint64 id = _rows[row].id;
    if (!selection.remove(id)) {
        selection.insert(id);
    }
    _setSelection(std::move(selection));
}

void EditorModel::selectAll()
{
    QSet<quint64> all;
    for (const Row &row : _rows) {
        all.insert(row.id);
    }
    // With two of three rows selected this selects all three, and the next call clears them.
    _setSelection(_selection.contains(all) ? QSet<quint64>() : all);
}

void EditorModel::clearSelection()
{
    _setSelection({});
}

void EditorModel::deleteSelected()
{
    if (_selection.isEmpty()) {
        return;
    }
    const int first = 0;
    const int last = int(_rows.size()) - 1;
    // Going from the end keeps lower indexes valid: with rows 1 and 3 selected, 3 goes first and 1
    // is still row 1.
    for (int row = int(_rows.size()) - 1; row >= 0; --row) {
        if (_selection.contains(_rows[row].id)) {
            beginRemoveRows({}, row, row);
            _rows.removeAt(row);
            endRemoveRows();
        }
    }
    _refreshEnds(first, last);
    _setSelection({});
    Q_EMIT entriesChanged();
}

void EditorModel::move(int from, int to)
{
    if (from < 0 || from >= _rows.size() || to < 0 || to > _rows.size()) {
        return;
    }
    // Taking the row out shifts the later ones up: from 1 to 3 ends at 2, and a `to` of from + 1
    // moves nothing.
    const int target = from < to ? to - 1 : to;
    if (target == from) {
        return;
    }
    const int last = int(_rows.size()) - 1;
    // Qt wants the destination counted before the row is taken out, while QList::move wants the
    // final index; hence the + 1 going down. Qt refuses a move onto the same place, which the
    // return above rules out.
    beginMoveRows({}, from, from, {}, from < target ? target + 1 : target);
    _rows.move(from, target);
    endMoveRows();
    _refreshEnds(0, last);
    Q_EMIT entriesChanged();
}

void EditorModel::add(const QString &key, const QString &value)
{
    const int row = int(_rows.size());
    beginInsertRows({}, row, row);
    _rows.append(Row{_nextId++, key, value});
    endInsertRows();
    // The former last row stops being last; in an empty model its index is -1 and is skipped.
    _refreshEnds(0, row - 1);
    Q_EMIT entriesChanged();
}

void EditorModel::edit(int row, const QString &key, const QString &value)
{
    if (row < 0 || row >= _rows.size()) {
        return;
    }
    // The id stays, so an edited row keeps its selection.
    _rows[row].key = key;
    _rows[row].value = value;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, KeyRole, ValueRole});
    Q_EMIT entriesChanged();
}

void EditorModel::reset()
{
    _setAll(_origin, false);
}

bool EditorModel::isUnique(const QString &text, int editingRow) const
{
    for (int row = 0; row < _rows.size(); ++row) {
        if (_identity(_rows[row]) == text) {
            return row == editingRow;
        }
    }
    return true;
}

void EditorModel::_setAll(const Entries &entries, bool asOrigin)
{
    beginResetModel();
    _rows.clear();
    _rows.reserve(entries.size());
    for (const auto &[key, value] : entries) {
        // _nextId never goes back, so new rows can't match old ids still in _selection, which is
        // cleared only after the reset.
        _rows.append(Row{_nextId++, key, value});
    }
    endResetModel();
    // Set before entriesChanged, because that signal also notifies isChanged.
    if (asOrigin) {
        _origin = entries;
        _hasOrigin = true;
    }
    _setSelection({});
    Q_EMIT entriesChanged();
}

EditorModel::Entries EditorModel::_current() const
{
    Entries entries;
    entries.reserve(_rows.size());
    for (const Row &row : _rows) {
        entries.append({row.key, row.value});
    }
    return entries;
}

// Takes the end rows from before a change and adds the present ones. Indexes that no longer exist
// are skipped, so callers may pass -1 or a row since removed.
void EditorModel::_refreshEnds(int firstBefore, int lastBefore)
{
    const int last = int(_rows.size()) - 1;
    for (int row : {firstBefore, lastBefore, 0, last}) {
        if (row >= 0 && row <= last) {
            const QModelIndex changed = index(row);
            Q_EMIT dataChanged(changed, changed, {FirstRole, LastRole});
        }
    }
}

void EditorModel::_setSelection(QSet<quint64> selection)
{
    if (selection == _selection) {
        return;
    }
    // Taken before the assignment, while the old ids are still known; ids of deleted rows match
    // nothing below.
    const QSet<quint64> touched = selection + _selection;
    _selection = std::move(selection);
    for (int row = 0; row < _rows.size(); ++row) {
        if (touched.contains(_rows[row].id)) {
            const QModelIndex changed = index(row);
            Q_EMIT dataChanged(changed, changed, {SelectedRole});
        }
    }
    Q_EMIT selectionChanged();
}

} // namespace widgets::geometry

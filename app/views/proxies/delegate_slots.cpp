/*
 * Shows a moving range of a long list through a pool of rows that are reused as entries come and
 * go. `assign` gives the wanted entries in view a row, first from rows whose entries left, then by
 * adding rows. `_entryOf` (row to entry) and `_slotOf` (entry to row) mirror each other and must
 * change together. `release` breaks the pairings at once, and the next `assign` settles the rows
 * it left stale.
 */
#include "delegate_slots.h"

#include <algorithm>

namespace app {

namespace {

// A slot's entry when it shows none, and when it still shows one made
// before the last `release` (hidden at the next assignment).
constexpr std::ptrdiff_t freeSlot = -1;
constexpr std::ptrdiff_t staleSlot = -2;

} // namespace

DelegateSlots::DelegateSlots(Source source, QObject *parent)
    : QAbstractListModel(parent), _source(std::move(source)) { }

DelegateSlots::~DelegateSlots() = default;

int DelegateSlots::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_entryOf.size());
}

QVariant DelegateSlots::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const std::ptrdiff_t entry = _entryOf[static_cast<std::size_t>(index.row())];
    switch (role) {
    case UsedRole:
        return entry >= 0;
    case EntryRole:
        // A stale slot's -2 is reported as -1, so delegates know one value for no entry.
        return static_cast<int>(std::max(entry, freeSlot));
    case MovingRole:
        return index.row() == _moving;
    default:
        return entry >= 0 ? _source.data(static_cast<std::size_t>(entry), role) : _source.empty(role);
    }
}

QHash<int, QByteArray> DelegateSlots::roleNames() const
{
    QHash<int, QByteArray> names = _source.roleNames();
    names.insert({{UsedRole, "used"}, {EntryRole, "entry"}, {MovingRole, "moving"}});
    return names;
}

int DelegateSlots::slotOf(std::size_t entry) const
{
    return entry < _slotOf.size() ? _slotOf[entry] : -1;
}

void DelegateSlots::assign(std::size_t first, std::size_t last, std::size_t entries)
{
    // A shorter list cuts the tail, so a slot may still hold an entry past the end; the size check
    // below guards that write.
    _slotOf.resize(entries, -1);
    // The slots whose entries left the view are free.
    std::vector<std::size_t> free;
    for (std::size_t slot = 0; slot < _entryOf.size(); ++slot) {
        const std::ptrdiff_t entry = _entryOf[slot];
        if (entry < 0 || static_cast<std::size_t>(entry) < first || static_cast<std::size_t>(entry) >= last) {
            if (entry >= 0 && static_cast<std::size_t>(entry) < _slotOf.size()) {
                _slotOf[static_cast<std::size_t>(entry)] = -1;
            }
            free.push_back(slot);
        }
    }
    // Taken from the back: the lowest free slots go first.
    std::reverse(free.begin(), free.end());
    std::vector<std::size_t> added;
    // With slots 0 to 3 showing entries 10 to 13, first 12 and last 17 keep slots 2 and 3, put 14
    // in slot 0 and 15 in slot 1, and add a row for 16.
    for (std::size_t entry = first; entry < last; ++entry) {
        if ((_source.wants && !_source.wants(entry)) || _slotOf[entry] >= 0) {
            continue;
        }
        if (free.empty()) {
            added.push_back(entry);
            continue;
        }
        const std::size_t slot = free.back();
        free.pop_back();
        _show(slot, entry);
    }
    for (const std::size_t slot : free) {
        // Stale slots left over are hidden here; those already free send no signal.
        if (_entryOf[slot] != freeSlot) {
            _entryOf[slot] = freeSlot;
            const QModelIndex at = index(static_cast<int>(slot));
            Q_EMIT dataChanged(at, at, {UsedRole, EntryRole});
        }
    }
    if (!added.empty()) {
        const auto start = static_cast<int>(_entryOf.size());
        // The last row is inclusive: three entries added to five rows are rows 5 to 7.
        beginInsertRows({}, start, start + static_cast<int>(added.size()) - 1);
        for (const std::size_t entry : added) {
            _slotOf[entry] = static_cast<int>(_entryOf.size());
            _entryOf.push_back(static_cast<std::ptrdiff_t>(entry));
        }
        endInsertRows();
    }
}

void DelegateSlots::_show(std::size_t slot, std::size_t entry)
{
    // Moving first, so the delegate takes the new data as a new entry's.
    const QModelIndex at = index(static_cast<int>(slot));
    _moving = static_cast<std::ptrdiff_t>(slot);
    Q_EMIT dataChanged(at, at, {MovingRole});
    _entryOf[slot] = static_cast<std::ptrdiff_t>(entry);
    _slotOf[entry] = static_cast<int>(slot);
    Q_EMIT dataChanged(at, at);
    _moving = -1;
    Q_EMIT dataChanged(at, at, {MovingRole});
}

// Sends no signal, so delegates are not told until the next `assign`. Without the reset, an entry
// number that now means something else would count as already shown.
void DelegateSlots::release()
{
    _slotOf.assign(_slotOf.size(), -1);
    for (std::ptrdiff_t &entry : _entryOf) {
        entry = entry == freeSlot ? freeSlot : staleSlot;
    }
}

void DelegateSlots::entryChanged(std::size_t entry, const QList<int> &roles)
{
    if (const int slot = slotOf(entry); slot >= 0) {
        const QModelIndex at = index(slot);
        Q_EMIT dataChanged(at, at, roles);
    }
}

void DelegateSlots::allChanged(const QList<int> &roles)
{
    // With no rows `index(0)` is invalid and there is nothing to report.
    if (!_entryOf.empty()) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(_entryOf.size()) - 1), roles);
    }
}

} // namespace app

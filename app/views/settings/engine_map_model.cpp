/*
 * Shows one text-to-text map of the stored engine patch as list rows and sends edits back to the
 * patch. Writes never touch the rows directly: add, edit, remove and setEntries build a full list
 * of entries, and _store puts it into the patch. The rows change when the watched patch calls
 * _follow, which compares the stored entries with _shown and signals just the differing range.
 * Switching the field is the exception, as it reloads the rows with a model reset. Refused writes
 * end in _refuse before anything is stored.
 */
#include "engine_map_model.h"

#include <algorithm>
#include <optional>

#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "setting_values.h"

using namespace Qt::StringLiterals;

namespace app {

// Delegates so that QML, which creates elements without arguments, starts on the hosts; setField
// can switch the map afterwards.
EngineMapModel::EngineMapModel(QObject *parent) : EngineMapModel(Field::Hosts, parent) { }

EngineMapModel::EngineMapModel(Field field, QObject *parent)
    : QAbstractListModel(parent), _field(field), _patch(providers::patchClashConfigProvider, [this] { _follow(); })
{
    // Filled in the body because _stored reads _patch, which is declared after _shown and so is
    // not yet constructed when _shown is initialised.
    _shown = _stored().entries();
}

EngineMapModel::~EngineMapModel() = default;

int EngineMapModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant EngineMapModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and foreign indexes, so the row used below always lies within
    // _shown.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const auto &[key, value] = _shown.at(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case KeyRole:
        return key;
    case ValueRole:
        return value;
    default:
        return {};
    }
}

QHash<int, QByteArray> EngineMapModel::roleNames() const
{
    return {{KeyRole, "key"}, {ValueRole, "value"}};
}

void EngineMapModel::setField(Field field)
{
    if (field == _field) {
        return;
    }
    // Taken before the rows are replaced, so that countChanged goes out only when the two maps
    // differ in size.
    const int before = count();
    // _field and _shown must change together inside the reset, since views may hold rows of the
    // old map until it ends.
    beginResetModel();
    _field = field;
    _shown = _stored().entries();
    endResetModel();
    Q_EMIT fieldChanged();
    if (count() != before) {
        Q_EMIT countChanged();
    }
    Q_EMIT entriesChanged();
}

QVariantList EngineMapModel::entries() const
{
    QVariantList pairs;
    pairs.reserve(count());
    for (const auto &[key, value] : _shown) {
        // The explicit QVariant keeps each pair nested; appending the bare list would pick the
        // overload that joins its two items to the outer list.
        pairs.append(QVariant(QVariantList{key, value}));
    }
    return pairs;
}

bool EngineMapModel::add(const QString &key, const QString &value)
{
    if (_rowOf(key) >= 0) {
        _refuse(u"the key \""_s + key + u"\" is there already"_s);
        return false;
    }
    Entries entries = _shown;
    entries.emplace_back(key, value);
    _store(std::move(entries));
    return true;
}

bool EngineMapModel::edit(int row, const QString &key, const QString &value)
{
    // The row comes from the caller, so it is checked before it is used as a position; an empty
    // list refuses every row.
    if (row < 0 || row >= count()) {
        _refuse(u"no row "_s + QString::number(row));
        return false;
    }
    // Finding the key in the edited row itself is fine, which lets a value change while its key
    // stays. Only a match in another row is refused.
    if (const int other = _rowOf(key); other >= 0 && other != row) {
        _refuse(u"the key \""_s + key + u"\" is there already"_s);
        return false;
    }
    Entries entries = _shown;
    entries.at(static_cast<std::size_t>(row)) = {key, value};
    _store(std::move(entries));
    return true;
}

bool EngineMapModel::remove(int row)
{
    if (row < 0 || row >= count()) {
        _refuse(u"no row "_s + QString::number(row));
        return false;
    }
    Entries entries = _shown;
    entries.erase(entries.begin() + row);
    _store(std::move(entries));
    return true;
}

bool EngineMapModel::setEntries(const QVariantList &pairs)
{
    Entries entries;
    entries.reserve(static_cast<std::size_t>(pairs.size()));
    for (const QVariant &pair : pairs) {
        const QVariantList items = pair.toList();
        // The types are checked first because toString would quietly turn a number such as 80 into
        // the text "80". One bad pair drops the whole call, as _store runs only after the loop.
        if (items.size() != 2 || items.at(0).typeId() != QMetaType::QString
            || items.at(1).typeId() != QMetaType::QString) {
            _refuse(u"an entry is no pair of texts"_s);
            return false;
        }
        entries.emplace_back(items.at(0).toString(), items.at(1).toString());
    }
    _store(std::move(entries));
    return true;
}

const models::ImmutableMap<QString, QString> &EngineMapModel::_stored() const
{
    const models::ClashConfig &patch = _patch.value();
    return _field == Field::Hosts ? patch.hosts() : patch.dns().nameserverPolicy();
}

int EngineMapModel::_rowOf(const QString &key) const
{
    // A linear search with exact, case-sensitive comparison; -1 means that no row has the key.
    const auto found =
        std::find_if(_shown.begin(), _shown.end(), [&key](const auto &entry) { return entry.first == key; });
    return found == _shown.end() ? -1 : static_cast<int>(found - _shown.begin());
}

void EngineMapModel::_store(Entries entries)
{
    const models::ImmutableMap<QString, QString> map(std::move(entries));
    // Copied so the callback needs no access to this object. The map is only borrowed by
    // reference, so the callback must run before this method returns.
    const Field field = _field;
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([&map, field](const models::ClashConfig &config) {
            return std::optional<models::ClashConfig>(field == Field::Hosts
                                                          ? config.copyWith({.hosts = map})
                                                          : config.copyWithDns({.nameserverPolicy = map}));
        });
}

void EngineMapModel::_refuse(const QString &what) const
{
    refuseSetting(_field == Field::Hosts ? u"hosts"_s : u"nameserver policy"_s, what);
}

void EngineMapModel::_follow()
{
    const Entries &next = _stored().entries();
    const std::size_t before = _shown.size();
    std::size_t head = 0;
    while (head < before && head < next.size() && _shown.at(head) == next.at(head)) {
        ++head;
    }
    // Counts equal rows from the end, bounded by what the head left over, so that no row is
    // counted twice. Going from a, a to a gives head 1 and tail 0, and row 1 is removed.
    std::size_t tail = 0;
    while (tail < before - head && tail < next.size() - head
           && _shown.at(before - 1 - tail) == next.at(next.size() - 1 - tail)) {
        ++tail;
    }
    // The patch also changes for other settings; equal rows then end here without a signal.
    if (head == before && head == next.size()) {
        return;
    }
    // The rows in between: the first ones change in place, the rest go or come.
    const std::size_t gone = before - head - tail;
    // For example, a, b, c, d becoming a, x, d gives head 1, tail 1, gone 2 and come 1: row 1 is
    // overwritten with x and row 2 is removed.
    const std::size_t come = next.size() - head - tail;
    const std::size_t changed = std::min(gone, come);
    const int first = static_cast<int>(head);
    for (std::size_t i = head; i < head + changed; ++i) {
        _shown.at(i) = next.at(i);
    }
    if (changed > 0) {
        Q_EMIT dataChanged(index(first), index(first + static_cast<int>(changed) - 1));
    }
    const int rest = first + static_cast<int>(changed);
    if (gone > changed) {
        // The model's last row is inclusive, hence the minus one, while the erase below takes an
        // exclusive end.
        beginRemoveRows({}, rest, rest + static_cast<int>(gone - changed) - 1);
        _shown.erase(_shown.begin() + rest, _shown.begin() + rest + static_cast<std::ptrdiff_t>(gone - changed));
        endRemoveRows();
    } else if (come > changed) {
        beginInsertRows({}, rest, rest + static_cast<int>(come - changed) - 1);
        // The same offset fits both lists, because up to rest they now hold equal entries.
        _shown.insert(_shown.begin() + rest, next.begin() + rest,
                      next.begin() + rest + static_cast<std::ptrdiff_t>(come - changed));
        endInsertRows();
    }
    if (_shown.size() != before) {
        Q_EMIT countChanged();
    }
    Q_EMIT entriesChanged();
}

} // namespace app

/*
 * Serves rows of plain values to Qt views, each value found by the position of its role in the
 * role list. Lookup by model index and lookup by role name both come down to that column, and
 * setRows is the one place where the rows change and the views are told.
 */
#include "dedicated_list_model.h"

#include <algorithm>

#include "pannel/dedicated/dedicated_card.h"

namespace pannel::dedicated {

DedicatedListModel::DedicatedListModel(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent), _roles(std::move(roles))
{ }

int DedicatedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant DedicatedListModel::data(const QModelIndex &index, int role) const
{
    // Qt::UserRole + 2 is column 2; the built-in roles below Qt::UserRole give a negative column
    // and so an invalid value.
    const int column = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || column < 0
        || column >= _roles.size()) {
        return {};
    }
    return _rows.at(index.row()).value(column);
}

QHash<int, QByteArray> DedicatedListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < _roles.size(); ++i) {
        names.insert(Qt::UserRole + i, _roles.at(i));
    }
    return names;
}

QVariant DedicatedListModel::value(int row, const QByteArray &role) const
{
    const qsizetype column = _roles.indexOf(role);
    if (row < 0 || row >= _rows.size() || column < 0) {
        return {};
    }
    return _rows.at(row).value(column);
}

void DedicatedListModel::setRows(QList<Row> rows)
{
    const qsizetype before = _rows.size();
    // With 3 rows held and 5 given, kept is 3: rows 0 to 2 are compared, 3 and 4 inserted. With 2
    // given, row 2 is removed first.
    const int kept = int(std::min(_rows.size(), rows.size()));
    if (rows.size() < _rows.size()) {
        beginRemoveRows({}, kept, int(_rows.size()) - 1);
        _rows.resize(kept);
        endRemoveRows();
    }
    for (int i = 0; i < kept; ++i) {
        if (_rows.at(i) != rows.at(i)) {
            _rows[i] = rows.at(i);
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
    if (rows.size() > _rows.size()) {
        beginInsertRows({}, kept, int(rows.size()) - 1);
        for (qsizetype i = kept; i < rows.size(); ++i) {
            _rows.append(rows.at(i));
        }
        endInsertRows();
    }
    // Sent last, when the rows are final, as a listener may read the count or columns at once.
    if (_rows.size() != before) {
        Q_EMIT countChanged();
    }
}

int DedicatedPeriodListModel::columns() const
{
    return periodPickerColumns(rowCount());
}

} // namespace pannel::dedicated

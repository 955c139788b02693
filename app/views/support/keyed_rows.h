#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

// Replaces the rows of a list model with keyed rows (each with a `key`
// member and an equality) so that only what differs moves: rows whose keys
// left are removed, new keys inserted, rows whose content changed report a
// change of every role. When the kept keys are in another order the model
// resets. A range of the rows can be replaced alone (the rest is known to
// be the same). `Model` exposes these members to the helper through
// friendship.

namespace app::support_views {

template<typename Row>
class KeyedRows
{
public:
    [[nodiscard]] const QList<Row> &rows() const { return _rows; }
    [[nodiscard]] qsizetype size() const { return _rows.size(); }

    template<typename Model>
    void replace(Model *model, QList<Row> next)
    {
        replaceRange(model, 0, _rows.size(), std::move(next));
    }

    // The same for the `count` rows from `first` on: the rows around them
    // stay. Kept keys in another order reset the model when the range is
    // every row, else remove the range and insert `next`.
    template<typename Model>
    void replaceRange(Model *model, qsizetype first, qsizetype count, QList<Row> next)
    {
        if (_rows.isEmpty()) {
            if (!next.isEmpty()) {
                model->beginInsertRows({}, 0, int(next.size() - 1));
                _rows = std::move(next);
                model->endInsertRows();
            }
            return;
        }
        QHash<QString, qsizetype> nextAt;
        for (qsizetype i = 0; i < next.size(); ++i) {
            nextAt.insert(next.at(i).key, i);
        }
        QHash<QString, qsizetype> oldAt;
        QList<QString> keptOld;
        for (qsizetype i = first; i < first + count; ++i) {
            oldAt.insert(_rows.at(i).key, i);
            if (nextAt.contains(_rows.at(i).key)) {
                keptOld.append(_rows.at(i).key);
            }
        }
        QList<QString> keptNext;
        for (const Row &row : next) {
            if (oldAt.contains(row.key)) {
                keptNext.append(row.key);
            }
        }
        if (keptOld != keptNext || nextAt.size() != next.size()) {
            if (first == 0 && count == _rows.size()) {
                model->beginResetModel();
                _rows = std::move(next);
                model->endResetModel();
                return;
            }
            if (count > 0) {
                model->beginRemoveRows({}, int(first), int(first + count - 1));
                _rows.remove(first, count);
                model->endRemoveRows();
            }
            if (!next.isEmpty()) {
                model->beginInsertRows({}, int(first), int(first + next.size() - 1));
                for (qsizetype j = 0; j < next.size(); ++j) {
                    _rows.insert(first + j, next.at(j));
                }
                model->endInsertRows();
            }
            return;
        }
        qsizetype end = first + count;
        for (qsizetype i = end - 1; i >= first; --i) {
            if (!nextAt.contains(_rows.at(i).key)) {
                const qsizetype last = i;
                while (i > first && !nextAt.contains(_rows.at(i - 1).key)) {
                    --i;
                }
                model->beginRemoveRows({}, int(i), int(last));
                _rows.remove(i, last - i + 1);
                model->endRemoveRows();
                end -= last - i + 1;
            }
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            const qsizetype at = first + i;
            if (at < end && _rows.at(at).key == next.at(i).key) {
                if (!(_rows.at(at) == next.at(i))) {
                    _rows[at] = next.at(i);
                    const QModelIndex index = model->index(int(at));
                    Q_EMIT model->dataChanged(index, index);
                }
                continue;
            }
            qsizetype last = i;
            while (last + 1 < next.size() && !oldAt.contains(next.at(last + 1).key)) {
                ++last;
            }
            model->beginInsertRows({}, int(at), int(first + last));
            for (qsizetype j = i; j <= last; ++j) {
                _rows.insert(first + j, next.at(j));
            }
            model->endInsertRows();
            end += last - i + 1;
            i = last;
        }
    }

private:
    QList<Row> _rows;
};

} // namespace app::support_views

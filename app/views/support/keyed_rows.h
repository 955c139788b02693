#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

// Replaces the rows of a list model with keyed rows (each with a `key`
// member and an equality) so that only what differs moves: rows whose keys
// left are removed, new keys inserted, rows whose content changed report a
// change of every role. When the kept keys are in another order the model
// resets. `Model` exposes these members to the helper through friendship.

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
        QHash<QString, qsizetype> nextAt;
        for (qsizetype i = 0; i < next.size(); ++i) {
            nextAt.insert(next.at(i).key, i);
        }
        QHash<QString, qsizetype> oldAt;
        QList<QString> keptOld;
        for (qsizetype i = 0; i < _rows.size(); ++i) {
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
            model->beginResetModel();
            _rows = std::move(next);
            model->endResetModel();
            return;
        }
        for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
            if (!nextAt.contains(_rows.at(i).key)) {
                qsizetype end = i;
                while (i > 0 && !nextAt.contains(_rows.at(i - 1).key)) {
                    --i;
                }
                model->beginRemoveRows({}, int(i), int(end));
                _rows.remove(i, end - i + 1);
                model->endRemoveRows();
            }
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (i < _rows.size() && _rows.at(i).key == next.at(i).key) {
                if (!(_rows.at(i) == next.at(i))) {
                    _rows[i] = next.at(i);
                    const QModelIndex at = model->index(int(i));
                    Q_EMIT model->dataChanged(at, at);
                }
                continue;
            }
            qsizetype end = i;
            while (end + 1 < next.size() && !oldAt.contains(next.at(end + 1).key)) {
                ++end;
            }
            model->beginInsertRows({}, int(i), int(end));
            for (qsizetype j = i; j <= end; ++j) {
                _rows.insert(j, next.at(j));
            }
            model->endInsertRows();
            i = end;
        }
    }

private:
    QList<Row> _rows;
};

} // namespace app::support_views

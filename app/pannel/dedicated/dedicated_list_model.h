#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QVariant>

namespace pannel::dedicated {

// A list model of rows of role values, fixed roles given at construction.
// Setting new rows inserts, removes and changes only the rows that differ
// (rows are matched by position: the dedicated lists are short and keep
// their order). Not final: the period list adds its layout.
class DedicatedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedListModel)

public:
    using Row = QList<QVariant>;

    explicit DedicatedListModel(QList<QByteArray> roles, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The value of a role (by name) in a row; an invalid value outside.
    [[nodiscard]] QVariant value(int row, const QByteArray &role) const;
    void setRows(QList<Row> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<QByteArray> _roles;
    QList<Row> _rows;
};

// The periods a picker shows, with the number of tiles in a row.
class DedicatedPeriodListModel final : public DedicatedListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedPeriodListModel)
    Q_PROPERTY(int columns READ columns NOTIFY countChanged)

public:
    using DedicatedListModel::DedicatedListModel;
    [[nodiscard]] int columns() const;
};

} // namespace pannel::dedicated

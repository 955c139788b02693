#pragma once

#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "models/clash_config.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// One map of texts of the stored engine patch, the hosts or the DNS
// nameserver policy, as a list in the map's order (roles `key` and
// `value`). The rows follow the stored map, changing only the rows that
// changed. Every write stores the map whole through the patch's update, so
// nothing else of the patch changes. A write the map cannot take (a key
// another row already has, a row that does not exist, an entry that is no
// pair of texts) is refused: nothing is stored and the user is told.
class QEL_EXPORT EngineMapModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(EngineMapModel)

    Q_PROPERTY(Field field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The rows as [key, value] pairs, the form the kit's map editor takes.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)

public:
    enum Field {
        Hosts,
        NameserverPolicy,
    };
    Q_ENUM(Field)

    enum Role {
        KeyRole = Qt::UserRole + 1,
        ValueRole,
    };
    Q_ENUM(Role)

    explicit EngineMapModel(QObject *parent = nullptr);
    explicit EngineMapModel(Field field, QObject *parent = nullptr);
    ~EngineMapModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] Field field() const { return _field; }
    void setField(Field field);
    [[nodiscard]] int count() const { return static_cast<int>(_shown.size()); }
    [[nodiscard]] QVariantList entries() const;

    // A new key goes last.
    Q_INVOKABLE bool add(const QString &key, const QString &value);
    // The row keeps its place; its key may change to one no other row has.
    Q_INVOKABLE bool edit(int row, const QString &key, const QString &value);
    Q_INVOKABLE bool remove(int row);
    // Replaces the map whole by the pairs, in their order, so keys left out
    // go (a key given twice keeps its first place and its last value).
    Q_INVOKABLE bool setEntries(const QVariantList &pairs);

Q_SIGNALS:
    void fieldChanged();
    void countChanged();
    void entriesChanged();

private:
    using Entries = std::vector<models::ImmutableMap<QString, QString>::Entry>;

    [[nodiscard]] const models::ImmutableMap<QString, QString> &_stored() const;
    [[nodiscard]] int _rowOf(const QString &key) const;
    void _store(Entries entries);
    void _refuse(const QString &what) const;
    // Brings the rows to the stored map: the rows before and after the part
    // that differs stay.
    void _follow();

    Field _field = Field::Hosts;
    Entries _shown;
    providers::PropertyValue<models::ClashConfig> _patch;
};

} // namespace app

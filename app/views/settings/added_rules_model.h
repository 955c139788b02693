#pragma once

#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "models/clash_config.h"
#include "models/immutable.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The global added rules as a list (roles `ruleId`, `value`, `selected`),
// with the page's multi-selection under a key made for this page, so every
// opening starts with nothing selected. Rules are reordered, deleted,
// added and edited here and stored as a new list; `canReset` holds while
// the list differs from how it was when the page opened.
class QEL_EXPORT AddedRulesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(AddedRulesModel)

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isSelecting READ isSelecting NOTIFY selectionChanged)
    Q_PROPERTY(bool canReset READ canReset NOTIFY canResetChanged)

public:
    enum Role {
        RuleIdRole = Qt::UserRole + 1,
        ValueRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit AddedRulesModel(QObject *parent = nullptr);
    ~AddedRulesModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] bool isSelecting() const { return !_selection.value().empty(); }
    [[nodiscard]] bool canReset() const;

    // Adds the id to the selection, or removes it when it is there.
    Q_INVOKABLE void toggleSelected(const QString &id);
    // Everything, or nothing when everything is already selected.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // Removes the selected rules (by id), then empties the selection.
    Q_INVOKABLE void deleteSelected();
    // Moves the rule at `from` to `to` as a list reports a drag: when
    // from < to, the rule lands at to - 1.
    Q_INVOKABLE void move(int from, int to);
    // The rules as the page found them.
    Q_INVOKABLE void reset();
    // Replaces the rule with the same id in place, or puts a new one first.
    Q_INVOKABLE void updateWith(const QString &id, const QString &value);

Q_SIGNALS:
    void countChanged();
    void selectionChanged();
    void canResetChanged();

private:
    void _store(std::vector<models::Rule> rules);
    void _rulesChanged();

    QString _selectionKey;
    models::ImmutableList<models::Rule> _originRules;
    std::vector<models::Rule> _shown;
    bool _canReset = false;
    providers::PropertyValue<models::ImmutableList<models::Rule>> _rules;
    providers::PropertyValue<models::ImmutableSet<QString>> _selection;
};

} // namespace app

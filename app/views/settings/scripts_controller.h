#pragma once

#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "models/common.h"
#include "models/immutable.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The override scripts as a list (roles `scriptId`, `label`, `selected`)
// with the page's single selection under a key made for this page, and the
// decisions of the script editor: what it opens with, whether leaving asks,
// and whether a save may store.
class QEL_EXPORT ScriptsController : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ScriptsController)

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedIdChanged)
    // The message of the last refused save.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    enum Role {
        ScriptIdRole = Qt::UserRole + 1,
        LabelRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    // How a save ended.
    enum SaveOutcome {
        Saved,
        // The title is empty: ask for a name, then save again with it.
        NeedsName,
        // Another script has the label; `message` says so.
        Duplicate,
        // The text does not parse; `message` gives the engine's words.
        SyntaxError,
    };
    Q_ENUM(SaveOutcome)

    explicit ScriptsController(QObject *parent = nullptr);
    ~ScriptsController() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QString selectedId() const { return _selected.value(); }
    [[nodiscard]] QString message() const { return _message; }

    // The text a new script starts with.
    [[nodiscard]] static QString scriptTemplate();

    // Selects the script, or clears the selection when it is the selected one.
    Q_INVOKABLE void handleSelected(const QString &id);
    Q_INVOKABLE void clearSelection();
    // What the editor opens with for the script (none: a new one):
    // {scriptId, title, content}.
    Q_INVOKABLE QVariantMap editorInputs(const QString &id) const;
    // Leaving the editor asks only when the text changed.
    Q_INVOKABLE static bool asksOnLeave(const QString &content, const QString &openedContent);
    // Stores the script (an edited one keeps its id and place, a new one
    // goes last) unless the title is empty, taken by another script or the
    // text does not parse.
    Q_INVOKABLE int save(const QString &title, const QString &content, const QString &scriptId);
    // The name dialog's check: empty, or taken by another script.
    Q_INVOKABLE QString nameError(const QString &name, const QString &scriptId) const;
    Q_INVOKABLE void deleteScript(const QString &id);

Q_SIGNALS:
    void countChanged();
    void selectedIdChanged();
    void messageChanged();

private:
    [[nodiscard]] const models::Script *_find(const QString &id) const;
    void _setMessage(const QString &message);
    void _scriptsChanged();

    QString _selectionKey;
    std::vector<models::Script> _shown;
    QString _message;
    providers::PropertyValue<models::ImmutableList<models::Script>> _scripts;
    providers::PropertyValue<QString> _selected;
};

} // namespace app

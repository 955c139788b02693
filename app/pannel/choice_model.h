#pragma once

#include <memory>
#include <optional>

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "pannel/payment_seams.h"
#include "qel_export.h"

namespace pannel {

// The generic question of the store pages: a title, a text, further lines
// and the actions to answer with. As a list model it holds the actions in
// their order (roles `key`, `label`, `isError`); the dialog calls `choose`
// with the key of the pressed action and closes itself. Escape or a tap
// outside leave it without an answer.
// Not final: its QML registration derives from it.
class QEL_EXPORT ChoiceModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceModel)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QStringList lines READ lines CONSTANT)

public:
    struct Action
    {
        QString key;
        QString label;
        // Drawn in the error colour (a destructive answer).
        bool isError = false;
    };

    enum Role {
        KeyRole = Qt::UserRole + 1,
        LabelRole,
        IsErrorRole,
    };
    Q_ENUM(Role)

    ChoiceModel(QString title, QString text, QStringList lines, QList<Action> actions, QObject *parent = nullptr);

    [[nodiscard]] QString title() const { return _title; }
    [[nodiscard]] QString text() const { return _text; }
    [[nodiscard]] QStringList lines() const { return _lines; }
    // The key chosen; none until an action was pressed.
    [[nodiscard]] std::optional<QString> answer() const { return _answer; }

    // The first answer counts; an unknown key is no answer.
    Q_INVOKABLE void choose(const QString &key);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QString _title;
    QString _text;
    QStringList _lines;
    QList<Action> _actions;
    std::optional<QString> _answer;
};

// The name the dialog service shows a ChoiceModel under.
inline const QString choiceDialog = QStringLiteral("ChoiceDialog");

// Shows the question (under the dialog name given) and ends with the chosen
// key once the dialog closed; none when it closed without an answer or the
// model went first.
[[nodiscard]] QEL_EXPORT QCoro::Task<std::optional<QString>>
askChoice(std::shared_ptr<DialogService> dialogs, ChoiceModel *model, QString dialogName = choiceDialog);

// askChoice for a question made only for this one asking: the model is
// deleted (later) once the dialog closed.
[[nodiscard]] QCoro::Task<std::optional<QString>> askOnce(std::shared_ptr<DialogService> dialogs, ChoiceModel *model,
                                                          QString dialogName = choiceDialog);

} // namespace pannel

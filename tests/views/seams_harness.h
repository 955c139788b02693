#pragma once

#include <functional>
#include <memory>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include "stack_harness.h"

namespace pannel {
class DialogHandle;
}

namespace views_testing {

// The page seams as a page model uses them (navigation, dialogs, messages),
// with probes of what they did, the application's routes and the root's
// dialog layer.
class SeamsHarness : public StackHarness
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SeamsHarness)
    // The page seams' probes: waits for pushed pages and dialogs that
    // ended, and the last choice (empty for none).
    Q_PROPERTY(int waitsEnded READ waitsEnded NOTIFY seamsChanged)
    Q_PROPERTY(int dialogsEnded READ dialogsEnded NOTIFY seamsChanged)
    Q_PROPERTY(QString lastChoice READ lastChoice NOTIFY seamsChanged)

public:
    // `context` is a page's PageContext.
    Q_INVOKABLE void push(QObject *context, const QString &routeName, const QVariantMap &arguments = {});
    // Counts `waitsEnded` up when the pushed page is gone.
    Q_INVOKABLE void pushAndWait(QObject *context, const QString &routeName);
    Q_INVOKABLE void pop(QObject *context);
    Q_INVOKABLE void popToFirst(QObject *context);
    Q_INVOKABLE bool canPop(QObject *context) const;
    Q_INVOKABLE QString topRouteName(QObject *context) const;
    // Asks a three-way question (keys "cancel", "cancelContinue" in the
    // error tone, "goPay"); `lastChoice` and `dialogsEnded` follow.
    Q_INVOKABLE void askChoice(QObject *context);
    // Opens a named dialog on a model of the harness; closeDialog closes it
    // through its handle and destroyDialogModel destroys its model.
    Q_INVOKABLE void openDialog(QObject *context, const QString &name);
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void destroyDialogModel();
    Q_INVOKABLE void showMessage(QObject *context, const QString &text, bool isError);
    // A status message of the application (the root's card at the top).
    Q_INVOKABLE void showStatusMessage(const QString &text);
    // A model's step after a wait: takes the page's seams now and, at
    // finishWait, gives their message bar the text (whether or not the page
    // is still shown, which `finishWait` answers).
    Q_INVOKABLE void showMessageAfterWait(QObject *context, const QString &text);
    Q_INVOKABLE bool finishWait();
    // A page of the tests' own under a route name (the application's routes
    // stay).
    Q_INVOKABLE void addPageRoute(const QString &name, const QUrl &url);
    // The application's route and dialog names.
    Q_INVOKABLE QStringList pageRouteNames() const;
    Q_INVOKABLE QStringList dialogRouteNames() const;
    // A dialog of the root's dialog layer by its object name
    // ("updateMessageDialog", "updateProgressDialog", ...); null when none.
    Q_INVOKABLE QObject *dialogNamed(const QString &name) const;

    [[nodiscard]] int waitsEnded() const { return _waitsEnded; }
    [[nodiscard]] int dialogsEnded() const { return _dialogsEnded; }
    [[nodiscard]] QString lastChoice() const { return _lastChoice; }

Q_SIGNALS:
    void seamsChanged();

protected:
    explicit SeamsHarness(bool dark, QObject *parent);

private:
    int _waitsEnded = 0;
    int _dialogsEnded = 0;
    QString _lastChoice;
    std::shared_ptr<pannel::DialogHandle> _dialog;
    QPointer<QObject> _dialogModel;
    std::function<bool()> _finishWait;
};

} // namespace views_testing

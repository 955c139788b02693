#pragma once

#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQuick/QQuickWindow>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "updater/update_dialogs.h"

namespace updater {
class UpdateProgressModel;
}

namespace app {

class RootView;

// The view side of the update flow, on the application root's one-dialog
// queue: its messages are the root's dialogs (shown by
// UpdateMessageDialog), and the download's progress dialog waits its turn
// on the same queue, then opens over the root's dialog layer. The dialogs
// open no link themselves: they only answer which button was chosen.
class UpdateDialogHost final : public updater::UpdateDialogs
{
public:
    // The chosen button's action key: the confirm action, then the second
    // action, else "cancel" when the message is cancelable; none when
    // dismissed or when there is no root.
    [[nodiscard]] QCoro::Task<std::optional<QString>> showMessage(updater::UpdateMessage message) override;
    // `updateProgressDialog` with its UpdateProgressModel. The handle's
    // closed() ends after the close, at once when nothing could be shown,
    // and when the root goes.
    [[nodiscard]] std::shared_ptr<pannel::DialogHandle> showModal(const QString &dialogName, QObject *model) override;
    // The root is installed and its dialog layer lies in a window.
    [[nodiscard]] bool isMounted() const override;
};

// One progress dialog from its request to its close; it deletes itself at
// the end. Escape and the backdrop do nothing; a close asked for while the
// dialog is shown comes after the next frame (at once while the window is
// not exposed), so its last state is drawn.
class UpdateProgressSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateProgressSession)

public:
    explicit UpdateProgressSession(updater::UpdateProgressModel *model);

    // Takes a place on the root's queue.
    void start();
    // Closes the dialog after its next frame, or leaves the queue while
    // still waiting.
    void close();
    [[nodiscard]] common::Completer<common::Unit> closed() const { return _closed; }

private Q_SLOTS:
    void _viewClosed();

private:
    void _begin();
    void _closeNow();
    void _finish();

    QPointer<updater::UpdateProgressModel> _model;
    QPointer<QObject> _view;
    QPointer<QQuickWindow> _window;
    QPointer<RootView> _root;
    quint64 _turn = 0;
    bool _closing = false;
    bool _finished = false;
    common::Completer<common::Unit> _closed;
};

} // namespace app

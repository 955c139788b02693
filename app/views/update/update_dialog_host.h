#pragma once

#include <memory>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "qel_export.h"
#include "quick_dialog_service.h"
#include "updater/update_dialogs.h"

namespace app {

// The view side of the update flow, on the application root's one-dialog
// queue: its messages are the root's dialogs (shown by
// UpdateMessageDialog), and the download's progress dialog is a dialog of
// the root's dialog layer that waits its turn on the same queue. The
// dialogs open no link themselves: they only answer which button was
// chosen.
class QEL_EXPORT UpdateDialogHost final : public QuickDialogService, public updater::UpdateDialogs
{
public:
    // The chosen button's action key: the confirm action, then the second
    // action, else "cancel" when the message is cancelable; none when
    // dismissed or when there is no root.
    [[nodiscard]] QCoro::Task<std::optional<QString>> showMessage(updater::UpdateMessage message) override;
    // `updateProgressDialog` with its UpdateProgressModel; Escape and the
    // backdrop do nothing, and the dialog closes after its next frame once
    // the model asks (at once while the window is not exposed). Any other
    // dialog is not shown. The handle's closed() ends after the close, at
    // once when nothing could be shown, and when the root goes.
    [[nodiscard]] std::shared_ptr<pannel::DialogHandle> showModal(const QString &dialogName, QObject *model) override;
    // The root is installed and its dialog layer lies in a window.
    [[nodiscard]] bool isMounted() const override;
};

} // namespace app

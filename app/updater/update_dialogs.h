#pragma once

#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/payment_seams.h"

namespace updater {

// A message of the update flow. Buttons are named by their text keys
// ("updateNow", "retry", ...); the view shows their translations.
struct UpdateMessage
{
    QString title;
    // The first line of the body; empty for none.
    QString heading;
    // Shown after the heading in the error colour; empty for none.
    QString warning;
    QString text;
    QString confirmAction;
    // The second button; none leaves the default "cancel" button, which is
    // shown only when the message is cancelable.
    std::optional<QString> secondAction;
    bool cancelable = false;
    // The backdrop and back close the message without an answer.
    bool dismissible = true;

    bool operator==(const UpdateMessage &) const = default;
};

// The view's side of the update flow: messages, the progress dialog (through
// showModal with `updateProgressDialog` and its UpdateProgressModel) and
// whether the view that shows them is still there.
class UpdateDialogs : public virtual pannel::DialogService
{
public:
    // The chosen button's action; none when closed without an answer.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> showMessage(UpdateMessage message) = 0;
    [[nodiscard]] virtual bool isMounted() const = 0;
};

inline const QString updateProgressDialog = QStringLiteral("UpdateProgressDialog");
inline const QString cancelAction = QStringLiteral("cancel");

} // namespace updater

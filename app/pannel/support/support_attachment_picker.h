#pragma once

#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/scoped_hook.h"
#include "pannel/support/support_pending.h"

// Files on their way into a support message: what was picked, the limits a
// picked file must pass, the pending attachment made of it, and images
// pasted from the clipboard.

namespace pannel::support {

struct PickedFile
{
    QString path;
    // Shown and sent.
    QString name;
    qint64 size = 0;
};

enum class AttachmentRejection {
    // The message has 5 attachments already.
    tooMany,
    // Larger than 50 MiB.
    tooLarge
};

// Why a file cannot join a draft of `draftCount` attachments; none when it can.
[[nodiscard]] std::optional<AttachmentRejection> checkAttachmentIntake(const PickedFile &file, int draftCount);

// A new pending attachment: a local id of "att-", the time in microseconds,
// a process-wide counter and a random number; the MIME type of the name.
[[nodiscard]] PendingAttachmentPtr toPending(const PickedFile &file);

// The PNG bytes the clipboard holds; empty when it holds no image.
using ClipboardImageSource = std::function<QByteArray()>;

// Replaces the clipboard read of the process (the application's clipboard)
// for its own lifetime.
class ScopedClipboardImageSource : common::ScopedHook<ClipboardImageSource>
{
public:
    explicit ScopedClipboardImageSource(ClipboardImageSource source);
};

// The clipboard's image written to "paste-" + milliseconds + ".png" in the
// "paste" directory of the support cache; none when there is no image or it
// cannot be written.
[[nodiscard]] QCoro::Task<std::optional<PickedFile>> readClipboardImage();

// The per-user private directory of the support files ("support" inside the
// application's cache directory on disk, not the memory-backed runtime
// directory); empty when it cannot be made.
[[nodiscard]] QString supportCacheDir();

} // namespace pannel::support

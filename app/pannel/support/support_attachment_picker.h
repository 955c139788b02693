#pragma once

#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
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
    // A picture pasted from the clipboard: its file was made for the draft
    // and goes with it.
    bool isPasted = false;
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

// What a paste gives: the picture written to disk, or why the clipboard's
// picture cannot join the draft (then nothing was written); neither when the
// clipboard holds no picture or it cannot be written.
struct ClipboardPaste
{
    std::optional<PickedFile> file;
    std::optional<AttachmentRejection> rejection;
};

// The clipboard's image, when it can join a draft of `draftCount`
// attachments, written to "paste-" + milliseconds + ".png" (a free name:
// "-1", "-2", ... before ".png" when that is taken) in the "paste" directory
// of the support cache, which is then pruned to its cap.
[[nodiscard]] QCoro::Task<ClipboardPaste> readClipboardImage(int draftCount);

// Removes the file of a pasted picture; any other file stays.
void removePastedFile(const PickedFile &file);
void removePastedFiles(const QList<PendingAttachmentPtr> &attachments);

// Removes the pasted pictures that an earlier run left and that are older
// than pastedLeftoverAge: a run's drafts end with it.
void removePastedLeftovers();

// The per-user private directory of the support files ("support" inside the
// application's cache directory on disk, not the memory-backed runtime
// directory); empty when it cannot be made.
[[nodiscard]] QString supportCacheDir();

} // namespace pannel::support

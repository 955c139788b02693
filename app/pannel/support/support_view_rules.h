#pragma once

#include <functional>
#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include "pannel/support/support_attachment_picker.h"

// The rules the support chat's views follow, free of any view: the time
// labels, the image thumbnails, shortened file names, the composer's Enter
// key, the paste shortcut, the extension label of a draft, the adding step
// with its limits and what a drop onto the page collects.

namespace pannel::support {

// "HH:mm" for a time on the current day, "MM-dd HH:mm" earlier in the
// current year, "yyyy-MM-dd HH:mm" otherwise; both times local.
[[nodiscard]] QString formatSupportTime(const QDateTime &at, const QDateTime &now);
// The text of epoch seconds against the current local time.
[[nodiscard]] QString formatSupportTimeAt(qint64 epochSeconds);

// The tile of an image: the longer side 240 px at the image's aspect ratio;
// 200 × 200 when a side is missing or not positive.
[[nodiscard]] QSize thumbnailSize(std::optional<qint64> width, std::optional<qint64> height);

// A name of more than 28 user-perceived characters becomes its first 14,
// "…" and its last 13.
[[nodiscard]] QString ellipsizeMiddle(const QString &name);

// The upper-cased part of a file name after its last "."; empty without a
// "." or when the name ends with it.
[[nodiscard]] QString extensionLabel(const QString &name);

// Whether the composer has something to send that the panel takes (a text
// of at most limits::maxMessageLength once trimmed).
[[nodiscard]] bool canSendDraft(const QString &text, bool hasAttachments);

// What the composer does with a key event of its input.
enum class ComposerKeyAction {
    // The input (or the input method) gets it.
    pass,
    // Taken without sending: no new line.
    swallow,
    send
};

struct ComposerKey
{
    bool isPress = true;
    // Enter or the keypad's Enter.
    bool isEnter = false;
    bool shift = false;
    // An input method is composing text.
    bool composing = false;
    bool autoRepeat = false;
    bool canSend = false;
};

[[nodiscard]] ComposerKeyAction composerKeyAction(const ComposerKey &key);

// Ctrl+V without Shift and Alt while signed in: the page reads the
// clipboard itself.
[[nodiscard]] bool isPageImagePaste(int key, Qt::KeyboardModifiers modifiers, bool signedIn);

// The adding step: each file in order against a fresh draft count; 5
// drafts stop the loop as too many, a file above 52,428,800 bytes is
// skipped as too large (the first reason met is kept, too many replaces
// it). Accepted files go to `add`. The rejection to tell the user, if any.
[[nodiscard]] std::optional<AttachmentRejection> addFiles(const QList<PickedFile> &files,
                                                          const std::function<int()> &draftCount,
                                                          const std::function<void(const PickedFile &)> &add);

// The files of a drop: local paths only, folders and unreadable items
// left out, named by the last part of the path.
[[nodiscard]] QList<PickedFile> collectDroppedFiles(const QList<QUrl> &urls);

// The addresses of a "text/uri-list" text: one a line, lines starting with
// "#" are comments, blank lines and text that is no address are skipped.
[[nodiscard]] QList<QUrl> urlsOfUriList(const QString &text);

} // namespace pannel::support

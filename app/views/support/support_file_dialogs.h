#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/support/support_attachment_picker.h"
#include "qel_export.h"

// Where the support chat's files come from and go to on this desktop: only
// the file panels (no image library and no camera).

namespace app {

enum class SupportPickSource {
    imageLibrary,
    cameraPhoto,
    cameraVideo,
    file
};

// The source question: the file panel, at once and without asking.
[[nodiscard]] QCoro::Task<std::optional<SupportPickSource>> showSupportAttachSheet();

// The files the user picked in the open panel (several allowed), which
// starts in the user's pictures; empty when cancelled. Other sources give
// nothing here.
[[nodiscard]] QEL_EXPORT QCoro::Task<QList<pannel::support::PickedFile>>
pickSupportAttachments(SupportPickSource source);

// The save panel with the safe form of `suggestedName` in the user's
// downloads; the name the file was saved under once it is copied there,
// none when the panel was cancelled. A failed copy raises.
[[nodiscard]] QEL_EXPORT QCoro::Task<std::optional<QString>> saveSupportFileAs(QString path, QString suggestedName);

} // namespace app

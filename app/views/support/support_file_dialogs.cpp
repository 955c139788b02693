/*
 * Asks the user for files through the desktop's panels, in coroutines that resume once the panel
 * has answered. Picking lists the chosen files with name and size; saving copies an existing file
 * to the chosen place.
 */
#include "support_file_dialogs.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "common/exceptions.h"
#include "desktop_services.h"
#include "pannel/support/support_file_actions.h"

namespace app {

QCoro::Task<std::optional<SupportPickSource>> showSupportAttachSheet()
{
    co_return SupportPickSource::file;
}

QCoro::Task<QList<pannel::support::PickedFile>> pickSupportAttachments(SupportPickSource source)
{
    QList<pannel::support::PickedFile> files;
    if (source != SupportPickSource::file) {
        co_return files;
    }
    auto panel = openFilesPanel(panelStartFolder(PanelFolder::pictures));
    const QStringList paths = co_await std::move(panel);
    for (const QString &path : paths) {
        const QFileInfo info(path);
        files.append({path, info.fileName(), info.size()});
    }
    co_return files;
}

QCoro::Task<std::optional<QString>> saveSupportFileAs(QString path, QString suggestedName)
{
    // The name is cleaned before the join because QDir::filePath returns an absolute name
    // unchanged, which would lead out of the downloads folder.
    const QString suggested =
        QDir(panelStartFolder(PanelFolder::downloads)).filePath(pannel::support::safeAttachmentFileName(suggestedName));
    auto panel = saveFilePanel(suggested);
    const std::optional<QString> target = co_await std::move(panel);
    if (!target || target->isEmpty()) {
        co_return std::nullopt;
    }
    // Cancelling returns none above, while a failed copy raises, so the caller can tell the two
    // apart.
    if (!pannel::support::saveSupportFileCopy(path, *target)) {
        throw common::Error(QStringLiteral("Unable to save file"));
    }
    co_return QFileInfo(*target).fileName();
}

} // namespace app

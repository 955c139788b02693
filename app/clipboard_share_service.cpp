/*
 * Puts shared content on the system clipboard: text as it stands, a file decoded from its path
 * into an image, with the accompanying text or subject ignored.
 */
#include "clipboard_share_service.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

namespace app {

void ClipboardShareService::copyText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void ClipboardShareService::shareFile(const QString &path, const QString &)
{
    QGuiApplication::clipboard()->setImage(QImage(path));
}

void ClipboardShareService::shareText(const QString &text, const QString &)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace app

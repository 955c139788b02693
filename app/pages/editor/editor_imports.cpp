/*
 * Brings text from a URL or a picked file to the editor through two coroutines that are started
 * detached and report by signal. Both pass the raw bytes through the same strict decoding, and
 * both hold a QPointer to the object, since it may be destroyed while they wait. The text is only
 * announced; putting it into a document is a separate call.
 */
#include "editor_imports.h"

#include <exception>

#include <QtCore/QPointer>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtQuick/QQuickTextDocument>

#include "common/extensions.h"
#include "common/future_ext.h"
#include "common/picker.h"
#include "common/request.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace app {

EditorImports::EditorImports(QObject *parent) : QObject(parent) { }

EditorImports::~EditorImports() = default;

QString EditorImports::urlError(const QString &text)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (text.isEmpty()) {
        return texts.emptyTip(texts.value());
    }
    if (!common::StringExtension::isUrl(text)) {
        return texts.urlTip(texts.value());
    }
    return {};
}

void EditorImports::replaceText(QQuickTextDocument *document, const QString &text)
{
    if (!document || !document->textDocument()) {
        return;
    }
    QTextCursor cursor(document->textDocument());
    cursor.beginEditBlock();
    // insertText replaces the selection, so removal and insertion fall into the same edit block.
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
}

std::optional<QString> EditorImports::decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of keeping it
    // for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

void EditorImports::_setBusy(bool busy)
{
    if (_busy != busy) {
        _busy = busy;
        Q_EMIT busyChanged();
    }
}

void EditorImports::importUrl(const QString &url)
{
    // A rejected address starts no request and gives no signal.
    if (!urlError(url).isEmpty()) {
        return;
    }
    common::detach(_fetch(url));
}

void EditorImports::importFile()
{
    common::detach(_pick());
}

// The address is taken by value, because a reference to the caller's string could dangle once the
// coroutine is suspended.
QCoro::Task<void> EditorImports::_fetch(QString url)
{
    QPointer<EditorImports> self(this);
    _setBusy(true);
    QString message;
    std::optional<QString> text;
    try {
        auto request = common::request().getTextResponseForUrl(QUrl(url));
        const common::HttpResponse response = co_await std::move(request);
        text = decodeUtf8(response.body);
        if (!text) {
            message = l10n::appLocalizations().notUtf8Tip();
        }
    } catch (const std::exception &error) {
        message = l10n::appLocalizations().importFailedTip(QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    // Cleared before the result is announced, so a handler already sees the import as finished.
    _setBusy(false);
    if (text) {
        Q_EMIT imported(*text);
    } else {
        Q_EMIT failed(message);
    }
}

QCoro::Task<void> EditorImports::_pick()
{
    QPointer<EditorImports> self(this);
    common::Picker *picker = common::Picker::installedInstance();
    if (!picker) {
        co_return;
    }
    std::optional<common::LoadedFile> file;
    QString message;
    try {
        auto pick = picker->pickerFile();
        file = co_await std::move(pick);
    } catch (const std::exception &error) {
        message = l10n::appLocalizations().importFailedTip(QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    if (!message.isEmpty()) {
        Q_EMIT failed(message);
        co_return;
    }
    // No file and no message means the pick was cancelled.
    if (!file) {
        co_return;
    }
    if (const std::optional<QString> text = decodeUtf8(file->bytes)) {
        Q_EMIT imported(*text);
    } else {
        Q_EMIT failed(l10n::appLocalizations().notUtf8Tip());
    }
}

} // namespace app

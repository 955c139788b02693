#include "pannel/support/support_view_rules.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTextBoundaryFinder>

#include "common/scheduler.h"
#include "pannel/support/support_constants.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace {

constexpr int thumbnailLongSide = 240;
constexpr int thumbnailFallback = 200;
constexpr int shortNameLength = 28;
constexpr int shortNameHead = 14;
constexpr int shortNameTail = 13;

// The offsets at which the user-perceived characters of `text` start, and
// its length at the end.
QList<qsizetype> graphemeBounds(const QString &text)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        bounds.append(at);
    }
    return bounds;
}

} // namespace

QString formatSupportTime(const QDateTime &at, const QDateTime &now)
{
    const QDate day = at.date();
    const QDate today = now.date();
    const QString pattern = day == today                 ? u"HH:mm"_s
                            : day.year() == today.year() ? u"MM-dd HH:mm"_s
                                                         : u"yyyy-MM-dd HH:mm"_s;
    const QString text = QLocale().toString(at, pattern);
    return text.isEmpty() ? QLocale(QLocale::English).toString(at, pattern) : text;
}

QString formatSupportTimeAt(qint64 epochSeconds)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(common::scheduler().nowMs());
    return formatSupportTime(QDateTime::fromSecsSinceEpoch(epochSeconds), now);
}

QSize thumbnailSize(std::optional<qint64> width, std::optional<qint64> height)
{
    if (!width || !height || *width <= 0 || *height <= 0) {
        return {thumbnailFallback, thumbnailFallback};
    }
    const double scale = double(thumbnailLongSide) / double(std::max(*width, *height));
    return {int(std::lround(double(*width) * scale)), int(std::lround(double(*height) * scale))};
}

QString ellipsizeMiddle(const QString &name)
{
    // bounds[i] is where character i + 1 starts; the last one is the length.
    const QList<qsizetype> bounds = graphemeBounds(name);
    const qsizetype count = bounds.size();
    if (count <= shortNameLength) {
        return name;
    }
    const qsizetype headEnd = bounds.at(shortNameHead - 1);
    const qsizetype tailStart = bounds.at(count - shortNameTail - 1);
    return name.left(headEnd) + u"…"_s + name.mid(tailStart);
}

QString extensionLabel(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1).toUpper();
}

bool canSendDraft(const QString &text, bool hasAttachments)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() <= limits::maxMessageLength && (hasAttachments || !trimmed.isEmpty());
}

ComposerKeyAction composerKeyAction(const ComposerKey &key)
{
    if (!key.isPress || !key.isEnter || key.shift || key.composing) {
        return ComposerKeyAction::pass;
    }
    return !key.autoRepeat && key.canSend ? ComposerKeyAction::send : ComposerKeyAction::swallow;
}

bool isPageImagePaste(int key, Qt::KeyboardModifiers modifiers, bool signedIn)
{
    return signedIn && key == Qt::Key_V && modifiers.testFlag(Qt::ControlModifier)
           && !modifiers.testFlag(Qt::ShiftModifier) && !modifiers.testFlag(Qt::AltModifier);
}

std::optional<AttachmentRejection> addFiles(const QList<PickedFile> &files, const std::function<int()> &draftCount,
                                            const std::function<void(const PickedFile &)> &add)
{
    std::optional<AttachmentRejection> rejection;
    for (const PickedFile &file : files) {
        const std::optional<AttachmentRejection> refused = checkAttachmentIntake(file, draftCount());
        if (refused == AttachmentRejection::tooMany) {
            return AttachmentRejection::tooMany;
        }
        if (refused) {
            rejection = rejection.value_or(*refused);
            continue;
        }
        add(file);
    }
    return rejection;
}

QList<PickedFile> collectDroppedFiles(const QList<QUrl> &urls)
{
    QList<PickedFile> files;
    for (const QUrl &url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty()) {
            continue;
        }
        const QFileInfo info(path);
        if (!info.exists() || info.isDir() || !info.isReadable()) {
            continue;
        }
        QString name = path.mid(path.lastIndexOf(u'/') + 1);
        if (name.isEmpty()) {
            name = info.fileName();
        }
        files.append({path, name, info.size()});
    }
    return files;
}

QList<QUrl> urlsOfUriList(const QString &text)
{
    QList<QUrl> urls;
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const QUrl url(line, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

} // namespace pannel::support

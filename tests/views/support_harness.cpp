#include "support_harness.h"

#include <optional>
#include <utility>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "common/auth_response_handler.h"
#include "common/future_ext.h"
#include "harness_parts.h"
#include "pannel/support/support_chat_notifier.h"
#include "pannel/support/support_unread_notifier.h"
#include "providers/runtime_providers.h"

namespace views_testing {

namespace {

// The desk path whose last part is `pathEnd`; empty for none.
QByteArray deskPath(const QString &pathEnd)
{
    using Desk = testing_support::FakeSupportDesk;
    // The slash in front makes `pathEnd` match a whole last part: "url" does not match a path that
    // ends in "/access-url". The first match in this order wins.
    for (const char *path : {Desk::fetchPath, Desk::savePath, Desk::replyPath, Desk::closePath, Desk::uploadUrlPath,
                             Desk::completePath, Desk::accessUrlPath, Desk::storePath}) {
        if (QByteArray(path).endsWith(QByteArray("/" + pathEnd.toUtf8()))) {
            return path;
        }
    }
    // Both callers test for this empty result before they ask the desk for anything.
    return {};
}

} // namespace

SupportHarness::SupportHarness(bool dark, QObject *parent) : PanelHarness(dark, parent)
{
    HarnessParts &parts = *_parts;
    // A logout asked for by a response takes the same way as a test's sign-out, so the state and
    // the login provider change together.
    parts.stack.authResponses().setLogout([this] { signInSupport(false); });
    // The support chat: always in the foreground, its file panels and the
    // desktop's opener recording.
    parts.supportForeground.emplace([]() -> QCoro::Task<bool> { co_return true; });
    parts.filePanels.emplace(app::FilePanels{
        .openFiles = [this](QString) -> QCoro::Task<QStringList> {
            ++_openPanels;
            Q_EMIT filePanelsChanged();
            // The exchange hands the list over and leaves an empty one, so an answer serves one
            // panel; the next panel without a new setPickedFiles reads as cancelled.
            co_return std::exchange(_pickedFiles, {});
        },
        .saveFile = [this](QString suggestedPath) -> QCoro::Task<std::optional<QString>> {
            // Only the name is kept, so tests need not know the folder the panel would have
            // started in.
            _saveNames.append(QFileInfo(suggestedPath).fileName());
            Q_EMIT filePanelsChanged();
            QString target = std::exchange(_saveTarget, {});
            // The target serves one save as well; an empty one becomes nullopt, which is how a
            // cancelled panel answers.
            co_return target.isEmpty() ? std::nullopt : std::optional<QString>(std::move(target));
        },
    });
    parts.urlOpener.emplace([this](const QUrl &url) {
        _recordOpenedUrl(url);
        // Reports the address as opened, although nothing leaves the process.
        return true;
    });
}

void SupportHarness::setSupportUnread(bool unread)
{
    // Sets the flag alone: no ticket or reply appears on the desk to go with it.
    providers::notifier(pannel::support::supportUnreadProvider)->setValue(unread);
}

void SupportHarness::signInSupport(bool signedIn)
{
    // The process-wide state changes before the provider, so whatever reacts to the login state
    // already finds the token there, or gone.
    if (signedIn) {
        _parts->state.login(u"access-1"_s);
    } else {
        _parts->state.logout();
    }
    providers::notifier(providers::loginStateProvider)->setValue(signedIn);
}

void SupportHarness::resetSupport()
{
    // The count of open panels and the offered save names are not reset; a test that runs after
    // another compares them with their earlier values.
    providers::notifier(pannel::support::supportChatProvider)->reset();
    // The clearing is a task that is not awaited here, so this method may return before it has
    // finished.
    common::detach(providers::notifier(pannel::support::supportUnreadProvider)->clear());
    _parts->desk.clear();
    _pickedFiles.clear();
    _saveTarget.clear();
}

void SupportHarness::runSupportUnread(bool run)
{
    const auto unread = providers::notifier(pannel::support::supportUnreadProvider);
    if (run) {
        unread->start();
    } else {
        unread->stop();
    }
}

int SupportHarness::addSupportTicket(const QString &subject, const QStringList &texts, bool open)
{
    return int(_parts->desk.addTicket(subject, texts, open));
}

void SupportHarness::supportReplies(int ticketId, const QString &text)
{
    _parts->desk.supportReplies(ticketId, text);
}

void SupportHarness::supportSystemNotes(int ticketId, const QString &text)
{
    _parts->desk.systemNotes(ticketId, text);
}

int SupportHarness::supportSendsFile(int ticketId, const QString &text, const QString &name, const QString &mediaType,
                                     const QString &mimeType, const QString &body)
{
    return int(_parts->desk.supportSendsFile(ticketId, text, {name, mediaType, mimeType, body.toUtf8()}));
}

int SupportHarness::supportSendsLocalFile(int ticketId, const QString &text, const QString &name,
                                          const QString &mediaType, const QString &mimeType, const QString &path)
{
    QFile file(path);
    // A file that cannot be read is sent with an empty body instead of failing the call, so a
    // wrong path shows up as an attachment of 0 bytes.
    const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const qint64 id = _parts->desk.supportSendsFile(ticketId, text, {name, mediaType, mimeType, body});
    // The route needs the attachment's id, so it can be set only after the desk has handed one
    // out. Id 7 gives the address /files/7 and the quoted tag "f7".
    _parts->panel.server().fileRoute("/files/" + QByteArray::number(id),
                                     std::make_shared<testing_support::FakeFile>(testing_support::FakeFile{
                                         body, "\"f" + QByteArray::number(id) + "\"", false, {}}));
    return int(id);
}

void SupportHarness::failSupportFile(int attachmentId, int status)
{
    // The address is the one supportSendsLocalFile serves its file under, and it holds one id, so
    // other attachments keep their answers. The text is "gone" whatever the status.
    _parts->panel.server().route("GET", "/files/" + QByteArray::number(attachmentId),
                                 testing_support::FakeResponse::text("gone", status));
}

void SupportHarness::failSupportFetches(int times)
{
    // A failed read is a 502 answer from a server that is still reached, not a dropped connection.
    _parts->desk.failNext(testing_support::FakeSupportDesk::fetchPath, testing_support::FakeResponse{.status = 502},
                          times);
}

void SupportHarness::delaySupportAccess(int milliseconds)
{
    _parts->desk.delayAnswers(testing_support::FakeSupportDesk::accessUrlPath, std::chrono::milliseconds(milliseconds));
}

QString SupportHarness::makeVideoClip(const QString &name, int seconds)
{
    const QString dir = _parts->harness.homeDir() + u"/scratch"_s;
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    QProcess gst;
    // The length comes from the frame count: 2 seconds are 2 * 25 = 50 buffers, played at 25
    // frames a second.
    gst.start(u"gst-launch-1.0"_s, {u"-q"_s, u"videotestsrc"_s, u"num-buffers=%1"_s.arg(seconds * 25), u"!"_s,
                                    u"video/x-raw,width=160,height=120,framerate=25/1"_s, u"!"_s, u"vp8enc"_s, u"!"_s,
                                    u"webmmux"_s, u"!"_s, u"filesink"_s, u"location="_s + path});
    // Blocks for up to 60 s. The wait also fails when the program could not be started, so a
    // machine without it gets the empty path.
    if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0) {
        return {};
    }
    return QFileInfo(path).size() > 0 ? path : QString();
}

void SupportHarness::showSupportConversation()
{
    signInSupport(true);
    testing_support::FakeSupportDesk &desk = _parts->desk;
    // The skew is in seconds: -26 * 3600 = -93600 puts what follows 26 hours back. The reply and
    // the closing come before the skew returns to 0, so the whole older conversation lies in the
    // past.
    desk.setClockSkew(-26 * 3600);
    const qint64 older = desk.addTicket(u"VPN"_s, {u"The connection drops every few minutes."_s}, true);
    desk.supportReplies(older, u"Please switch the mode to TUN and try again."_s);
    desk.closeTicket(older);
    desk.setClockSkew(0);
    const qint64 open = desk.addTicket(
        u"Payment"_s, {u"I paid for the annual plan but it still shows the trial."_s, u"Here is the receipt."_s});
    desk.systemNotes(open, u"An agent joined the conversation."_s);
    desk.supportReplies(open, u"Thanks, we are checking the order now. It usually takes a few minutes."_s);
    const QString picture = writeScratchFile(u"receipt-2026-12-17-screenshot.png"_s, 0);
    supportSendsLocalFile(int(open), u"The order as we see it:"_s, u"order-receipt-2026-12-17-screenshot.png"_s,
                          u"image"_s, u"image/png"_s, picture);
    // Without a clip the path is empty, and supportSendsLocalFile still adds the message, with an
    // empty file.
    const QString clip = makeVideoClip(u"walkthrough.webm"_s, 2);
    supportSendsLocalFile(int(open), u"A short walkthrough:"_s, u"walkthrough.webm"_s, u"video"_s, u"video/webm"_s,
                          clip);
    // The text is empty, so this message shows its file alone.
    desk.supportSendsFile(open, {},
                          {u"connection-diagnostics-report-for-ticket-100.pdf"_s, u"file"_s, u"application/pdf"_s,
                           QByteArray(48'000, 'x')});
}

void SupportHarness::showSupportSending()
{
    showSupportConversation();
    testing_support::FakeSupportDesk &desk = _parts->desk;
    const auto chat = providers::notifier(pannel::support::supportChatProvider);
    common::detach(chat->send(u"Could you also check order 2026121700042?"_s));
    // The failure is set before any file is added and meets one upload, the first to reach the
    // store. notes.txt is added first to be that one, and screen.png follows.
    desk.failNextUpload(testing_support::FakeResponse{.status = 500});
    const QString notes = writeScratchFile(u"notes.txt"_s, 1200);
    chat->addAttachment({notes, u"notes.txt"_s, QFileInfo(notes).size()});
    const QString picture = writeScratchFile(u"screen.png"_s, 0);
    chat->addAttachment({picture, u"screen.png"_s, QFileInfo(picture).size()});
}

void SupportHarness::showSupportFailedMessage()
{
    showSupportConversation();
    // Must come before the send, which otherwise could reach the desk and be accepted.
    failNextSupportSend(500);
    const auto chat = providers::notifier(pannel::support::supportChatProvider);
    common::detach(chat->send(u"Could you also check order 2026121700042?"_s));
}

QStringList SupportHarness::supportMessages() const
{
    QStringList lines;
    for (const auto &ticket : _parts->desk.tickets()) {
        for (const auto &message : ticket.messages) {
            // A support message with one file reads "support: The order as we see it: [1]";
            // without files the brackets are left out.
            QString line = (message.isMe ? u"me: "_s : u"support: "_s) + message.text;
            if (message.attachmentCount > 0) {
                line += u" [%1]"_s.arg(message.attachmentCount);
            }
            lines.append(line);
        }
    }
    return lines;
}

void SupportHarness::failNextSupportUpload(int status)
{
    _parts->desk.failNextUpload(testing_support::FakeResponse{.status = status});
}

void SupportHarness::refuseNextSupportSend(int status, const QString &reason)
{
    using Desk = testing_support::FakeSupportDesk;
    // Building the JSON with the library escapes quotes and backslashes in the reason, which
    // joined strings would not.
    const QByteArray body = QByteArray::fromStdString(nlohmann::json{{"message", reason.toStdString()}}.dump());
    for (const char *path : {Desk::replyPath, Desk::savePath}) {
        _parts->desk.failNext(path, testing_support::FakeResponse::json(body, status));
    }
}

void SupportHarness::failNextSupportSend(int status)
{
    using Desk = testing_support::FakeSupportDesk;
    // Both paths are prepared, so the caller need not know whether the next message replies to a
    // ticket or opens one.
    for (const char *path : {Desk::replyPath, Desk::savePath}) {
        _parts->desk.failNext(path, testing_support::FakeResponse{.status = status});
    }
}

int SupportHarness::supportRequests(const QString &pathEnd) const
{
    const QByteArray path = deskPath(pathEnd);
    // -1 tells an unknown path from a known one without requests (0), so a misspelt name cannot
    // pass for "nothing was sent".
    return path.isEmpty() ? -1 : int(_parts->desk.requests(path).size());
}

void SupportHarness::failSupportRequests(const QString &pathEnd, int status, const QString &body, int times)
{
    const QByteArray path = deskPath(pathEnd);
    if (path.isEmpty()) {
        qWarning("no desk path ends with %s", qPrintable(pathEnd));
        return;
    }
    testing_support::FakeResponse answer = testing_support::FakeResponse::json(body.toUtf8(), status);
    answer.drop = status == 0;
    _parts->desk.failNext(path, answer, times);
}

void SupportHarness::announceApplicationState(int state)
{
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationState(state));
}

void SupportHarness::setPickedFiles(const QStringList &paths)
{
    _pickedFiles = paths;
}

void SupportHarness::setSaveTarget(const QString &path)
{
    _saveTarget = path;
}

QString SupportHarness::writeScratchFile(const QString &name, int size)
{
    const QString dir = _parts->harness.homeDir() + u"/scratch"_s;
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    // The size counts only for other names: 1200 writes 1200 bytes, and a size above 1,048,576
    // only sets the file's length. A picture is 320 by 200 whatever size is given, which is why
    // callers pass 0.
    if (name.endsWith(u".png"_s)) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QPainter painter(&image);
        painter.fillRect(24, 24, 180, 40, Qt::white);
        painter.fillRect(24, 88, 272, 12, Qt::lightGray);
        painter.fillRect(24, 112, 220, 12, Qt::lightGray);
        // The painter has to let go of the image before the image is saved.
        painter.end();
        image.save(&file, "PNG");
    } else if (size > (1 << 20)) {
        // Large files only need their size: a sparse file costs no disk time.
        file.resize(size);
    } else {
        file.write(QByteArray(size, 'x'));
    }
    // The file closes as this returns, which writes out what is still buffered, so a caller that
    // reads the size next sees all of it.
    return path;
}

QString SupportHarness::fileContents(const QString &path) const
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void SupportHarness::clipboardImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QGuiApplication::clipboard()->setImage(image);
}

void SupportHarness::clipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString SupportHarness::clipboardText() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

} // namespace views_testing

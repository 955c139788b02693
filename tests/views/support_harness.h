#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "panel_harness.h"

namespace views_testing {

// The support chat: the support desk on the panel (FakeSupportDesk), the
// chat's files (scratch files, the file panels, the clipboard) and the
// application's lifecycle as the chat hears it. The chat is always in the
// foreground; its file panels and the desktop's opener record.
class SupportHarness : public PanelHarness
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportHarness)
    // The file panels' stand-ins: how often the open panel showed, the
    // names the save panel offered, and the addresses handed to the
    // desktop's opener.
    Q_PROPERTY(int openPanels READ openPanels NOTIFY filePanelsChanged)
    Q_PROPERTY(QStringList saveNames READ saveNames NOTIFY filePanelsChanged)

public:
    // The support center's unread flag, as a reply would set it.
    Q_INVOKABLE void setSupportUnread(bool unread);
    // Signs the user in with an access token, or out.
    Q_INVOKABLE void signInSupport(bool signedIn);
    // Forgets the chat's state, the unread dot and the desk's tickets.
    Q_INVOKABLE void resetSupport();
    // Starts the unread checks (at once, then every 60 s), as a sign-in in
    // the application does, or stops them.
    Q_INVOKABLE void runSupportUnread(bool run);
    // A ticket of the user with one message per text; its id.
    Q_INVOKABLE int addSupportTicket(const QString &subject, const QStringList &texts, bool open);
    Q_INVOKABLE void supportReplies(int ticketId, const QString &text);
    // The desk itself writes a line (a system message).
    Q_INVOKABLE void supportSystemNotes(int ticketId, const QString &text);
    // Support writes with a file ("image", "video" or "file" media type);
    // the file's attachment id.
    Q_INVOKABLE int supportSendsFile(int ticketId, const QString &text, const QString &name, const QString &mediaType,
                                     const QString &mimeType, const QString &body);
    // The same with the bytes of a local file (a picture, a clip), served
    // with byte ranges.
    Q_INVOKABLE int supportSendsLocalFile(int ticketId, const QString &text, const QString &name,
                                          const QString &mediaType, const QString &mimeType, const QString &path);
    // The access address of a file support sent answers `status` from now on.
    Q_INVOKABLE void failSupportFile(int attachmentId, int status);
    // The next `times` ticket reads fail (the desk unreachable).
    Q_INVOKABLE void failSupportFetches(int times);
    // The desk answers requests for a file's access address only after
    // `milliseconds` of virtual time.
    Q_INVOKABLE void delaySupportAccess(int milliseconds);
    // A clip of `seconds` seconds (VP8 in WebM, no sound) made with
    // gst-launch-1.0 in the scratch folder; its path, empty when it could not
    // be made.
    Q_INVOKABLE QString makeVideoClip(const QString &name, int seconds);
    // For the screenshots: signed in, an ended conversation of yesterday and
    // an open one of today with replies, a line of the desk, a picture, a clip
    // and a file.
    Q_INVOKABLE void showSupportConversation();
    // The same with one more message sent and two draft files, one whose
    // upload failed.
    Q_INVOKABLE void showSupportSending();
    // The conversation with one more message sent, which the desk refused:
    // it stays failed (nothing retries it by itself).
    Q_INVOKABLE void showSupportFailedMessage();
    // Every message the desk holds, oldest ticket first: "me: text" or
    // "support: text", with " [n]" for n attachments.
    Q_INVOKABLE QStringList supportMessages() const;
    // The next PUT to the object store answers this status.
    Q_INVOKABLE void failNextSupportUpload(int status);
    // The next message sent answers this status, as a reply to the open
    // ticket or as a new ticket.
    Q_INVOKABLE void failNextSupportSend(int status);
    // The same with the desk's reason in the reply.
    Q_INVOKABLE void refuseNextSupportSend(int status, const QString &reason);
    // The next `times` requests to a desk path (its last part, as for
    // supportRequests) answer `status` with the JSON `body` instead of being
    // applied; status 0 drops the connection (a lost request is sent twice).
    Q_INVOKABLE void failSupportRequests(const QString &pathEnd, int status, const QString &body, int times);
    // The application's lifecycle moves to this Qt::ApplicationState, as the
    // platform announces it to the application's listeners (what
    // QGuiApplication::applicationState reads stays as it is).
    Q_INVOKABLE void announceApplicationState(int state);
    // How many requests reached a desk path ("fetch", "reply", "access-url"
    // and so on: the path's last part).
    Q_INVOKABLE int supportRequests(const QString &pathEnd) const;
    // The open panel's next answer: these files (none: cancelled).
    Q_INVOKABLE void setPickedFiles(const QStringList &paths);
    // The save panel's next answer: this path (empty: cancelled).
    Q_INVOKABLE void setSaveTarget(const QString &path);
    // A file of `size` bytes (a PNG when the name ends so) in a scratch
    // folder; its path.
    Q_INVOKABLE QString writeScratchFile(const QString &name, int size);
    Q_INVOKABLE QString fileContents(const QString &path) const;
    // The clipboard holds a small picture, or this text.
    Q_INVOKABLE void clipboardImage();
    Q_INVOKABLE void clipboardText(const QString &text);
    // What the clipboard holds as text.
    Q_INVOKABLE QString clipboardText() const;

    [[nodiscard]] int openPanels() const { return _openPanels; }
    [[nodiscard]] QStringList saveNames() const { return _saveNames; }

Q_SIGNALS:
    void filePanelsChanged();

protected:
    explicit SupportHarness(bool dark, QObject *parent);

private:
    int _openPanels = 0;
    QStringList _pickedFiles;
    QString _saveTarget;
    QStringList _saveNames;
};

} // namespace views_testing

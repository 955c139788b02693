#pragma once

#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/support/support_attachment_picker.h"
#include "pannel/support/support_chat_notifier.h"
#include "pannel/support/support_file_actions.h"
#include "providers/property_value.h"
#include "support_drafts_model.h"
#include "support_timeline_model.h"

namespace app {

// The support chat page: opens the engine for the signed-in user once the
// page is complete and on every sign-in while it shows, pauses it on
// sign-out, when the application or the window is hidden and when the page
// goes, and resumes it when the application is active again (losing the
// focus alone changes nothing). It owns the page's access-address cache
// shared by every attachment view, and turns the list's scroll reports into
// older history, the new-messages button and the fill of a short list.
// Every step after a wait checks that the page still shows.
// Not final: its QML registration derives from it.
class SupportChatPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(SupportChatPageModel)
    Q_PROPERTY(app::PageContext *context READ context WRITE setContext NOTIFY contextChanged REQUIRED)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    // The header's status line; empty for none.
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool canEndSession READ canEndSession NOTIFY stateChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY stateChanged)
    Q_PROPERTY(bool initialLoading READ initialLoading NOTIFY stateChanged)
    Q_PROPERTY(bool loadingHistory READ loadingHistory NOTIFY stateChanged)
    Q_PROPERTY(bool hasDrafts READ hasDrafts NOTIFY stateChanged)
    Q_PROPERTY(bool showNewMessages READ showNewMessages NOTIFY showNewMessagesChanged)
    // The input's text, as the composer reports it; canSend follows it.
    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY composerChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY composerChanged)
    // The most characters the input takes, and their count near it
    // ("4,812 / 5,000"; empty further below).
    Q_PROPERTY(int composerLimit READ composerLimit CONSTANT)
    Q_PROPERTY(QString composerCounter READ composerCounter NOTIFY composerChanged)
    Q_PROPERTY(app::SupportTimelineModel *timeline READ timeline CONSTANT)
    Q_PROPERTY(app::SupportDraftsModel *drafts READ drafts CONSTANT)

public:
    explicit SupportChatPageModel(QObject *parent = nullptr);
    ~SupportChatPageModel() override;

    void classBegin() override { }
    void componentComplete() override;

    [[nodiscard]] PageContext *context() const { return _context; }
    void setContext(PageContext *context);
    [[nodiscard]] bool signedIn() const { return _login.value(); }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] bool canEndSession() const;
    [[nodiscard]] bool offline() const { return _state.value().offline; }
    [[nodiscard]] bool initialLoading() const { return _state.value().initialLoading; }
    [[nodiscard]] bool loadingHistory() const { return _state.value().loadingHistory; }
    [[nodiscard]] bool hasDrafts() const { return !_state.value().draftAttachments.isEmpty(); }
    [[nodiscard]] bool showNewMessages() const { return _newMessagesShown; }
    [[nodiscard]] QString composerText() const { return _composerText; }
    void setComposerText(const QString &text);
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] int composerLimit() const;
    [[nodiscard]] QString composerCounter() const;
    [[nodiscard]] SupportTimelineModel *timeline() { return &_timeline; }
    [[nodiscard]] SupportDraftsModel *drafts() { return &_drafts; }
    [[nodiscard]] std::shared_ptr<pannel::support::SupportAccessUrlCache> accessUrls() const { return _urls; }
    [[nodiscard]] pannel::PageSeams seams() const;

    // Sends the text with the drafts; false when there is nothing to send
    // (the input keeps its text).
    Q_INVOKABLE bool send(const QString &text);
    // Enter in the input: true when the composer takes the key (and sends
    // when there is something to send); false lets the input have it.
    Q_INVOKABLE bool handleEnter(bool isPress, bool shift, bool composing, bool autoRepeat);
    // Whether the page reads the clipboard for this key (Ctrl+V).
    Q_INVOKABLE bool isImagePaste(int key, int modifiers) const;
    // The list's position from its newest end and its scroll extent.
    Q_INVOKABLE void reportScroll(double pixels, double maxExtent);
    // After a frame: the list's extent, to load older history while it fits.
    Q_INVOKABLE void reportExtent(double maxExtent);
    Q_INVOKABLE void scrollToBottom();
    Q_INVOKABLE void confirmEndSession();
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    // A drop from inside the application: its "text/uri-list" text (such a
    // drag carries no addresses of its own).
    Q_INVOKABLE void dropUriList(const QString &text);
    // Ctrl+V: an image on the clipboard becomes a draft; otherwise
    // pasteTextRequested asks the focused input to paste.
    Q_INVOKABLE void paste();
    Q_INVOKABLE void attach();
    Q_INVOKABLE void goLogin();
    Q_INVOKABLE void removeDraft(const QString &localId);
    Q_INVOKABLE void retryDraft(const QString &localId);
    Q_INVOKABLE void retry(const QString &localId);
    Q_INVOKABLE void discard(const QString &localId);

    // The adding step with its notice.
    void addFiles(const QList<pannel::support::PickedFile> &files);

Q_SIGNALS:
    void contextChanged();
    void composerChanged();
    // The composer should clear its input (after a send).
    void inputCleared();
    void signedInChanged();
    void stateChanged();
    void showNewMessagesChanged();
    void scrollToBottomRequested();
    void pasteTextRequested();
    // The page should report its list's extent after the next frame.
    void extentRequested();

private:
    static QCoro::Task<void> _confirmEndSession(QPointer<SupportChatPageModel> self, pannel::PageSeams seams);
    static QCoro::Task<void> _paste(QPointer<SupportChatPageModel> self, pannel::PageLifetime page);
    static QCoro::Task<void> _attach(QPointer<SupportChatPageModel> self, pannel::PageLifetime page);
    static QCoro::Task<void> _goLogin(QPointer<SupportChatPageModel> self, pannel::PageSeams seams);

    void _open();
    void _onLoginChanged();
    void _onStateChanged();
    void _maybeLoadOlder();
    void _setNewMessagesShown(bool shown);
    void _showMessage(const QString &text);
    void _showRejection(pannel::support::AttachmentRejection rejection);
    [[nodiscard]] int _draftCount() const;
    void _watchWindow();
    // Takes the state's timeline when its tickets or its pending messages
    // are other lists than last time (a flag or a draft changing keeps
    // it); whether it did.
    bool _rebuildTimeline(const pannel::support::SupportChatState &state);
    // The newest message's or pending message's row key in the timeline.
    [[nodiscard]] std::optional<QString> _newestKey() const;

    std::shared_ptr<pannel::support::SupportChatNotifier> _notifier;
    std::shared_ptr<pannel::support::SupportAccessUrlCache> _urls;
    QPointer<PageContext> _context;
    providers::PropertyValue<bool> _login;
    providers::PropertyValue<pannel::support::SupportChatState> _state;
    SupportTimelineModel _timeline;
    // The timeline last taken from the state.
    std::shared_ptr<const pannel::support::SharedTimeline> _built;
    SupportDraftsModel _drafts;
    bool _complete = false;
    bool _wasSignedIn = false;
    bool _opened = false;
    bool _away = false;
    bool _newMessagesShown = false;
    bool _signInRouteOpen = false;
    std::optional<QString> _lastNewestKey;
    QString _composerText;
    QMetaObject::Connection _windowConnection;
    QMetaObject::Connection _pageWindowConnection;
};

} // namespace app

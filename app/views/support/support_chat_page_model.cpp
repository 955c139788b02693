/*
 * Connects the support chat page to the shared chat state and its notifier. State changes come in
 * through _onStateChanged, which republishes the timeline and the drafts and signals the view;
 * user actions go out to the notifier, mostly as detached coroutines. Sign-in, application state
 * and window visibility together decide when the chat is opened, paused or resumed, with _opened
 * as the common condition for resuming. Scroll and extent reports from the view drive the loading
 * of older messages and the hint about new ones. Coroutines that wait on dialogs, pickers or
 * routes test the model again before they use it.
 */
#include "support_chat_page_model.h"

#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "l10n/generated/app_localizations.h"
#include "pannel/choice_model.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/support/support_constants.h"
#include "pannel/support/support_view_rules.h"
#include "pannel/support/ticket_attachment_service.h"
#include "pannel/support/ticket_service.h"
#include "providers/runtime_providers.h"
#include "support_file_dialogs.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

namespace support = pannel::support;

// Within this many pixels of the oldest loaded item the next one loads.
constexpr double loadOlderMargin = 200.0;
// Further than this from the newest item the list counts as away.
constexpr double awayDistance = 80.0;

// Given to the address cache as its way of getting an address. Being signed out is reported as an
// exception, so callers handle it like any failed request. The service lives in this coroutine's
// frame, and thus until the request awaited here has ended.
QCoro::Task<QString> fetchAccessUrl(qint64 attachmentId)
{
    auto read = support::supportAccessToken();
    const std::optional<QString> token = co_await std::move(read);
    if (!token) {
        throw common::Error(support::texts::notLoggedIn);
    }
    const support::TicketAttachmentService service;
    auto ask = service.accessUrl(*token, attachmentId);
    co_return co_await std::move(ask);
}

} // namespace

SupportChatPageModel::SupportChatPageModel(QObject *parent)
    : QObject(parent),
      _notifier(providers::notifier(support::supportChatProvider)),
      _urls(std::make_shared<support::SupportAccessUrlCache>(&fetchAccessUrl)),
      _login(providers::loginStateProvider, [this] { _onLoginChanged(); }),
      _state(support::supportChatProvider, [this] { _onStateChanged(); })
{
    // The starting values are the baseline for later comparisons: without them the first login or
    // state callback could look like a change. _rebuildTimeline must come before _newestKey, which
    // reads _built without a null test.
    _wasSignedIn = _login.value();
    _rebuildTimeline(_state.value());
    _timeline.publish(_built);
    _timeline.flush();
    _drafts.setDrafts(_state.value().draftAttachments);
    _lastNewestKey = _newestKey();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The inactive state matches neither branch, so a window that is visible but has lost the
        // focus keeps its chat running. Becoming active resumes only a chat that was opened.
        if (state == Qt::ApplicationActive) {
            if (_opened) {
                _notifier->resume();
            }
        } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
            _notifier->pause();
        }
    });
}

SupportChatPageModel::~SupportChatPageModel()
{
    _notifier->pause();
    // The cache is held by a shared pointer, so it is emptied here and not merely released:
    // another holder may keep the object itself alive.
    _urls->clear();
}

void SupportChatPageModel::componentComplete()
{
    // Together with _onLoginChanged this covers both orders. A sign-in before completion opens
    // nothing there and is picked up by the test below; a later one finds _complete set and opens
    // the chat itself.
    _complete = true;
    const auto &texts = l10n::appLocalizations();
    // The labels are handed over before the chat is opened, so they are in place for whatever
    // opening it starts.
    _notifier->setSubjectLabels({texts.supportSubjectImage(), texts.supportSubjectVideo(), texts.supportSubjectFile()});
    if (signedIn()) {
        _open();
    }
}

void SupportChatPageModel::setContext(PageContext *context)
{
    if (_context == context) {
        return;
    }
    _context = context;
    if (_context) {
        connect(_context, &PageContext::pageChanged, this, &SupportChatPageModel::_watchWindow);
    }
    // Called for a null context as well, because it also drops the connections to the former page
    // and window.
    _watchWindow();
    Q_EMIT contextChanged();
}

// Follows two links that can change separately: the page of the context, and the window that page
// sits in. Both old connections are cut first, so repeated calls do not stack up handlers, and
// without a page nothing is watched.
void SupportChatPageModel::_watchWindow()
{
    disconnect(_windowConnection);
    disconnect(_pageWindowConnection);
    QQuickItem *page = _context ? _context->page() : nullptr;
    if (!page) {
        return;
    }
    const auto follow = [this](QQuickWindow *window) {
        // When the page moves to another window, the former one must stop pausing and resuming the
        // chat. A null window leaves no visibility connection until windowChanged reports the next
        // one.
        disconnect(_windowConnection);
        if (window) {
            _windowConnection = connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
                if (!visible) {
                    _notifier->pause();
                } else if (_opened && qGuiApp->applicationState() == Qt::ApplicationActive) {
                    // A window can become visible while the application is not active. The chat
                    // then waits for the application state handler to resume it.
                    _notifier->resume();
                }
            });
        }
    };
    _pageWindowConnection = connect(page, &QQuickItem::windowChanged, this, follow);
    // windowChanged reports only later changes, so the present window is taken up by hand.
    follow(page->window());
}

pannel::PageSeams SupportChatPageModel::seams() const
{
    return seamsOf(_context);
}

QString SupportChatPageModel::statusText() const
{
    // Signed out, the line is empty whatever the state still holds from before.
    if (!signedIn()) {
        return {};
    }
    const auto &texts = l10n::appLocalizations();
    switch (_state.value().header()) {
    case support::SupportHeaderStatus::waiting:
        return texts.supportStatusWaiting();
    case support::SupportHeaderStatus::replied:
        return texts.supportStatusReplied();
    case support::SupportHeaderStatus::ended:
        return texts.supportStatusEnded();
    case support::SupportHeaderStatus::none:
        break;
    }
    return {};
}

bool SupportChatPageModel::canEndSession() const
{
    const std::optional<support::SupportTicket> latest = _state.value().latest();
    return signedIn() && latest && latest->isOpen();
}

void SupportChatPageModel::_open()
{
    // Set before the call, so that an activation or a window change while the opening is under way
    // may already resume the chat.
    _opened = true;
    common::detach(_notifier->open());
}

void SupportChatPageModel::_onLoginChanged()
{
    const bool now = _login.value();
    // Repeated reports of the same value stop here. Otherwise a second "signed in" would open the
    // chat again.
    if (now == _wasSignedIn) {
        return;
    }
    _wasSignedIn = now;
    if (now) {
        const pannel::PageSeams page = seams();
        // Pops only a login page that this model pushed and that is still on top; another route
        // above it must not be closed in its place.
        if (_signInRouteOpen && page.navigator
            && page.navigator->topRouteName() == pannel::dedicated::routes::loginPage) {
            page.navigator->pop();
        }
        _signInRouteOpen = false;
        if (_complete) {
            _open();
        }
    } else {
        // Cleared along with the pause, so that neither the application state nor the window can
        // resume a chat whose user has signed out.
        _opened = false;
        _notifier->pause();
        _setNewMessagesShown(false);
    }
    Q_EMIT signedInChanged();
    Q_EMIT stateChanged();
}

// Compares pointers, not contents: the same shared timeline means there is nothing new. Keeping
// _built alive also prevents a new timeline from taking the old one's address and passing for it.
bool SupportChatPageModel::_rebuildTimeline(const support::SupportChatState &state)
{
    std::shared_ptr<const support::SharedTimeline> timeline = state.sharedTimeline();
    if (timeline == _built) {
        return false;
    }
    _built = std::move(timeline);
    return true;
}

// Searches from the end, where the newest items are, and skips kinds that are neither a message
// nor pending. The prefixes keep the two sorts of id apart: message 17 gives "m-17", which no
// pending item's key can equal. A timeline with neither gives no key.
std::optional<QString> SupportChatPageModel::_newestKey() const
{
    for (auto it = _built->items.rbegin(); it != _built->items.rend(); ++it) {
        if (const auto *message = std::get_if<support::MessageItem>(&*it)) {
            return u"m-"_s + QString::number(message->message.id);
        }
        if (const auto *pending = std::get_if<support::PendingItem>(&*it)) {
            return u"p-"_s + pending->pending->localId;
        }
    }
    return std::nullopt;
}

void SupportChatPageModel::_onStateChanged()
{
    const support::SupportChatState &state = _state.value();
    // Pending messages change in place (state, progress): their rows follow
    // each change even when the lists stay.
    if (_rebuildTimeline(state) || !state.pending.isEmpty()) {
        _timeline.publish(_built);
    }
    _drafts.setDrafts(state.draftAttachments);
    const std::optional<QString> newest = _newestKey();
    // Watches the newest key rather than the number of items, so older history loaded at the other
    // end does not raise the hint. While the user is away, a step from "m-17" to "m-18" does. The
    // key is stored below in either case, so a message seen at the bottom does not count later.
    if (newest != _lastNewestKey && _away && !_newMessagesShown) {
        _setNewMessagesShown(true);
    }
    _lastNewestKey = newest;
    Q_EMIT stateChanged();
    Q_EMIT composerChanged();
    // Asks the view to report its extent. If the list is still too short to scroll, reportExtent
    // loads the next older part, whose arrival leads back here, until the list scrolls or no
    // history is left.
    if (state.hasMoreHistory && !state.loadingHistory) {
        Q_EMIT extentRequested();
    }
}

// Scrolling can ask many times in a row; the loadingHistory test lets no further request start
// once the state shows one running.
void SupportChatPageModel::_maybeLoadOlder()
{
    const support::SupportChatState &state = _state.value();
    if (state.hasMoreHistory && !state.loadingHistory) {
        common::detach(_notifier->loadOlder());
    }
}

void SupportChatPageModel::_setNewMessagesShown(bool shown)
{
    if (_newMessagesShown != shown) {
        _newMessagesShown = shown;
        Q_EMIT showNewMessagesChanged();
    }
}

void SupportChatPageModel::_showMessage(const QString &text)
{
    const pannel::PageSeams page = seams();
    if (page.messages && page.page.isShown()) {
        page.messages->showMessage(text);
    }
}

void SupportChatPageModel::setComposerText(const QString &text)
{
    if (_composerText != text) {
        _composerText = text;
        Q_EMIT composerChanged();
    }
}

bool SupportChatPageModel::canSend() const
{
    return support::canSendDraft(_composerText, hasDrafts());
}

int SupportChatPageModel::composerLimit() const
{
    return support::limits::maxMessageLength;
}

// Empty until the text reaches messageCounterFrom. size() counts UTF-16 units, so a character
// outside the basic plane, such as most emoji, counts as two.
QString SupportChatPageModel::composerCounter() const
{
    if (_composerText.size() < support::limits::messageCounterFrom) {
        return {};
    }
    const QLocale locale;
    return l10n::appLocalizations().supportCharacterCount(locale.toString(_composerText.size()),
                                                          locale.toString(support::limits::maxMessageLength));
}

// The result tells the view whether the key was used up. Only `pass` returns false and leaves it
// to the input field; any other action swallows it, even when nothing is sent.
bool SupportChatPageModel::handleEnter(bool isPress, bool shift, bool composing, bool autoRepeat)
{
    const support::ComposerKeyAction action = support::composerKeyAction({.isPress = isPress,
                                                                          .isEnter = true,
                                                                          .shift = shift,
                                                                          .composing = composing,
                                                                          .autoRepeat = autoRepeat,
                                                                          .canSend = canSend()});
    if (action == support::ComposerKeyAction::send) {
        send(_composerText);
    }
    return action != support::ComposerKeyAction::pass;
}

bool SupportChatPageModel::isImagePaste(int key, int modifiers) const
{
    return support::isPageImagePaste(key, Qt::KeyboardModifiers(modifiers), signedIn());
}

// Returns false and changes nothing when there is nothing to send. On success the list goes to the
// newest message and the hint is hidden, as the user is no longer away from it.
bool SupportChatPageModel::send(const QString &text)
{
    if (!support::canSendDraft(text, hasDrafts())) {
        return false;
    }
    // A copy: clearing the input empties the composer text `text` may be.
    const QString message = text;
    Q_EMIT inputCleared();
    common::detach(_notifier->send(message));
    Q_EMIT scrollToBottomRequested();
    _setNewMessagesShown(false);
    return true;
}

// `pixels` is the distance from the newest item and grows towards older ones. With a maxExtent of
// 1000, older messages are asked for from 800 on, and the list counts as away above 80.
void SupportChatPageModel::reportScroll(double pixels, double maxExtent)
{
    if (pixels >= maxExtent - loadOlderMargin) {
        _maybeLoadOlder();
    }
    const bool away = pixels > awayDistance;
    // The second condition hides a hint that is still showing although the list already counted as
    // being at the bottom.
    if (away != _away || (!away && _newMessagesShown)) {
        _away = away;
        if (!away) {
            _setNewMessagesShown(false);
        }
    }
}

// A list that fits without scrolling sends no scroll that could ask for older messages, so its
// extent does it instead. A hidden page is left out.
void SupportChatPageModel::reportExtent(double maxExtent)
{
    if (seams().page.isShown() && maxExtent <= 0.0) {
        _maybeLoadOlder();
    }
}

void SupportChatPageModel::scrollToBottom()
{
    _setNewMessagesShown(false);
    Q_EMIT scrollToBottomRequested();
}

void SupportChatPageModel::confirmEndSession()
{
    common::detach(_confirmEndSession(this, seams()));
}

// Takes the seams by value, so that the dialog and the page can be reached after the waits without
// going through self.
QCoro::Task<void> SupportChatPageModel::_confirmEndSession(QPointer<SupportChatPageModel> self, pannel::PageSeams seams)
{
    if (!seams.dialogs) {
        co_return;
    }
    const auto &texts = l10n::appLocalizations();
    auto *question =
        new pannel::ChoiceModel(texts.supportEndSession(), texts.supportEndSessionConfirm(), {},
                                {{u"cancel"_s, texts.cancel(), false}, {u"confirm"_s, texts.confirm(), false}});
    auto ask = pannel::askChoice(seams.dialogs, question);
    const std::optional<QString> answer = co_await std::move(ask);
    // The question is made here without a parent and must outlive the wait, so it is released only
    // after the answer, before the early return below. A dialog closed without an answer is not
    // "confirm" and ends nothing.
    question->deleteLater();
    if (answer != u"confirm"_s || !self || !seams.page.isShown()) {
        co_return;
    }
    // Kept in the frame, because self may be destroyed while the session is being ended.
    const auto notifier = self->_notifier;
    std::exception_ptr failure;
    try {
        auto ending = notifier->endSession();
        co_await std::move(ending);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is stored and reported only here, after the model and its page have been
    // tested again. Success shows no message from this method; the header follows from the state.
    if (failure && self && seams.page.isShown()) {
        self->_showMessage(common::errorToMessage(failure, texts.supportOffline()));
    }
}

void SupportChatPageModel::addFiles(const QList<support::PickedFile> &files)
{
    // The number of drafts is passed as a function, so it can be read afresh after each added
    // file; a fixed number would be stale from the second file on.
    const auto rejection = support::addFiles(
        files, [this] { return _draftCount(); },
        [this](const support::PickedFile &file) { _notifier->addAttachment(file); });
    if (rejection) {
        _showRejection(*rejection);
    }
}

int SupportChatPageModel::_draftCount() const
{
    // Read from the notifier itself, the object that addAttachment has just changed, not from the
    // watched _state.
    return int(_notifier->state().draftAttachments.size());
}

void SupportChatPageModel::_showRejection(support::AttachmentRejection rejection)
{
    const auto &texts = l10n::appLocalizations();
    switch (rejection) {
    case support::AttachmentRejection::tooLarge:
        _showMessage(texts.supportAttachTooLarge());
        break;
    case support::AttachmentRejection::tooMany:
        _showMessage(texts.supportAttachTooMany());
        break;
    }
}

void SupportChatPageModel::drop(const QList<QUrl> &urls)
{
    if (!signedIn()) {
        return;
    }
    const QList<support::PickedFile> files = support::collectDroppedFiles(urls);
    if (!files.isEmpty()) {
        addFiles(files);
    }
}

void SupportChatPageModel::dropUriList(const QString &text)
{
    drop(support::urlsOfUriList(text));
}

void SupportChatPageModel::paste()
{
    if (signedIn()) {
        common::detach(_paste(this, seams().page));
    }
}

// The picture is written to a file before its fate is known, so each path that does not make it a
// draft has to remove that file.
QCoro::Task<void> SupportChatPageModel::_paste(QPointer<SupportChatPageModel> self, pannel::PageLifetime page)
{
    auto read = support::readClipboardImage(self->_draftCount());
    const support::ClipboardPaste pasted = co_await std::move(read);
    if (!self || !page.isShown()) {
        if (pasted.file) {
            support::removePastedFile(*pasted.file);
        }
        co_return;
    }
    if (!pasted.file) {
        // No file has two meanings: a picture that was refused, which is explained, or no picture
        // at all, in which case the view is asked to paste text.
        if (pasted.rejection) {
            self->_showRejection(*pasted.rejection);
        } else {
            Q_EMIT self->pasteTextRequested();
        }
        co_return;
    }
    // The draft may have changed while the picture was written.
    if (const auto refused = support::checkAttachmentIntake(*pasted.file, self->_draftCount())) {
        support::removePastedFile(*pasted.file);
        self->_showRejection(*refused);
        co_return;
    }
    // From here the file belongs to the draft, so it must not be removed any more.
    self->_notifier->addAttachment(*pasted.file);
}

void SupportChatPageModel::attach()
{
    common::detach(_attach(this, seams().page));
}

// Waits twice, for the sheet and for the picker, and tests the model and the page after each, as
// either can go while the user is choosing.
QCoro::Task<void> SupportChatPageModel::_attach(QPointer<SupportChatPageModel> self, pannel::PageLifetime page)
{
    auto sheet = showSupportAttachSheet();
    const std::optional<SupportPickSource> source = co_await std::move(sheet);
    if (!source || !self || !page.isShown()) {
        co_return;
    }
    QList<support::PickedFile> files;
    try {
        auto pick = pickSupportAttachments(*source);
        files = co_await std::move(pick);
    } catch (...) {
        // A picker that throws adds no files and shows no message.
        co_return;
    }
    if (self && page.isShown() && !files.isEmpty()) {
        self->addFiles(files);
    }
}

void SupportChatPageModel::goLogin()
{
    // _goLogin sets the flag before its first wait, so a quick second click does not push another
    // login page.
    if (!_signInRouteOpen) {
        common::detach(_goLogin(this, seams()));
    }
}

QCoro::Task<void> SupportChatPageModel::_goLogin(QPointer<SupportChatPageModel> self, pannel::PageSeams seams)
{
    if (!seams.navigator) {
        co_return;
    }
    self->_signInRouteOpen = true;
    auto signIn = seams.navigator->pushAndWait(pannel::dedicated::routes::loginPage);
    // Resumes when the login page closes, whether the user left it or _onLoginChanged popped it
    // after signing in. Clearing the flag then lets the page be opened again.
    co_await std::move(signIn);
    if (self) {
        self->_signInRouteOpen = false;
    }
}

void SupportChatPageModel::removeDraft(const QString &localId)
{
    _notifier->removeDraftAttachment(localId);
}

void SupportChatPageModel::retryDraft(const QString &localId)
{
    // An id that is no longer among the drafts does nothing. The loop ends right after the retry,
    // since that call may change the list being walked.
    for (const auto &attachment : _notifier->state().draftAttachments) {
        if (attachment->localId == localId) {
            _notifier->retryAttachment(attachment);
            return;
        }
    }
}

void SupportChatPageModel::retry(const QString &localId)
{
    common::detach(_notifier->retry(localId));
}

void SupportChatPageModel::discard(const QString &localId)
{
    _notifier->discard(localId);
}

} // namespace app

#pragma once

#include <functional>
#include <memory>

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

namespace standin {
class StandinHarness;
}

namespace pannel {
class DialogHandle;
}

namespace views_testing {

// Everything the home page reaches, built as start-up builds it, for the
// views' Qt Quick tests and screenshots: a fresh process-wide state and
// container, the controller over a real stand-in core process (its socket
// and home in a scratch directory), the system commands as recording
// stand-ins, the status messages, the state and controller facades and the
// view kit's services. Time is virtual and follows real time while the
// tests run (twice as fast), so the controller's loops and time-outs pass
// as they would, and `advance` jumps ahead.
//
// As `Harness` (module Qel.TestSupport) it also lets the tests set what the
// application would otherwise learn from the account panel or the core.
// The panel address is a FakePanel on loopback, and an application root
// holds the one-dialog queue the pages' dialogs wait on.
class ViewHarness final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewHarness)
    Q_PROPERTY(int retries READ retries NOTIFY retriesChanged)
    Q_PROPERTY(QStringList notices READ notices NOTIFY noticesChanged)
    // How often the controller's back-or-exit hid the window.
    Q_PROPERTY(int hides READ hides NOTIFY hidesChanged)
    // The texts of the update messages shown so far; the last one stays
    // open until closeUpdateMessage.
    Q_PROPERTY(QStringList updateMessages READ updateMessages NOTIFY updateMessagesChanged)
    // The addresses and folders the controller opened.
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)
    // How often the update flow ended the application for the installer.
    Q_PROPERTY(int exitsForUpdate READ exitsForUpdate NOTIFY exitsForUpdateChanged)
    // The progress dialog of showProgress: its cancel presses, and whether
    // its handle reported the close.
    Q_PROPERTY(int progressCancels READ progressCancels NOTIFY progressCancelsChanged)
    Q_PROPERTY(bool progressClosed READ progressClosed NOTIFY progressClosedChanged)
    // The page seams' probes: waits for pushed pages and dialogs that
    // ended, and the last choice (empty for none).
    Q_PROPERTY(int waitsEnded READ waitsEnded NOTIFY seamsChanged)
    Q_PROPERTY(int dialogsEnded READ dialogsEnded NOTIFY seamsChanged)
    Q_PROPERTY(QString lastChoice READ lastChoice NOTIFY seamsChanged)
    // What the pages handed to the share service: "copy: <text>",
    // "file: <path> | <text>" or "text: <text> | <subject>".
    Q_PROPERTY(QStringList shares READ shares NOTIFY sharesChanged)
    // The account panel on loopback, the application's panel address.
    Q_PROPERTY(QString panelOrigin READ panelOrigin CONSTANT)
    // The file panels' stand-ins: how often the open panel showed, the
    // names the save panel offered, and the addresses handed to the
    // desktop's opener.
    Q_PROPERTY(int openPanels READ openPanels NOTIFY filePanelsChanged)
    Q_PROPERTY(QStringList saveNames READ saveNames NOTIFY filePanelsChanged)

public:
    // `dark` picks the dark scheme.
    explicit ViewHarness(bool dark = false, QObject *parent = nullptr);
    ~ViewHarness() override;

    // Moves virtual time forward.
    Q_INVOKABLE void advance(int milliseconds);
    // How far ahead, in virtual milliseconds, the soonest armed timer falls
    // due (0 when one is due now); -1 when none is armed.
    [[nodiscard]] qint64 nextTimerInMs() const;
    // setFollowsRealTime said the other way round: a held clock moves only
    // by advance().
    Q_INVOKABLE void holdClock(bool held);
    // Whether virtual time also moves by itself, twice as fast as real time
    // (it does from the start). Held, it moves only by advance(), so a test
    // decides what a chain of timers sees between two of its steps however
    // slowly the machine runs; let go, it goes on from where it stands.
    Q_INVOKABLE void setFollowsRealTime(bool follows);
    // Processes events until the core link and the network are at rest: no
    // core started and still waiting for its connection, no request to the
    // core or over HTTP out, across a flush of posted events, while virtual
    // time moves 3 s through every timer then due. False when that does not
    // come within 20 s. What a core restart refreshes has then landed: a
    // test that finds no more requests knows none was on its way.
    Q_INVOKABLE bool waitForRest();
    // The live scheme turns dark or light, as the root turns it when the
    // theme mode changes.
    Q_INVOKABLE void setDark(bool dark);
    // How many requests of a method the stand-in core received.
    Q_INVOKABLE int requestCount(const QString &method) const;
    // Sets the first-connection state: stage 0 signed out, 1 syncing,
    // 2 ready; phase 0 subscription, 1 profile; error by its name.
    Q_INVOKABLE void setFirstConnect(int stage, int phase, const QString &error, bool retryable, int attempts);
    Q_INVOKABLE void setSignedIn(bool signedIn);
    // The support center's unread flag, as a reply would set it.
    Q_INVOKABLE void setSupportUnread(bool unread);
    // The busy flag, as a long operation sets it (its one second of
    // showing runs on the virtual clock).
    Q_INVOKABLE void setLoading(bool loading);
    // Signs out as the application does: token, flag and account state.
    Q_INVOKABLE void signOut();
    // Signed in with this access token, as the sign-in leaves the state; an
    // empty token signs out.
    Q_INVOKABLE void setAccessToken(const QString &token);
    // How many requests the account panel received under `path`.
    Q_INVOKABLE int panelRequests(const QString &path) const;
    // The controller's prompt to sign in again with this reason, as a
    // signed-in user meets it (shown again even after an earlier one).
    Q_INVOKABLE void promptRelogin(const QString &message);
    // The core is initialised and reports one visible proxy group, or none.
    Q_INVOKABLE void setGroups(bool any);
    Q_INVOKABLE void setMode(const QString &mode);
    Q_INVOKABLE void setCoreStatus(const QString &status);
    Q_INVOKABLE void setLocalIp(const QVariant &address);
    Q_INVOKABLE void pushTraffic(double up, double down);
    Q_INVOKABLE void setTotalTraffic(double up, double down);
    Q_INVOKABLE void setDetection(bool loading, const QString &ip, const QString &countryCode);
    // A settings record as JSON: "patchClashConfig", "networkProps",
    // "vpnProps", "appSetting" or "themeProps", as the configuration holds it.
    Q_INVOKABLE QString recordJson(const QString &name) const;
    // The stored dashboard layout, by card name.
    Q_INVOKABLE QStringList dashboardWidgets() const;
    // The core reports these groups: each {name, type, proxies (names),
    // now, testUrl, icon}; the proxies are of type "Socks5". A running
    // stand-in core answers with them as well.
    Q_INVOKABLE void setProxyGroups(const QVariantList &groups);
    // Stores the choice of the group in the current profile.
    Q_INVOKABLE void selectProxy(const QString &groupName, const QString &proxyName);
    // The current profile's unfolded groups, sorted.
    Q_INVOKABLE QStringList unfoldSet() const;
    // The group the proxies page shows.
    Q_INVOKABLE QString currentGroupName() const;
    // Resolves the start button's pending retry.
    Q_INVOKABLE void finishRetry();
    // Grabs the window of `item` into a PNG file.
    Q_INVOKABLE bool grab(QObject *item, const QString &path) const;
    // The update API offers a release above the running build 100 from now
    // on: {build, mandatory, fallbackUrl, notes, size, package}, the package
    // (signed with the test key, on a loopback server) "good", "paced",
    // "stall" (stops half-way), "dropped" (the connection closes unanswered),
    // "corrupt" (another digest),
    // "badSignature", or "noLink" (an ftp address: no link to offer).
    Q_INVOKABLE void offerUpdate(const QVariantMap &offer);
    Q_INVOKABLE void answerUpToDate();
    // Checks fail (the update API answers 500) until the next offer.
    Q_INVOKABLE void failUpdateChecks();
    // Fresh update checks, stopped or running.
    Q_INVOKABLE void setUpdateChecksStopped(bool stopped);
    // A check of the update flow (the user's own when `manual`), once the
    // application has finished starting.
    Q_INVOKABLE void checkForUpdates(bool manual);
    // The running executable: "bundle" (a writable installation without an
    // installer), "readOnly" (an installation directory nobody can write)
    // or "" (the test program, outside any bundle).
    Q_INVOKABLE void setInstallation(const QString &kind);
    // The installer left this result; the update flow reports it as at a
    // start.
    Q_INVOKABLE void reportUpdaterResult(const QString &status, int build);
    Q_INVOKABLE QString updaterPrefs() const;
    // The progress dialog through the update host, with a model of the
    // release "2.0 (101)" (already ready when `final`), then its states:
    // "downloading" with the received and total bytes, "verifying",
    // "ready" or "failed".
    Q_INVOKABLE void showProgress(bool final);
    Q_INVOKABLE void setProgress(const QString &state, double received, double total);
    // A dialog of the root's dialog layer by its object name
    // ("updateMessageDialog", "updateProgressDialog", ...); null when none.
    Q_INVOKABLE QObject *dialogNamed(const QString &name) const;
    // Closes the open update message with its confirm button.
    Q_INVOKABLE void closeUpdateMessage();
    // The update log's text.
    Q_INVOKABLE QString updateLog() const;
    // Serves `body` as text under `path` on a loopback HTTP server (other
    // paths answer 404) and gives the address of `path`.
    Q_INVOKABLE QString serveText(const QString &path, const QString &body);
    // The same with "text/html": a page for a web view.
    Q_INVOKABLE QString serveHtml(const QString &path, const QString &body);
    // How many requests the server of serveText received for `path` (its
    // query aside), served or not.
    Q_INVOKABLE int servedRequests(const QString &path) const;
    // The configuration the core was last given (its config.yaml), as
    // maps, lists and texts.
    Q_INVOKABLE QVariant coreConfig() const;

    // --- The page seams, as a page model uses them: `context` is a page's
    // PageContext.
    Q_INVOKABLE void push(QObject *context, const QString &routeName, const QVariantMap &arguments = {});
    // Counts `waitsEnded` up when the pushed page is gone.
    Q_INVOKABLE void pushAndWait(QObject *context, const QString &routeName);
    Q_INVOKABLE void pop(QObject *context);
    Q_INVOKABLE void popToFirst(QObject *context);
    Q_INVOKABLE bool canPop(QObject *context) const;
    Q_INVOKABLE QString topRouteName(QObject *context) const;
    // Asks a three-way question (keys "cancel", "cancelContinue" in the
    // error tone, "goPay"); `lastChoice` and `dialogsEnded` follow.
    Q_INVOKABLE void askChoice(QObject *context);
    // Opens a named dialog on a model of the harness; closeDialog closes it
    // through its handle and destroyDialogModel destroys its model.
    Q_INVOKABLE void openDialog(QObject *context, const QString &name);
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void destroyDialogModel();
    Q_INVOKABLE void showMessage(QObject *context, const QString &text, bool isError);
    // A status message of the application (the root's card at the top).
    Q_INVOKABLE void showStatusMessage(const QString &text);
    // A model's step after a wait: takes the page's seams now and, at
    // finishWait, gives their message bar the text (whether or not the page
    // is still shown, which `finishWait` answers).
    Q_INVOKABLE void showMessageAfterWait(QObject *context, const QString &text);
    Q_INVOKABLE bool finishWait();
    // A page of the tests' own under a route name (the application's routes
    // stay).
    Q_INVOKABLE void addPageRoute(const QString &name, const QUrl &url);
    // Signed in with an access token, as the panel's pages need.
    Q_INVOKABLE void signInToPanel();
    // The signed-in account's funds (balance, in cents), here and at the
    // loopback panel.
    Q_INVOKABLE void setAccountFunds(double cents);
    // The loopback panel answers a path with this JSON text.
    Q_INVOKABLE void answerPanel(const QString &method, const QString &path, const QString &json);
    // An order of the loopback panel changes its status (3 paid, 2
    // cancelled).
    Q_INVOKABLE void setOrderStatus(const QString &tradeNo, int status);
    // From now on the panel's subscription is of another plan (with
    // another token), and its subscription profile address serves a
    // profile: what a paid plan order brings.
    Q_INVOKABLE void activatePanelPlan(int planId);
    // The panel's account and subscription are its fixtures' again.
    Q_INVOKABLE void resetPanelAccount();
    // The loopback panel's requests to a path, and the body of one.
    Q_INVOKABLE int panelRequestCount(const QString &path) const;
    Q_INVOKABLE QString panelRequestBody(const QString &path, int index) const;
    // --- The dedicated machine API of the loopback panel: the catalog and
    // the machine list as the panel's JSON (a test changes them between
    // polls), an order of the user (the order table's JSON), how many
    // requests reached a dedicated route ("/offers", "/fetch", ...) and the
    // interval the shared state polls its machine list at (0 for none).
    Q_INVOKABLE void setDedicatedCatalog(const QString &json);
    Q_INVOKABLE void setDedicatedMachines(const QString &json);
    Q_INVOKABLE void putOrder(const QString &json);
    Q_INVOKABLE int dedicatedRequests(const QString &route) const;
    Q_INVOKABLE int dedicatedPollInterval() const;
    // Signed in with a sample for the screenshots: three offers, an unpaid
    // order and machines running, being set up (slowly), stopped for
    // traffic, expired and failed.
    Q_INVOKABLE void loadDedicatedSample();
    // The shared dedicated state starts again, as after a sign-out.
    Q_INVOKABLE void resetDedicated();
    // The application's route and dialog names.
    Q_INVOKABLE QStringList pageRouteNames() const;
    Q_INVOKABLE QStringList dialogRouteNames() const;

    // --- The support desk on the panel (FakeSupportDesk) and the files of
    // the support chat.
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

    // --- The dedicated pages: their terms and refund quote as the panel's
    // JSON, a machine put into the list, the next `times` answers of a
    // dedicated route replaced (status 0 drops the connection; with
    // `applyFirst` the panel acts on the request first), after `delayMs`
    // of virtual time.
    Q_INVOKABLE void setDedicatedTerms(const QString &json);
    Q_INVOKABLE void setDedicatedRefundQuote(const QString &json);
    Q_INVOKABLE void putDedicatedMachine(const QString &json);
    Q_INVOKABLE void scriptDedicated(const QString &method, const QString &route, int status, const QString &json,
                                     int delayMs, int times, bool applyFirst);
    // The shared dedicated state fetches its catalog and machines; whether
    // it holds a catalog now.
    Q_INVOKABLE void refreshDedicated();
    Q_INVOKABLE bool dedicatedCatalogLoaded() const;
    // The unpaid dedicated orders the panel created, and its clock.
    Q_INVOKABLE int dedicatedOrders() const;
    // Those orders are cancelled, so later tests find no unpaid order.
    Q_INVOKABLE void cancelDedicatedOrders();
    Q_INVOKABLE double panelNow() const;

    // The stand-in core's script and request log (C++ callers).
    [[nodiscard]] standin::StandinHarness &standin() const;

    [[nodiscard]] int retries() const { return _retries; }
    [[nodiscard]] QStringList notices() const { return _notices; }
    [[nodiscard]] int hides() const { return _hides; }
    [[nodiscard]] QStringList updateMessages() const { return _updateMessages; }
    [[nodiscard]] QStringList openedUrls() const { return _openedUrls; }
    [[nodiscard]] int exitsForUpdate() const { return _exitsForUpdate; }
    [[nodiscard]] int progressCancels() const { return _progressCancels; }
    [[nodiscard]] bool progressClosed() const { return _progressClosed; }
    [[nodiscard]] int waitsEnded() const { return _waitsEnded; }
    [[nodiscard]] int dialogsEnded() const { return _dialogsEnded; }
    [[nodiscard]] QString lastChoice() const { return _lastChoice; }
    [[nodiscard]] QString panelOrigin() const;
    [[nodiscard]] int openPanels() const { return _openPanels; }
    [[nodiscard]] QStringList saveNames() const { return _saveNames; }
    [[nodiscard]] QStringList shares() const;

Q_SIGNALS:
    void retriesChanged();
    void noticesChanged();
    void hidesChanged();
    void updateMessagesChanged();
    void openedUrlsChanged();
    void exitsForUpdateChanged();
    void progressCancelsChanged();
    void progressClosedChanged();
    void seamsChanged();
    void filePanelsChanged();
    void sharesChanged();

private:
    void _answerGroupsFromCore(const QVariantList &groups) const;

    struct Parts;
    std::unique_ptr<Parts> _parts;
    QTimer _followRealTime;
    QElapsedTimer _real;
    qint64 _moved = 0;
    int _retries = 0;
    int _hides = 0;
    QStringList _notices;
    QStringList _updateMessages;
    QStringList _openedUrls;
    int _exitsForUpdate = 0;
    int _progressCancels = 0;
    bool _progressClosed = false;
    std::function<void()> _finishRetry;
    int _waitsEnded = 0;
    int _dialogsEnded = 0;
    QString _lastChoice;
    std::shared_ptr<pannel::DialogHandle> _dialog;
    QPointer<QObject> _dialogModel;
    std::function<bool()> _finishWait;
    int _openPanels = 0;
    QStringList _pickedFiles;
    QString _saveTarget;
    QStringList _saveNames;
};

} // namespace views_testing

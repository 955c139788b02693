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
    // The page seams' probes: waits for pushed pages and dialogs that
    // ended, and the last choice (empty for none).
    Q_PROPERTY(int waitsEnded READ waitsEnded NOTIFY seamsChanged)
    Q_PROPERTY(int dialogsEnded READ dialogsEnded NOTIFY seamsChanged)
    Q_PROPERTY(QString lastChoice READ lastChoice NOTIFY seamsChanged)
    // The account panel on loopback, the application's panel address.
    Q_PROPERTY(QString panelOrigin READ panelOrigin CONSTANT)

public:
    // `dark` picks the dark scheme.
    explicit ViewHarness(bool dark = false, QObject *parent = nullptr);
    ~ViewHarness() override;

    // Moves virtual time forward.
    Q_INVOKABLE void advance(int milliseconds);
    // The live scheme turns dark or light, as the root turns it when the
    // theme mode changes.
    Q_INVOKABLE void setDark(bool dark);
    // How many requests of a method the stand-in core received.
    Q_INVOKABLE int requestCount(const QString &method) const;
    // Sets the first-connection state: stage 0 signed out, 1 syncing,
    // 2 ready; phase 0 subscription, 1 profile; error by its name.
    Q_INVOKABLE void setFirstConnect(int stage, int phase, const QString &error, bool retryable, int attempts);
    Q_INVOKABLE void setSignedIn(bool signedIn);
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
    // now, testUrl, icon}; the proxies are of type "Socks5".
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
    // Closes the open update message with its confirm button.
    Q_INVOKABLE void closeUpdateMessage();
    // The update log's text.
    Q_INVOKABLE QString updateLog() const;
    // Serves `body` as text under `path` on a loopback HTTP server (other
    // paths answer 404) and gives the address of `path`.
    Q_INVOKABLE QString serveText(const QString &path, const QString &body);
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
    // The signed-in account's funds (balance, in cents).
    Q_INVOKABLE void setAccountFunds(double cents);
    // The loopback panel answers a path with this JSON text.
    Q_INVOKABLE void answerPanel(const QString &method, const QString &path, const QString &json);
    // The loopback panel's requests to a path, and the body of one.
    Q_INVOKABLE int panelRequestCount(const QString &path) const;
    Q_INVOKABLE QString panelRequestBody(const QString &path, int index) const;
    // The application's route and dialog names.
    Q_INVOKABLE QStringList pageRouteNames() const;
    Q_INVOKABLE QStringList dialogRouteNames() const;

    // The stand-in core's script and request log (C++ callers).
    [[nodiscard]] standin::StandinHarness &standin() const;

    [[nodiscard]] int retries() const { return _retries; }
    [[nodiscard]] QStringList notices() const { return _notices; }
    [[nodiscard]] int hides() const { return _hides; }
    [[nodiscard]] QStringList updateMessages() const { return _updateMessages; }
    [[nodiscard]] int waitsEnded() const { return _waitsEnded; }
    [[nodiscard]] int dialogsEnded() const { return _dialogsEnded; }
    [[nodiscard]] QString lastChoice() const { return _lastChoice; }
    [[nodiscard]] QString panelOrigin() const;

Q_SIGNALS:
    void retriesChanged();
    void noticesChanged();
    void hidesChanged();
    void updateMessagesChanged();
    void seamsChanged();

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
    QTimer _followRealTime;
    QElapsedTimer _real;
    qint64 _moved = 0;
    int _retries = 0;
    int _hides = 0;
    QStringList _notices;
    QStringList _updateMessages;
    std::function<void()> _finishRetry;
    int _waitsEnded = 0;
    int _dialogsEnded = 0;
    QString _lastChoice;
    std::shared_ptr<pannel::DialogHandle> _dialog;
    QPointer<QObject> _dialogModel;
    std::function<bool()> _finishWait;
};

} // namespace views_testing

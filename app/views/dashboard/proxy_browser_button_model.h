#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "plugins/proxy_browser_service.h"
#include "qel_export.h"

namespace app {

// What the proxied-browser button reaches besides the browser service: the
// restart question (true only when the user confirmed), the message area
// and the local port to use, read at each launch.
struct ProxyBrowserButtonLinks
{
    std::function<QCoro::Task<bool>(QString name)> confirmRestart;
    std::function<void(const QString &text)> message;
    std::function<qint64()> port;
};

// The proxied-browser button of the dashboard's bar: finds an installed
// Chrome or Edge (when made and whenever the application comes back to the
// foreground) and opens it through the local proxy port. A launch that
// finds the browser running asks to restart it, launches again, and when
// it still runs asks the browser to quit (never by force) before a third
// launch. Every outcome ends as a message or as the button's disappearance,
// and the button always leaves its busy state. A discovery overtaken by a
// newer one, or finishing after the button went, is dropped.
class QEL_EXPORT ProxyBrowserButtonModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ProxyBrowserButtonModel)

    Q_PROPERTY(bool hasBrowser READ hasBrowser NOTIFY browserChanged)
    Q_PROPERTY(bool isEdge READ isEdge NOTIFY browserChanged)
    Q_PROPERTY(QString browserName READ browserName NOTIFY browserChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY busyChanged)
    Q_PROPERTY(bool proxyRunning READ proxyRunning WRITE setProxyRunning NOTIFY proxyRunningChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY tooltipChanged)

public:
    explicit ProxyBrowserButtonModel(QObject *parent = nullptr);
    // With its own service and links (tests).
    ProxyBrowserButtonModel(plugins::ProxyBrowserService &service, ProxyBrowserButtonLinks links,
                            QObject *parent = nullptr);
    ~ProxyBrowserButtonModel() override;

    [[nodiscard]] bool hasBrowser() const { return _browser.has_value(); }
    [[nodiscard]] bool isEdge() const { return _browser && _browser->kind == ProxyBrowserKind::edge; }
    [[nodiscard]] QString browserName() const { return _browser ? _browser->name : QString(); }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] bool confirming() const { return _confirming; }
    [[nodiscard]] bool proxyRunning() const { return _proxyRunning; }
    void setProxyRunning(bool running);
    [[nodiscard]] QString tooltip() const;
    [[nodiscard]] int discoveryCounter() const { return _discoveryCounter; }

    // A press: nothing while busy or with no browser.
    Q_INVOKABLE void open();
    // The answer to `restartAsked`, when the view asks the user.
    Q_INVOKABLE void answerRestart(bool confirmed);
    // Looks for the browser again (the application came to the foreground).
    Q_INVOKABLE void discover();

Q_SIGNALS:
    void browserChanged();
    void busyChanged();
    void proxyRunningChanged();
    void tooltipChanged();
    // The view asks whether to restart the browser; answerRestart replies.
    void restartAsked(const QString &name);

private:
    QCoro::Task<void> _discover();
    QCoro::Task<void> _open();
    QCoro::Task<bool> _confirmRestart(QString name);
    void _handleResult(ProxyBrowserLaunchResult result);
    void _message(const QString &text);
    void _setBusy(bool busy, bool confirming);
    [[nodiscard]] QCoro::Task<ProxyBrowserLaunchResult> _launch(plugins::ProxyBrowser browser);

    plugins::ProxyBrowserService &_service;
    ProxyBrowserButtonLinks _links;
    std::optional<plugins::ProxyBrowser> _browser;
    bool _busy = false;
    bool _confirming = false;
    bool _proxyRunning = false;
    int _discoveryCounter = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::optional<common::Completer<bool>> _restartAnswer;
};

} // namespace app

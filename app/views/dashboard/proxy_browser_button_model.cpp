/*
 * Finds a browser through the service and opens it through the local proxy port, keeping the
 * button's state in step. Discovery fills _browser on its own schedule, while a press runs _open,
 * which works on its own copy of that browser and chains launches, the restart question and the
 * quit request. These tasks are detached and can outlive the model, so those that use members
 * after a wait hold a copy of _alive and test it first. Everything the view shows changes through
 * signals sent on a real difference only.
 */
#include "proxy_browser_button_model.h"

#include <exception>

#include <QtGui/QGuiApplication>

#include "core/global_state.h"
#include "l10n/l10n.h"
#include "views/dashboard/core_status_model.h"

namespace app {

ProxyBrowserButtonModel::ProxyBrowserButtonModel(QObject *parent)
    : ProxyBrowserButtonModel(plugins::ProxyBrowserService::instance(), {}, parent)
{ }

ProxyBrowserButtonModel::ProxyBrowserButtonModel(plugins::ProxyBrowserService &service, ProxyBrowserButtonLinks links,
                                                 QObject *parent)
    : QObject(parent), _service(service), _links(std::move(links))
{
    // Empty links get the application's own port and notifier. confirmRestart gets no default:
    // left empty, it makes _confirmRestart ask through restartAsked.
    if (!_links.port) {
        _links.port = &CoreStatusModel::mixedPort;
    }
    if (!_links.message) {
        _links.message = [](const QString &text) { core::globalState().showNotifier(text); };
    }
    // The cast gives null without a GUI application; then only the constructor and direct calls to
    // discover() start a search. With `this` as context the connection ends with the model.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                discover();
            }
        });
    }
    discover();
}

ProxyBrowserButtonModel::~ProxyBrowserButtonModel()
{
    // A discovery in flight is dropped; a launch in flight shows nothing.
    ++_discoveryCounter;
    *_alive = false;
    // Ends a wait in _confirmRestart whose answer can no longer come. The flag is cleared first,
    // so the coroutines that resume find the model gone and leave its members alone.
    if (_restartAnswer) {
        _restartAnswer->complete(false);
    }
}

void ProxyBrowserButtonModel::setProxyRunning(bool running)
{
    if (running == _proxyRunning) {
        return;
    }
    _proxyRunning = running;
    Q_EMIT proxyRunningChanged();
    Q_EMIT tooltipChanged();
}

QString ProxyBrowserButtonModel::tooltip() const
{
    // The text depends on the browser's name and on _proxyRunning, which is why a change of either
    // also sends tooltipChanged.
    if (!_browser) {
        return {};
    }
    return _proxyRunning ? l10n::appLocalizations().proxyBrowserTooltip(_browser->name)
                         : l10n::appLocalizations().proxyBrowserDisconnectedTooltip(_browser->name);
}

void ProxyBrowserButtonModel::discover()
{
    common::detach(_discover());
}

void ProxyBrowserButtonModel::open()
{
    // _open reads *_browser without a check and sets _busy before its first wait, so this test
    // both guards that read and turns away a second press.
    if (_busy || !_browser) {
        return;
    }
    common::detach(_open());
}

void ProxyBrowserButtonModel::answerRestart(bool confirmed)
{
    // The completer leaves the member before it completes, so code that runs as a result finds no
    // open question. A second answer, or one nobody asked for, does nothing.
    if (_restartAnswer) {
        auto answer = *_restartAnswer;
        _restartAnswer.reset();
        answer.complete(confirmed);
    }
}

QCoro::Task<void> ProxyBrowserButtonModel::_discover()
{
    // Numbers this search so that only the latest one may store its result: if search 1 still
    // waits when search 2 starts, the counter is 2, and 1 is dropped when it returns.
    const int discovery = ++_discoveryCounter;
    const std::shared_ptr<bool> alive = _alive;
    std::optional<plugins::ProxyBrowser> browser;
    try {
        auto task = _service.discover();
        browser = co_await std::move(task);
    } catch (const std::exception &) {
        // A failed search counts as finding nothing, so a browser found earlier is cleared below
        // as well.
        browser.reset();
    }
    // The flag must be tested first: once the model is gone, _discoveryCounter may not be read.
    if (!*alive || discovery != _discoveryCounter) {
        co_return;
    }
    if (browser != _browser) {
        _browser = browser;
        Q_EMIT browserChanged();
        Q_EMIT tooltipChanged();
    }
}

// Uses members only before its co_await, so it needs no _alive test; the callers make theirs after
// it returns.
QCoro::Task<ProxyBrowserLaunchResult> ProxyBrowserButtonModel::_launch(plugins::ProxyBrowser browser)
{
    // The port is read anew for every launch.
    const int port = static_cast<int>(_links.port());
    auto task = _service.launch(std::move(browser), port);
    co_return co_await std::move(task);
}

QCoro::Task<void> ProxyBrowserButtonModel::_open()
{
    const std::shared_ptr<bool> alive = _alive;
    // A copy, because a discovery during the waits can replace or clear _browser, and later
    // launches and the quit must go to the same browser.
    const plugins::ProxyBrowser browser = *_browser;
    _setBusy(true, false);
    try {
        auto first = _launch(browser);
        const ProxyBrowserLaunchResult result = co_await std::move(first);
        if (!*alive) {
            co_return;
        }
        // Any result but needsRestart ends the attempt here. The longest path is needsRestart,
        // confirmed, needsRestart, quit, then a third launch.
        if (result != ProxyBrowserLaunchResult::needsRestart) {
            _handleResult(result);
        } else {
            auto ask = _confirmRestart(browser.name);
            const bool confirmed = co_await std::move(ask);
            if (!*alive) {
                co_return;
            }
            // A refusal ends the attempt without a message.
            if (confirmed) {
                auto second = _launch(browser);
                const ProxyBrowserLaunchResult again = co_await std::move(second);
                if (!*alive) {
                    co_return;
                }
                if (again != ProxyBrowserLaunchResult::needsRestart) {
                    _handleResult(again);
                } else {
                    // Reached only after the user agreed to a restart and a second launch still
                    // asked for one.
                    auto quit = _service.quit(browser);
                    const bool quitted = co_await std::move(quit);
                    if (!*alive) {
                        co_return;
                    }
                    if (quitted) {
                        auto third = _launch(browser);
                        const ProxyBrowserLaunchResult last = co_await std::move(third);
                        if (!*alive) {
                            co_return;
                        }
                        // There is no fourth launch: needsRestart here goes to _handleResult too,
                        // which reports that the browser could not be quit.
                        _handleResult(last);
                    } else {
                        _message(l10n::appLocalizations().proxyBrowserQuitFailed(browser.name));
                    }
                }
            }
        }
    } catch (const std::exception &) {
        // The exception may come out of a wait that outlasted the model, so the flag is tested
        // here too.
        if (*alive) {
            _message(l10n::appLocalizations().proxyBrowserLaunchFailed(browser.name));
        }
    }
    // Success, refusal and failure all come through here; the early returns above are taken only
    // when the model is gone, so a living button leaves its busy state.
    if (*alive) {
        _setBusy(false, false);
    }
}

QCoro::Task<bool> ProxyBrowserButtonModel::_confirmRestart(QString name)
{
    const std::shared_ptr<bool> alive = _alive;
    _setBusy(true, true);
    bool confirmed = false;
    try {
        if (_links.confirmRestart) {
            auto ask = _links.confirmRestart(name);
            confirmed = co_await std::move(ask);
        } else {
            // The local completer is awaited and the copy in the member is completed, so both must
            // share one result. The member is set before the signal because a directly connected
            // view may answer inside its handler.
            const common::Completer<bool> answer;
            _restartAnswer = answer;
            Q_EMIT restartAsked(name);
            confirmed = co_await answer.future();
        }
    } catch (const std::exception &) {
        // A question that fails counts as a refusal.
        confirmed = false;
    }
    // Ends only the confirming mark; busy stays set, since _open still has work to do and clears
    // it itself.
    if (*alive) {
        _setBusy(true, false);
    }
    co_return confirmed;
}

void ProxyBrowserButtonModel::_handleResult(ProxyBrowserLaunchResult result)
{
    const QString name = _browser ? _browser->name : QString();
    switch (result) {
    case ProxyBrowserLaunchResult::launched:
        return;
    // Comes only from the third launch, as _open deals with the first two needsRestart results
    // itself.
    case ProxyBrowserLaunchResult::needsRestart:
        _message(l10n::appLocalizations().proxyBrowserQuitFailed(name));
        return;
    // The browser could not be used, so the message is followed by a new search that brings the
    // button up to date.
    case ProxyBrowserLaunchResult::unavailable:
        _message(l10n::appLocalizations().proxyBrowserUnavailable(name));
        discover();
        return;
    case ProxyBrowserLaunchResult::proxyUnavailable:
        _message(l10n::appLocalizations().proxyBrowserProxyUnavailable());
        return;
    case ProxyBrowserLaunchResult::proxyAuthenticationRequired:
        _message(l10n::appLocalizations().proxyBrowserAuthenticationRequired());
        return;
    }
}

void ProxyBrowserButtonModel::_message(const QString &text)
{
    if (_links.message) {
        _links.message(text);
    }
}

void ProxyBrowserButtonModel::_setBusy(bool busy, bool confirming)
{
    if (busy == _busy && confirming == _confirming) {
        return;
    }
    _busy = busy;
    _confirming = confirming;
    Q_EMIT busyChanged();
}

} // namespace app

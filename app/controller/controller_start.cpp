// The controller's start after the first frame, the deep-link listener and
// the tray rebuild.
#include <exception>

#include <QtCore/QFile>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/global_state.h"
#include "core/link_manager.h"
#include "l10n/deep_link_confirmation.h"
#include "l10n/l10n.h"
#include "providers/derived_providers.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

using controller_parts::state;

namespace {

// Runs a step that is started and not awaited; a failure is logged.
void startStep(const QString &name, std::function<QCoro::Task<void>()> step)
{
    // The name and the step are parameters of the inner coroutine, not captures: parameters are
    // moved into its frame, while captures would die with this temporary lambda at its first
    // suspension.
    common::detach([](QString stepName, std::function<QCoro::Task<void>()> run) -> QCoro::Task<void> {
        try {
            // Called inside the try block, so a step that throws before it returns its task is
            // logged just like one that fails while awaited.
            auto task = run();
            co_await std::move(task);
        } catch (const std::exception &error) {
            common::commonPrint().log(stepName + u" failed: "_s + common::errorText(error), LogLevel::warning);
        }
    }(name, std::move(step)));
}

} // namespace

// Profile updates, the local address and auto-launch are merely started and run beside the rest.
// The preferences check, the connection, the core's initialisation and the run status are awaited
// one after another, and a core that fails does not end the start.
QCoro::Task<void> AppController::init()
{
    if (_options.installErrorHandler) {
        _options.installErrorHandler();
    }
    updateTray();
    startStep(u"autoUpdateProfiles"_s, [this] { return autoUpdateProfiles(); });
    // The connectivity service reports changes only: the local address of
    // the network in use at start is read here.
    startStep(u"localIp"_s, [this] { return updateLocalIp(); });
    if (_options.updateAutoLaunchStatus) {
        const bool wanted = state().config().appSetting().autoLaunch();
        startStep(u"autoLaunch"_s, [this, wanted] { return _options.updateAutoLaunchStatus(wanted); });
    }
    // With silent launch on and no hideWindow hook nothing happens to the window: showWindow
    // belongs to the other branch and is not a fallback.
    if (state().config().appSetting().silentLaunch()) {
        if (_options.hideWindow) {
            _options.hideWindow();
        }
    } else if (_options.showWindow) {
        _options.showWindow();
    }

    auto preference = _handlePreference();
    co_await std::move(preference);
    // _handlePreference leaves through handleExit when the preferences cannot be used. Going on
    // would connect the core that the exit steps have just shut down.
    if (_exiting) {
        co_return;
    }
    try {
        auto connect = _connectCore();
        co_await std::move(connect);
    } catch (const std::exception &error) {
        // The status is disconnected and the message shown by the connect
        // step; the start goes on without the core.
        common::commonPrint().log(u"init: "_s + common::errorText(error), LogLevel::warning);
    }
    // Reached after a failed connection too, so the marker says that the start came this far, not
    // that the core is up.
    if (_options.writeUpdateHealthyMarker) {
        try {
            auto marker = _options.writeUpdateHealthyMarker();
            co_await std::move(marker);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"healthy marker: "_s + common::errorText(error), LogLevel::warning);
        }
    }
    try {
        auto initCore = _initCore();
        co_await std::move(initCore);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"init core: "_s + common::errorText(error), LogLevel::warning);
    }
    auto status = _initStatus();
    co_await std::move(status);
    // Set whether or not the core steps above succeeded, and after the run status is settled.
    // _reconnectCore sets the same flag after a restart.
    providers::notifier(providers::initProvider)->setValue(true);
    if (_options.startUpdateChecks) {
        _options.startUpdateChecks();
    }
}

QCoro::Task<void> AppController::_initStatus()
{
    // A run already counted as started is kept even with autoRun off: isStart true and autoRun
    // false still give true.
    const bool run = state().isStart() || state().config().appSetting().autoRun();
    try {
        auto update = updateStatus(run);
        co_await std::move(update);
    } catch (const std::exception &error) {
        controller_parts::showStatusMessage(common::errorText(error));
    }
    // Also reached when updateStatus(false) threw, because the failure was turned into a status
    // message above.
    if (!run) {
        addCheckIpNumDebounce();
    }
}

QCoro::Task<void> AppController::_handlePreference()
{
    common::Preferences &preferences = common::preferences();
    // Past this check there is no way back to a normal start: whatever the user answers, the
    // function ends in handleExit.
    if (co_await preferences.isInit()) {
        co_return;
    }
    std::optional<bool> answer;
    if (_options.askMessage) {
        const l10n::AppLocalizations &texts = l10n::appLocalizations();
        auto ask = _options.askMessage(MessageRequest{.title = texts.tip(), .text = texts.cacheCorrupt()});
        answer = co_await std::move(ask);
    }
    // An empty answer, from a missing askMessage hook or a prompt closed without a choice, is not
    // equal to true, so the file is deleted on an explicit yes alone.
    if (answer == true) {
        const QString file = preferences.filePath();
        if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file)) {
            common::commonPrint().log(u"the preferences file could not be removed"_s, LogLevel::warning);
        }
    }
    auto exit = handleExit();
    co_await std::move(exit);
}

void AppController::initLink()
{
    // A link too long to take is refused before it reaches the listener:
    // the user hears of it.
    if (core::LinkManager *links = core::LinkManager::installedInstance()) {
        links->setOnRefused([] { state().showNotifier(l10n::appLocalizations().deepLinkTooLong()); });
    }
    auto listen = _options.listenForLinks;
    // A listenForLinks hook takes precedence over the installed link manager; with neither, no
    // listener is set up.
    if (!listen) {
        core::LinkManager *links = core::LinkManager::installedInstance();
        if (!links) {
            return;
        }
        listen = [links](std::function<void(const QString &)> callback) {
            links->initAppLinksListen(std::move(callback));
        };
    }
    // The callback keeps a pointer to this controller, so the listener must not call it once the
    // controller is gone.
    listen([this](const QString &url) { common::detach(handleInstallConfigLink(url)); });
}

QCoro::Task<void> AppController::handleInstallConfigLink(QString url)
{
    // Without a way to ask, the link is dropped: a link from outside must not replace the user's
    // profiles unconfirmed.
    if (!_options.askMessage) {
        co_return;
    }
    const l10n::DeepLinkConfirmation confirmation = l10n::deepLinkConfirmation(l10n::appLocalizations(), url);
    // Stays empty if asking throws, which the check below treats as a refusal.
    std::optional<bool> answer;
    try {
        auto ask = _options.askMessage(MessageRequest{.title = confirmation.title,
                                                      .text = confirmation.textBefore,
                                                      .emphasised = confirmation.address,
                                                      .textAfter = confirmation.textAfter});
        answer = co_await std::move(ask);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"deep link: "_s + common::errorText(error), LogLevel::warning);
    }
    if (answer != true) {
        co_return;
    }
    // A profile added by a link replaces the others (added before they go).
    auto add = addProfileFormURL(url, {.replace = ReplaceScope::all, .confirm = true});
    co_await std::move(add);
}

void AppController::updateTray()
{
    if (!_options.updateTrayMenu) {
        return;
    }
    // The menu gets the tray state as it is at this moment, so a later change needs another call.
    _options.updateTrayMenu(providers::container().read(providers::trayStateProvider));
}

} // namespace app

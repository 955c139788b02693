/*
 * Carries calls from the views to the controller along two paths: coroutine work goes through run,
 * which detaches it, and plain calls go through runNow, which finishes them before returning. Both
 * drop the action when no controller is installed. Slots that take an int check its range, cast it
 * and forward to the typed functions that C++ callers use directly.
 */
#include "controller_facade.h"

#include <exception>

#include <QtCore/QSizeF>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "common/common_print.h"
#include "common/credential_store.h"
#include "common/future_ext.h"
#include "controller.h"
#include "core/config_generation.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/first_connect_state.h"
#include "providers/providers.h"

using namespace Qt::StringLiterals;

namespace app {

// The casts below rely on equal numbering, and only the last values are compared here. Keep the
// order of the other entries in step by hand, since two swapped ones would still compile.
static_assert(PageForeign::Tools == static_cast<int>(PageLabel::tools));
static_assert(ModesForeign::Direct == static_cast<int>(Mode::direct));

namespace {

bool hasController()
{
    return AppController::installedInstance() != nullptr;
}

} // namespace

ControllerFacade::ControllerFacade(QObject *parent) : QObject(parent) { }

ControllerFacade::~ControllerFacade() = default;

void ControllerFacade::run(std::function<QCoro::Task<void>()> task)
{
    if (!hasController()) {
        return;
    }
    // The caller returns without waiting, so an action may outlive the call and must capture by
    // value.
    common::detach(appController().safeRun(std::move(task)));
}

void ControllerFacade::runNow(const std::function<void()> &action)
{
    if (!hasController()) {
        return;
    }
    try {
        action();
    } catch (const std::exception &error) {
        // The exception ends here as a log line, so the calling view carries on.
        common::commonPrint().log(u"view action failed: "_s + QString::fromUtf8(error.what()));
    }
}

void ControllerFacade::goTo(PageLabel label)
{
    runNow([label] { appController().toPage(label); });
}

void ControllerFacade::setMode(Mode mode)
{
    runNow([mode] { appController().changeMode(mode); });
}

void ControllerFacade::setRunning(bool isStart)
{
    run([isStart] { return appController().updateStatus(isStart); });
}

void ControllerFacade::toPage(int page)
{
    // Tools is 6, so -1 and 7 both stop here before the cast.
    if (page < PageForeign::Dashboard || page > PageForeign::Tools) {
        return;
    }
    goTo(static_cast<PageLabel>(page));
}

void ControllerFacade::handleBackOrExit()
{
    run([] { return appController().handleBackOrExit(); });
}

void ControllerFacade::updateStatus(bool isStart)
{
    setRunning(isStart);
}

void ControllerFacade::changeMode(int mode)
{
    if (mode < ModesForeign::Rule || mode > ModesForeign::Direct) {
        return;
    }
    setMode(static_cast<Mode>(mode));
}

void ControllerFacade::restartCore()
{
    run([] { return appController().restartCore(); });
}

void ControllerFacade::updateViewSize(double width, double height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    runNow([width, height] { appController().updateViewSize(QSizeF(width, height)); });
}

void ControllerFacade::retry()
{
    run([] { return providers::notifier(pannel::firstConnectStateProvider)->notifier().retry(); });
}

void ControllerFacade::requestGc()
{
    // This lambda is itself a coroutine, so it captures nothing: captures live in the closure, not
    // in the coroutine frame, and would dangle if the closure went first.
    run([]() -> QCoro::Task<void> {
        auto task = core::coreController().requestGc();
        co_await std::move(task);
    });
}

void ControllerFacade::copyControllerSecret()
{
    QGuiApplication::clipboard()->setText(core::controllerSecret(common::credentialStore()));
    core::globalState().showNotifier(l10n::appLocalizations().secretCopied());
}

void ControllerFacade::showNotice(const QString &text)
{
    core::globalState().showNotifier(text);
}

void ControllerFacade::checkUpdate()
{
    if (!hasController()) {
        return;
    }
    // Calls safeRun directly because run has no way to pass options, hence the separate controller
    // check above.
    common::detach(
        appController().safeRun([] { return appController().updateFlow().autoCheckUpdate(true); },
                                SafeRunOptions{.title = l10n::appLocalizations().checkUpdate(), .needLoading = true}));
}

} // namespace app

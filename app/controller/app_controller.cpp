// Construction of the application controller, the process-wide instance,
// safeRun's reporting and the state it reads at the moment of an operation.
#include <exception>

#include "common/common_print.h"
#include "common/credential_store.h"
#include "common/debouncer.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/runtime_providers.h"
#include "system.h"

using namespace Qt::StringLiterals;

namespace app {

namespace controller_parts {

core::GlobalState &state()
{
    return core::globalState();
}

void setCoreStatus(CoreStatus status)
{
    providers::notifier(providers::coreStatusProvider)->setValue(status);
}

void showStatusMessage(const QString &text)
{
    state().showNotifier(text);
}

} // namespace controller_parts

using controller_parts::state;

namespace {

// The callbacks read the global state when the generator calls them, not when it is built, so a
// generation sees the configuration of that moment. Only the script time limit is fixed at
// construction.
core::ConfigGenerator makeGenerator(std::chrono::milliseconds scriptTimeLimit)
{
    core::ConfigGenerator::Dependencies dependencies;
    dependencies.getConfig = [](const QString &profileId) { return core::coreController().getConfig(profileId); };
    dependencies.settings = [] {
        core::GenerationSettings settings = core::generationSettingsOf(state().config(), state().ua());
        // The secret comes from the credential store rather than from the configuration, so it is
        // filled in separately on each read of the settings.
        settings.controllerSecret = core::controllerSecret(common::credentialStore());
        return settings;
    };
    dependencies.setupParams = [] { return core::getSetupParams(state().config()); };
    // The text is the encoding of setupParams() at this same moment; the
    // core controller encodes the record itself.
    dependencies.setupCore = [](const QString &) {
        return core::coreController().setupConfig(core::getSetupParams(state().config()));
    };
    dependencies.scriptTimeLimit = scriptTimeLimit;
    return core::ConfigGenerator(std::move(dependencies));
}

} // namespace

// Members are initialised in their declaration order, and _options has to stay declared before
// _generator and _updateFlow, which read it. The parameter is already moved from by then, so the
// later initialisers use _options. Several callbacks capture this, so the controller must stay at
// one address for as long as they can be called.
AppController::AppController(AppControllerOptions options)
    : _options(std::move(options)),
      _generator(makeGenerator(_options.scriptTimeLimit)),
      _tunAuthorization({
          .isRealTunEnabled = [] { return state().appState().realTunEnable(); },
          .setRealTunEnabled =
              [](bool enable) { providers::notifier(providers::realTunEnableProvider)->setValue(enable); },
          .authorizeCore = [] { return app::system().authorizeCore(); },
          .restartCore = [this] { return restartCore(); },
      }),
      _updateFlow({
          .dialogs = _options.updateDialogs,
          .openUrl = _options.openUrl,
          .executablePath = _options.executablePath,
          .isStart = [this] { return _isStart(); },
          .setupConfig = [this] { return _setupClashConfig(); },
          .exitForUpdate = [this] { return _options.exitForUpdate ? _options.exitForUpdate() : handleExit(); },
      })
{ }

AppController::~AppController()
{
    stopProfileAutoUpdate();
    // Pending debounced calls reach into this controller.
    common::Debouncer &debouncer = common::debouncer();
    // Each tag is a debouncer key whose waiting call could otherwise fire after the controller is
    // gone. A new debounced operation that uses this controller needs its tag in this list.
    for (const FunctionTag tag : {FunctionTag::applyProfile, FunctionTag::updateGroups, FunctionTag::updateClashConfig,
                                  FunctionTag::changeProxy, FunctionTag::updateDelay, FunctionTag::loadedProvider}) {
        debouncer.cancel(tag);
    }
    // Only the installed controller clears the process-wide slot; destroying another one leaves
    // the installed instance in place.
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

void AppController::_loadingStart()
{
    providers::notifier(providers::loadingProvider)->start();
}

void AppController::_loadingStop()
{
    providers::notifier(providers::loadingProvider)->stop();
}

// Logs every failure, then shows it in one of two ways. The dialog needs both silence == false and
// a showMessage callback; otherwise the text becomes a status message. safeRun passes silence as
// true whenever needLoading is set.
void AppController::_reportFailure(const std::optional<QString> &title, const QString &failure, bool silence)
{
    // A title "sync" with the failure "timeout" logs "sync===> timeout"; without a title the line
    // starts with "null".
    common::commonPrint().log(title.value_or(u"null"_s) + u"===> "_s + failure, LogLevel::warning);
    if (silence || !_options.showMessage) {
        state().showNotifier(failure);
    } else {
        _options.showMessage(l10n::appLocalizations().tip(), failure);
    }
}

// Rethrows the stored exception to find its type, since an exception_ptr cannot be inspected
// directly. The pointer must not be null; safeRun calls this only after it has caught something.
// Handlers are tried from top to bottom, so the std::exception case must stay below common::Error.
QString AppController::_failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const common::Error &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return l10n::appLocalizations().failReasonUnknown();
    }
}

std::optional<models::Profile> AppController::_currentProfile() const
{
    return state().config().currentProfile();
}

models::SetupState AppController::_currentSetupState() const
{
    // The same inputs whether or not there is a profile, so that a start
    // compares like with like.
    const std::optional<models::Profile> profile = _currentProfile();
    // Without a current profile the id is an empty string and the rest still comes from the
    // configuration.
    return core::getSetupState(state().config(), profile ? profile->id() : QString());
}

bool AppController::_isStart() const
{
    // Running means that a run time is present, whatever its value: a run time of 0 still counts
    // as started.
    return state().appState().runTime().has_value();
}

AppController &AppController::fallbackInstance()
{
    common::missingProcessInstance("application controller");
}

} // namespace app

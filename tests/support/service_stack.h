#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QtCore/QList>
#include <QtCore/QString>

#include "common/app_path.h"
#include "common/auth_response_handler.h"
#include "common/command_runner.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/debouncer.h"
#include "common/mac_os.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "common/system_settings_journal.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "core/global_state.h"
#include "plugins/system_proxy.h"
#include "providers/container.h"
#include "system.h"

namespace testing_support {

using common::Installed;

// The credential store ("credentials") and the preferences document
// ("preferences.json") of one directory, installed in that order: what
// signing in and out and every stored setting write to.
class StoredState
{
public:
    explicit StoredState(const QString &directory)
        : _credentials(directory + u'/' + common::file_names::credentialsDir),
          _preferences(common::PreferencesOptions{.filePath = directory + QStringLiteral("/preferences.json")})
    { }

    [[nodiscard]] common::FileCredentialStore &credentials() { return *_credentials; }
    [[nodiscard]] common::Preferences &preferences() { return *_preferences; }

private:
    Installed<common::FileCredentialStore> _credentials;
    Installed<common::Preferences> _preferences;
};

// The parts of the service stack, in the order it installs them.
enum class StackPart {
    commands,
    storedState,
    journal,
    request,
    authResponses,
    macOS,
    system,
    systemProxy,
    debouncer,
    state,
    container,
    events,
};

struct ServiceStackOptions
{
    // The home directory of the run: the directories, the stored state and
    // the system settings journal.
    QString homeDir;
    // The core program app::System reports; without one app::System is left
    // out.
    std::function<QString()> corePath;
    // The outside commands run for real (a child process that finds
    // stand-ins on PATH); by default a test installs its own stand-ins.
    bool realCommands = false;
    // What the test leaves out, to go without or to install its own.
    QList<StackPart> without;
};

// The process-wide services as start-up installs them, on a home directory
// of the test's: each part installed after those it uses and removed before
// them. The link to the core and the core controller come last, when a test
// makes them.
class ServiceStack
{
public:
    explicit ServiceStack(ServiceStackOptions options) : _paths(common::AppPathOverrides{.homeDir = options.homeDir})
    {
        const auto wanted = [&](StackPart part) {
            return !options.without.contains(part) && (part != StackPart::commands || options.realCommands)
                   && (part != StackPart::system || options.corePath);
        };
        const QString &home = options.homeDir;
        if (wanted(StackPart::commands)) {
            _commands.emplace();
        }
        if (wanted(StackPart::storedState)) {
            _storedState.emplace(home);
        }
        if (wanted(StackPart::journal)) {
            _journal.emplace(home + u'/' + common::file_names::systemSettingsJournal);
        }
        if (wanted(StackPart::request)) {
            _request.emplace();
        }
        if (wanted(StackPart::authResponses)) {
            _authResponses.emplace();
        }
        if (wanted(StackPart::macOS)) {
            _macOS.emplace();
        }
        if (wanted(StackPart::system)) {
            _system.emplace(std::move(options.corePath));
        }
        if (wanted(StackPart::systemProxy)) {
            _systemProxy.emplace();
        }
        if (wanted(StackPart::debouncer)) {
            _debouncer.emplace();
        }
        if (wanted(StackPart::state)) {
            _state.emplace();
        }
        if (wanted(StackPart::container)) {
            _container.emplace();
        }
        if (wanted(StackPart::events)) {
            _events.emplace();
        }
    }
    ~ServiceStack() { removeCore(); }
    ServiceStack(const ServiceStack &) = delete;
    ServiceStack &operator=(const ServiceStack &) = delete;

    // Each part; the ones left out end the test with bad_optional_access.
    [[nodiscard]] common::AppPath &paths() { return *_paths; }
    [[nodiscard]] common::FileCredentialStore &credentials() { return _storedState.value().credentials(); }
    [[nodiscard]] common::Preferences &preferences() { return _storedState.value().preferences(); }
    [[nodiscard]] common::SystemSettingsJournal &journal() { return *_journal.value(); }
    [[nodiscard]] common::Request &request() { return *_request.value(); }
    [[nodiscard]] common::AuthResponseHandler &authResponses() { return *_authResponses.value(); }
    [[nodiscard]] common::MacOS &macOS() { return *_macOS.value(); }
    [[nodiscard]] app::System &system() { return *_system.value(); }
    [[nodiscard]] plugins::Proxy &systemProxy() { return *_systemProxy.value(); }
    [[nodiscard]] common::Debouncer &debouncer() { return *_debouncer.value(); }
    [[nodiscard]] core::GlobalState &state() { return *_state.value(); }
    [[nodiscard]] providers::ProviderContainer &container() { return *_container.value(); }
    [[nodiscard]] core::CoreEventManager &events() { return *_events.value(); }

    // Makes and installs the link to the core and the core controller on it
    // (those of a previous call go first).
    core::CoreController &makeCore(core::CoreServiceOptions options, core::CoreControllerOptions controllerOptions = {})
    {
        removeCore();
        _coreService.emplace(std::move(options), events());
        _coreController.emplace(**_coreService, paths(), std::move(controllerOptions));
        return **_coreController;
    }
    // Removes the core controller, then the link; nothing when none is made.
    void removeCore()
    {
        _coreController.reset();
        _coreService.reset();
    }
    // The link and the core controller; null before makeCore.
    [[nodiscard]] core::CoreService *coreService() { return _coreService ? &**_coreService : nullptr; }
    [[nodiscard]] core::CoreController *coreController() { return _coreController ? &**_coreController : nullptr; }

private:
    Installed<common::AppPath> _paths;
    std::optional<Installed<common::ProcessCommandRunner>> _commands;
    std::optional<StoredState> _storedState;
    std::optional<Installed<common::SystemSettingsJournal>> _journal;
    std::optional<Installed<common::Request>> _request;
    std::optional<Installed<common::AuthResponseHandler>> _authResponses;
    std::optional<Installed<common::MacOS>> _macOS;
    std::optional<Installed<app::System>> _system;
    std::optional<Installed<plugins::Proxy>> _systemProxy;
    std::optional<Installed<common::Debouncer>> _debouncer;
    std::optional<Installed<core::GlobalState>> _state;
    std::optional<providers::ScopedContainer> _container;
    std::optional<Installed<core::CoreEventManager>> _events;
    std::optional<Installed<core::CoreService>> _coreService;
    std::optional<Installed<core::CoreController>> _coreController;
};

} // namespace testing_support

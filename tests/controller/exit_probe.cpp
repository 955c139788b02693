// A child program for the exit test: the application's services as start-up
// installs them, the core started and connected on its socket, then the
// orderly exit. Arguments: the home directory and the socket path; the core
// and the outside commands come from the environment the test gives it.
#include <cstdio>
#include <exception>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include "common/app_path.h"
#include "common/command_runner.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/debouncer.h"
#include "common/future_ext.h"
#include "common/mac_os.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "common/system_settings_journal.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "core/global_state.h"
#include "plugins/system_proxy.h"
#include "providers/providers.h"

namespace {

QCoro::Task<void> connectThenExit(core::CoreController *coreController, app::AppController *controller)
{
    try {
        auto preload = coreController->preload();
        co_await std::move(preload);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "probe: the core did not connect: %s\n", error.what());
        std::fflush(stderr);
        QCoreApplication::exit(3);
        co_return;
    }
    std::fprintf(stdout, "probe: exiting\n");
    std::fflush(stdout);
    auto exit = controller->handleExit();
    co_await std::move(exit);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: exit_probe <home> <socket> <core>\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    common::AppPath paths(common::AppPathOverrides{.homeDir = home});
    common::ScopedInstance<common::AppPath> pathsInstalled{paths};
    common::FileCredentialStore credentials(home + QStringLiteral("/credentials"));
    common::ScopedInstance<common::CredentialStore> credentialsInstalled{credentials};
    common::Preferences preferences(common::PreferencesOptions{.filePath = home + QStringLiteral("/preferences.json")});
    common::ScopedInstance<common::Preferences> preferencesInstalled{preferences};
    core::GlobalState state;
    common::ScopedInstance<core::GlobalState> stateInstalled{state};
    common::Debouncer debouncer;
    common::ScopedInstance<common::Debouncer> debouncerInstalled{debouncer};
    // The system commands run for real (the test puts stand-ins on PATH).
    common::ProcessCommandRunner commands;
    common::ScopedInstance<common::CommandRunner> commandsInstalled{commands};
    common::SystemSettingsJournal journal(home + u'/' + common::file_names::systemSettingsJournal);
    common::ScopedInstance<common::SystemSettingsJournal> journalInstalled{journal};
    plugins::Proxy systemProxy;
    common::ScopedInstance<plugins::ProxyPlatform> systemProxyInstalled{systemProxy};
    common::MacOS macOS;
    common::ScopedInstance<common::MacOS> macOSInstalled{macOS};
    providers::ScopedContainer container;

    core::CoreEventManager events;
    core::CoreServiceOptions serviceOptions;
    serviceOptions.corePath = QString::fromLocal8Bit(argv[3]);
    serviceOptions.socketPath = QString::fromLocal8Bit(argv[2]);
    core::CoreService service(std::move(serviceOptions), events);
    common::ScopedInstance<core::CoreService> serviceInstalled{service};
    core::CoreController coreController(service, paths);
    common::ScopedInstance<core::CoreController> coreControllerInstalled{coreController};
    app::AppController controller;
    common::ScopedInstance<app::AppController> controllerInstalled{controller};

    QTimer::singleShot(0, [&] { common::detach(connectThenExit(&coreController, &controller)); });
    return application.exec();
}

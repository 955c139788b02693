// Runs the start-up recovery and then a system proxy start with the real
// code, in a process of its own, the way the application does. Prints
// "recovered <bool>" and "started <bool>", then waits until its standard
// input closes or it is killed. Arguments: the port and the bypass domains.
#include <iostream>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/app_path.h"
#include "common/command_runner.h"
#include "common/constants.h"
#include "common/mac_os.h"
#include "common/process_instance.h"
#include "common/system_settings_journal.h"
#include "plugins/system_proxy.h"
#include "plugins/system_settings_recovery.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Qel"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const int port = arguments.value(0).toInt();
    arguments.removeFirst();

    // The services start-up installs for these steps.
    common::AppPath paths;
    common::ScopedInstance<common::AppPath> pathsInstalled{paths};
    common::ProcessCommandRunner commands;
    common::ScopedInstance<common::CommandRunner> commandsInstalled{commands};
    common::SystemSettingsJournal journal(paths.resolvedHomeDir() + u'/' + common::file_names::systemSettingsJournal);
    common::ScopedInstance<common::SystemSettingsJournal> journalInstalled{journal};
    common::MacOS macOS;
    common::ScopedInstance<common::MacOS> macOSInstalled{macOS};

    const bool recovered = QCoro::waitFor(plugins::restoreAfterUncleanExit());
    std::cout << "recovered " << recovered << std::endl;
    const std::optional<bool> started = QCoro::waitFor(plugins::Proxy().startProxy(port, arguments));
    std::cout << "started " << started.value_or(false) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// Runs the start-up recovery and then a system proxy start with the real
// code, in a process of its own, the way the application does. Prints
// "recovered <bool>" and "started <bool>", then waits until its standard
// input closes or it is killed. Arguments: the port and the bypass domains.
#include <iostream>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "plugins/system_proxy.h"
#include "plugins/system_settings_recovery.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Qel"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const int port = arguments.value(0).toInt();
    arguments.removeFirst();

    const bool recovered = QCoro::waitFor(plugins::restoreAfterUncleanExit());
    std::cout << "recovered " << recovered << std::endl;
    const std::optional<bool> started = QCoro::waitFor(plugins::Proxy().startProxy(port, arguments));
    std::cout << "started " << started.value_or(false) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

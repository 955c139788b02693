// Takes the single-instance lock the way start-up does, in a process of its
// own. Prints "locked" while it holds the lock and keeps it until its
// standard input closes; otherwise exits at once with start-up's exit code.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <QtCore/QCoreApplication>

#include "common/app_path.h"
#include "common/process_instance.h"
#include "common/single_instance_lock.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Qel"));
    common::AppPath paths;
    const common::ScopedInstance<common::AppPath> pathsInstalled{paths};
    common::SingleInstanceLock lock;
    const common::ScopedInstance<common::SingleInstanceLock> lockInstalled{lock};

    bool done = false;
    std::optional<int> exitCode;
    [](bool *finished, std::optional<int> *code) -> QCoro::Task<void> {
        *code = co_await common::acquireSingleInstanceOrExitCode();
        *finished = true;
    }(&done, &exitCode);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (exitCode) {
        return *exitCode;
    }
    std::cout << "locked" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

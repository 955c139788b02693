// A child program for the exit test: the application's services as start-up
// installs them, the core started and connected on its socket, then the
// orderly exit. Arguments: the home directory and the socket path; the core
// and the outside commands come from the environment the test gives it.
#include <cstdio>
#include <exception>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "controller.h"
#include "core/core_controller.h"
#include "service_stack.h"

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
    // The system commands run for real (the test puts stand-ins on PATH).
    testing_support::ServiceStack stack{{.homeDir = QString::fromLocal8Bit(argv[1]), .realCommands = true}};
    core::CoreServiceOptions serviceOptions;
    serviceOptions.corePath = QString::fromLocal8Bit(argv[3]);
    serviceOptions.socketPath = QString::fromLocal8Bit(argv[2]);
    core::CoreController &coreController = stack.makeCore(std::move(serviceOptions));
    app::AppController controller;
    common::ScopedInstance<app::AppController> controllerInstalled{controller};

    QTimer::singleShot(0, [&] { common::detach(connectThenExit(&coreController, &controller)); });
    return application.exec();
}

#include "host.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtWidgets/QApplication>

#include "app_delegate.h"
#include "app_entry.h"
#include "common/heap_release.h"
#include "common/method_channel.h"
#include "common/run_identity.h"
#include "main_window.h"
#include "web_engine_setup.h"

using namespace Qt::StringLiterals;

namespace runner {

int runHost(int &argc, char **argv, const std::function<void(QQmlApplicationEngine &)> &afterLoad)
{
    // Before any thread: the threads of the pools, the network and the QML
    // loader share one heap beside the main one.
    common::shareThreadHeaps();
    prepareWebEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Qel"_s);
    QApplication::setApplicationVersion(common::runIdentity().version);

    // The process-wide services come first and go last; termination
    // requests are heard from the start: the start steps finish before a
    // request ends the program.
    const app::ProcessServicesScope services;
    const AppDelegate delegate;
    const MainWindow window(common::BinaryMessenger::instance(), LaunchAtLogin::forThisProgram());

    int exitCode = 1;
    {
        // Made before the start steps: the root view's files load into it
        // on the engine's own thread while the steps run.
        QQmlApplicationEngine engine;
        if (const auto startExitCode = app::startUp(QCoreApplication::arguments(), engine)) {
            return *startExitCode;
        }
        if (app::loadRoot(engine)) {
            if (afterLoad) {
                afterLoad(engine);
            }
            exitCode = QApplication::exec();
        }
    }
    // Items the views let go of while they were destroyed passed to the
    // application, to be deleted later: they go now, before the services
    // they read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The views are gone; now the services they read.
    app::shutDown();
    return exitCode;
}

} // namespace runner

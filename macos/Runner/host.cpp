#include "host.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtWidgets/QApplication>

#include "app_delegate.h"
#include "app_entry.h"
#include "common/method_channel.h"
#include "main_window.h"

using namespace Qt::StringLiterals;

namespace runner {

int runHost(int &argc, char **argv, const std::function<void(QQmlApplicationEngine &)> &afterLoad)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Qel"_s);
    QApplication::setApplicationVersion(QStringLiteral(QEL_VERSION));

    if (const auto exitCode = app::startUp()) {
        return *exitCode;
    }
    const AppDelegate delegate;

    QQmlApplicationEngine engine;
    const MainWindow window(common::BinaryMessenger::instance(), LaunchAtLogin::forThisProgram());
    const QUrl root = app::prepareEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &application, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(root);
    if (afterLoad) {
        afterLoad(engine);
    }
    return QApplication::exec();
}

} // namespace runner

// The host's shell in a process of its own, driven over standard input:
//   host_shell_probe [--handler]
// With --handler the application side answers "pelvane" and prints each
// "shouldTerminate". Commands, one a line: quit, close, hide, reopen, state,
// exit <code>. Prints "ready" once it reads commands.
#include <cstdio>

#include <QtCore/QSocketNotifier>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <unistd.h>

#include "app_delegate.h"
#include "common/host_channels.h"
#include "common/method_channel.h"
#include "common/process_instance.h"
#include "main_window.h"

using namespace Qt::StringLiterals;

namespace {

// Flushes each line because stdout is fully buffered when it is a pipe, and the driving process
// would otherwise wait for output held here.
void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const bool withHandler = QCoreApplication::arguments().contains(u"--handler"_s);

    common::BinaryMessenger messenger;
    // Installed before the host is built, which takes the messenger through instance(). Locals are
    // destroyed in reverse order, so the host goes before the messenger and the temporary folder.
    const common::ScopedInstance<common::BinaryMessenger> messengerInstalled{messenger};
    const runner::AppDelegate delegate;
    // Gives the launch-at-login code a throwaway folder in place of the user's own; it is deleted
    // on exit.
    const QTemporaryDir autostart;
    const runner::MainWindow host(common::BinaryMessenger::instance(),
                                  runner::LaunchAtLogin(autostart.path(), QCoreApplication::applicationFilePath()));
    if (withHandler) {
        // Prints the name of whatever method arrives and answers success to each, so the driver
        // sees the calls in order.
        common::BinaryMessenger::instance().setHandler(common::host_channels::pelvane,
                                                       [](const common::MethodCall &call, common::ReplyCallback reply) {
            say(call.method.toUtf8().constData());
            reply(common::MethodResult::success());
        });
    }

    QWindow window;
    window.resize(320, 240);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Keeps an unfinished line between reads, since one read may end inside a command or bring
    // several. "hi" followed by "de\nstate\n" runs hide, then state.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            // At end of input the descriptor stays readable, so the notifier would fire without
            // end. Only reading stops; the event loop keeps running.
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, count);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "quit") {
                // Qt may let a window or event handler refuse quit(), whereas the exit command
                // below leaves the loop directly with its code.
                QCoreApplication::quit();
            } else if (command == "close") {
                window.close();
            } else if (command == "hide") {
                window.hide();
            } else if (command == "reopen") {
                runner::AppDelegate::handleReopen(QGuiApplication::topLevelWindows());
            } else if (command == "state") {
                say(window.isVisible() ? "visible" : "hidden");
            } else if (command.startsWith("exit ")) {
                // Skips the five characters of "exit "; text that is not a number gives code 0.
                QCoreApplication::exit(command.mid(5).toInt());
            }
        }
    });
    say("ready");
    return QGuiApplication::exec();
}

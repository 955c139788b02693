#include "app_delegate.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <QtCore/QSocketNotifier>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <fcntl.h>
#include <unistd.h>

#include "common/common_print.h"
#include "pelvane_plugin.h"

using namespace Qt::StringLiterals;

namespace runner {

namespace {

constexpr std::array<int, 3> terminationSignals = {SIGTERM, SIGINT, SIGHUP};
constexpr int signalExitBase = 128;

// Written by the signal handler, read on the main thread. The handler only
// writes one byte; everything else happens in the event loop.
std::array<int, 2> signalPipe = {-1, -1};

void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a pending request; dropping this one is fine.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setSignalHandlers(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : terminationSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::instance()->installEventFilter(this);

    if (::pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        common::commonPrint().log(u"Termination signals stay with their defaults: no pipe"_s, LogLevel::warning);
        return;
    }
    _signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(_signalNotifier, &QSocketNotifier::activated, this, &AppDelegate::_onSignalReadable);
    setSignalHandlers(onTerminationSignal);
}

AppDelegate::~AppDelegate()
{
    if (_signalNotifier) {
        setSignalHandlers(SIG_DFL);
        delete _signalNotifier;
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe = {-1, -1};
    }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        // Refused: the platform never ends the program by itself.
        event->ignore();
        _terminationRequest(0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::_onSignalReadable()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        _terminationRequest(byte);
    }
}

void AppDelegate::_terminationRequest(int signal)
{
    PelvanePlugin *plugin = PelvanePlugin::shared();
    const bool delivered = plugin && plugin->quitRequest();
    if (delivered || signal == 0) {
        return;
    }
    // Nobody would ever end the program: a signal then ends it as its default would.
    common::commonPrint().log(u"Termination signal %1 with no exit sequence to run"_s.arg(signal));
    QCoreApplication::exit(signalExitBase + signal);
}

void AppDelegate::handleReopen(const QList<QWindow *> &windows)
{
    for (const QWindow *window : windows) {
        if (window->isVisible()) {
            return;
        }
    }
    for (QWindow *window : windows) {
        if (!window->isVisible()) {
            window->show();
        }
        window->raise();
        window->requestActivate();
    }
}

} // namespace runner

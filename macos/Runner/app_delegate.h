#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class QSocketNotifier;
class QWindow;

namespace runner {

// The application's delegate for the whole run. Every termination request
// (the application's quit event, SIGTERM, SIGINT, SIGHUP) is refused and
// handed to the window extension, whose application-side half runs the exit
// sequence and ends the process with QCoreApplication::exit, which is not
// intercepted. Closing the last window leaves the program running.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    // Installs itself on the application object, which must exist. One
    // delegate at a time catches the signals.
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Shows the windows again when the user starts the program once more:
    // nothing when one is visible, else each window is shown, raised and
    // activated in list order.
    static void handleReopen(const QList<QWindow *> &windows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onSignalReadable();
    // A termination request; `signal` is the signal that carried it, or 0.
    void _terminationRequest(int signal);

    QSocketNotifier *_signalNotifier = nullptr;
};

} // namespace runner

#pragma once

#include <optional>

#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "common/scheduler.h"

class QQuickItem;

namespace app {
class RootView;
}

namespace e2e {

// Watches the dialogs of the running application: it writes a JSON line at
// its start ({"build", "started": process id}), per dialog shown ({"build",
// "dialog": title, "heading", "warning", "text", "buttons", "update": of the
// update flow or not}) and per change of the progress dialog ({"build",
// "progress": fraction, or null while running, "status"}). An update dialog
// whose buttons hold the next label of its script is answered by a click on
// that button; the root's other dialogs are put off with their second button.
// Every status message shown is a line too ({"build", "message": text}), and
// with a screenshot folder each dialog, drawn and not yet answered, is saved
// there as "<build>-<process>-<n>-<what>.png" (the progress dialog once its download
// shows a size).
class UpdateDialogDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDialogDriver)

public:
    UpdateDialogDriver(const QString &eventsPath, QStringList presses, QString screenshotsDir = {});

private Q_SLOTS:
    void _progressChanged();

private:
    void _look();
    void _dialogChanged();
    void _tryPress();
    void _messageChanged();
    void _scheduleShot(const QString &what);
    void _takeShotWhenDue();
    void _write(const QByteArray &line);

    QFile _events;
    QStringList _presses;
    QPointer<app::RootView> _root;
    QPointer<QObject> _progress;
    // The dialog shown, as title, heading and text; none while none is.
    std::optional<QString> _shown;
    // The button to click while the dialog of that text is shown, and the
    // looks left before the next try.
    QString _pressButton;
    QString _pressShown;
    int _pressWait = 0;
    // The picture to take once the looks left run out; none when empty.
    QString _screenshots;
    QString _shotName;
    int _shotWait = 0;
    int _shots = 0;
    bool _progressShot = false;
    common::Timer _watch;
};

} // namespace e2e

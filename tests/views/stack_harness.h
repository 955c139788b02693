#pragma once

#include <memory>

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

namespace standin {
class StandinHarness;
}

namespace views_testing {

struct HarnessParts;

// The bottom of the screens' harness: everything the home page reaches,
// built as start-up builds it (a fresh process-wide state and container, the
// controller over a real stand-in core process, the system commands as
// recording stand-ins, the status messages, the facades, the view kit's
// services and an application root), with the virtual clock, what the
// controller did outwards and a loopback HTTP server of the tests' own.
// The area harnesses build on it (see view_harness.h).
class StackHarness : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackHarness)
    Q_PROPERTY(QStringList notices READ notices NOTIFY noticesChanged)
    // How often the controller's back-or-exit hid the window.
    Q_PROPERTY(int hides READ hides NOTIFY hidesChanged)
    // The addresses and folders the controller opened.
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)
    // How often the update flow ended the application for the installer.
    Q_PROPERTY(int exitsForUpdate READ exitsForUpdate NOTIFY exitsForUpdateChanged)

public:
    ~StackHarness() override;

    // Moves virtual time forward.
    Q_INVOKABLE void advance(int milliseconds);
    // How far ahead, in virtual milliseconds, the soonest armed timer falls
    // due (0 when one is due now); -1 when none is armed.
    [[nodiscard]] qint64 nextTimerInMs() const;
    // setFollowsRealTime said the other way round: a held clock moves only
    // by advance().
    Q_INVOKABLE void holdClock(bool held);
    // Whether virtual time also moves by itself, twice as fast as real time
    // (it does from the start). Held, it moves only by advance(), so a test
    // decides what a chain of timers sees between two of its steps however
    // slowly the machine runs; let go, it goes on from where it stands.
    Q_INVOKABLE void setFollowsRealTime(bool follows);
    // Processes events until the core link and the network are at rest: no
    // core started and still waiting for its connection, no request to the
    // core or over HTTP out, across a flush of posted events, while virtual
    // time moves 3 s through every timer then due. False when that does not
    // come within 20 s. What a core restart refreshes has then landed: a
    // test that finds no more requests knows none was on its way.
    Q_INVOKABLE bool waitForRest();
    // The live scheme turns dark or light, as the root turns it when the
    // theme mode changes.
    Q_INVOKABLE void setDark(bool dark);
    // Grabs the window of `item` into a PNG file.
    Q_INVOKABLE bool grab(QObject *item, const QString &path) const;
    // Serves `body` as text under `path` on a loopback HTTP server (other
    // paths answer 404) and gives the address of `path`.
    Q_INVOKABLE QString serveText(const QString &path, const QString &body);
    // The same with "text/html": a page for a web view.
    Q_INVOKABLE QString serveHtml(const QString &path, const QString &body);
    // How many requests the server of serveText received for `path` (its
    // query aside), served or not.
    Q_INVOKABLE int servedRequests(const QString &path) const;

    // The stand-in core's script and request log (C++ callers).
    [[nodiscard]] standin::StandinHarness &standin() const;

    [[nodiscard]] QStringList notices() const { return _notices; }
    [[nodiscard]] int hides() const { return _hides; }
    [[nodiscard]] QStringList openedUrls() const { return _openedUrls; }
    [[nodiscard]] int exitsForUpdate() const { return _exitsForUpdate; }

Q_SIGNALS:
    void noticesChanged();
    void hidesChanged();
    void openedUrlsChanged();
    void exitsForUpdateChanged();

protected:
    // `dark` picks the dark scheme.
    explicit StackHarness(bool dark, QObject *parent);

    // Shuts the stack down as the application ends: the most derived
    // harness calls it first in its destructor, while every area's members
    // still live, since what awaits a reply resumes during the shutdown.
    void _tearDown();
    // An address the controller or the support chat handed to the desktop.
    void _recordOpenedUrl(const QUrl &url);

    std::unique_ptr<HarnessParts> _parts;

private:
    QTimer _followRealTime;
    QElapsedTimer _real;
    qint64 _moved = 0;
    int _hides = 0;
    QStringList _notices;
    QStringList _openedUrls;
    int _exitsForUpdate = 0;
};

} // namespace views_testing

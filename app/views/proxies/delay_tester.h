#pragma once

// The delay tests of the proxies page: one proxy (`proxyDelayTest`) or a
// list (`delayTest`), through the core's socket, each result stored in the
// delay map under the test URL and the proxy that the name really uses.
// `DelayTester` is the view side: a group's test run by a button, one at a
// time, and a card's own test.

#include <chrono>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "models/common.h"
#include "qel_export.h"

namespace app {

// How many tests a list waits for at a time, in order.
inline constexpr std::size_t delayTestBatch = 100;
// The longest run of starting tests before the event loop gets a turn.
inline constexpr std::chrono::milliseconds delayTestStartSlice{4};

// Resolves the proxy through the groups last fetched from the core and the
// stored choices; stores 0 and then the core's answer for the proxy really
// used, under the innermost group's test URL, else `testUrl`, else the
// application's. Never fails: an error of the link is stored as -1.
QEL_EXPORT QCoro::Task<void> proxyDelayTest(models::Proxy proxy, std::optional<QString> testUrl);
// Tests each distinct name once, all at once, waits for them by batches in
// order, then raises the sort counter once (also for an empty list).
QEL_EXPORT QCoro::Task<void> delayTest(models::ImmutableList<models::Proxy> proxies, std::optional<QString> testUrl);

class QEL_EXPORT DelayTester : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DelayTester)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit DelayTester(QObject *parent = nullptr);
    ~DelayTester() override;

    [[nodiscard]] bool running() const { return _running; }

    // Tests the displayed proxies of the displayed group of that name (none
    // for a group not displayed) with its test URL; false, starting
    // nothing, while this tester's previous test runs. `finished` follows.
    Q_INVOKABLE bool testGroup(const QString &groupName);
    // A card's own test, not awaited and not counted as running.
    Q_INVOKABLE static void testProxy(const QString &groupName, const QString &proxyName);

Q_SIGNALS:
    void runningChanged();
    void finished();

private:
    QCoro::Task<void> _run(models::ImmutableList<models::Proxy> proxies, std::optional<QString> testUrl);

    bool _running = false;
    // Cleared when this tester goes, so a test outliving it writes nothing here.
    std::shared_ptr<DelayTester *> _self;
};

} // namespace app

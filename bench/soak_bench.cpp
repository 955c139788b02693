// Steady state: the application's stack on the screens' harness (stand-in
// core as a process, loopback panel and support desk), the home page in an
// offscreen window, the proxy running with a traffic tick every second at a
// constant 0 B/s, for a span of minutes:
//   QT_QPA_PLATFORM=offscreen taskset -c 4,5 build/bench/soak_bench --minutes 35
//
// Every `--delay-every` seconds a delay test of a group of `--proxies`
// proxies runs as the proxies page's button runs it; at `--visit-at`
// seconds the support chat is pushed and left, then the store page is
// shown and left. Once a second it samples the process's dirty private
// memory (what the system counts against it: dirty_memory.h), its open
// descriptors and its CPU time. It reports:
// - the growth of dirty memory and descriptors per hour after the warm-up
//   (`--warmup`, 5 minutes by default), a least-squares slope over the
//   samples;
// - what the visit left behind: dirty memory settled after leaving minus
//   settled before;
// - what a delay round left behind, each round the same way;
// - the idle CPU: the share of a core used between actions (from 10 s after
//   an action to the next one), the whole process's and its main thread's,
//   and of the main thread the part spent moving virtual time (the due
//   timers' own work and the harness's event flushes around them).
// Virtual time is held and moved by this program to real time when its next
// timer falls due, as a real clock wakes the application: the controller's
// one-second loop ticks once a real second and nothing wakes in between.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <time.h>

#include "bench_smoke.h"
#include "common/heap_release.h"
#include "controller.h"
#include "dirty_memory.h"
#include "standin_harness.h"
#include "view_harness.h"
#include "views/proxies/delay_tester.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

namespace {

const char *const scene = R"(
import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root
    width: 1100
    height: 760
    // The page the home shell shows now.
    readonly property Item currentPage: (appNavigator.currentItem as HomePage).pageView.currentPage

    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: appNavigator
        anchors.fill: parent
        initialItem: HomePage {}
    }
}
)";

struct Options
{
    double minutes = 35;
    double warmupSeconds = 300;
    double delayEverySeconds = 300;
    double visitAtSeconds = 600;
    int proxies = 300;
    // How long a page shows, and how long memory settles after an action.
    double pageSeconds = 5;
    double settleSeconds = 10;
};

Options readOptions(const QStringList &arguments)
{
    Options options;
    for (const QString &argument : arguments) {
        const auto value = [&argument](const QString &name) -> std::optional<double> {
            if (!argument.startsWith(name + u'=')) {
                return std::nullopt;
            }
            bool ok = false;
            const double read = argument.mid(name.size() + 1).toDouble(&ok);
            if (!ok) {
                qFatal("%s takes a number", qPrintable(name));
            }
            return read;
        };
        if (const auto read = value(u"--minutes"_s)) {
            options.minutes = *read;
        } else if (const auto warmup = value(u"--warmup"_s)) {
            options.warmupSeconds = *warmup;
        } else if (const auto every = value(u"--delay-every"_s)) {
            options.delayEverySeconds = *every;
        } else if (const auto visit = value(u"--visit-at"_s)) {
            options.visitAtSeconds = *visit;
        } else if (const auto proxies = value(u"--proxies"_s)) {
            options.proxies = static_cast<int>(*proxies);
        }
    }
    if (bench_support::isSmokeRun()) {
        options.minutes = std::min(options.minutes, 0.5);
        options.warmupSeconds = 5;
        options.delayEverySeconds = 10;
        options.visitAtSeconds = 15;
        options.proxies = std::min(options.proxies, 20);
        options.pageSeconds = 1;
        options.settleSeconds = 1;
    }
    return options;
}

// The dirty memory of the whole process, in bytes (see dirty_memory.h).
double dirtyBytes()
{
    return bench_support::dirtyKiB(QCoreApplication::applicationPid()) * 1024;
}

double openDescriptors()
{
    return static_cast<double>(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size());
}

// User and system CPU time of the process, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread, in seconds.
double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// CPU shares of a core over the quiet spans.
struct IdleCpu
{
    double process = 0;
    double mainThread = 0;
    double timeDriver = 0;
    double wakesPerSecond = 0;
};

struct Sample
{
    double seconds;
    double dirty;
    double descriptors;
};

// Least-squares slope of `value` over the samples from `from` seconds on, per hour.
double slopePerHour(const std::vector<Sample> &samples, double from, double Sample::*value)
{
    double n = 0;
    double sx = 0;
    double sy = 0;
    double sxx = 0;
    double sxy = 0;
    for (const Sample &sample : samples) {
        if (sample.seconds < from) {
            continue;
        }
        n += 1;
        sx += sample.seconds;
        sy += sample.*value;
        sxx += sample.seconds * sample.seconds;
        sxy += sample.seconds * sample.*value;
    }
    const double denominator = n * sxx - sx * sx;
    if (n < 2 || denominator == 0) {
        return 0;
    }
    return (n * sxy - sx * sy) / denominator * 3600;
}

class Soak
{
public:
    Soak(views_testing::ViewHarness &harness, Options options) : _harness(harness), _options(options)
    {
        _clock.start();
        _harness.holdClock(true);
        // Virtual time follows real time one to one, moved when a timer
        // falls due.
        _driver.setSingleShot(true);
        _driver.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_driver, &QTimer::timeout, [this] { _moveTime(); });
        _armDriver();
    }

    // Runs the event loop for `seconds` of real time, sampling once a second.
    void run(double seconds)
    {
        const double until = _now() + seconds;
        // Wakes at the end at the latest (the time driver wakes it too).
        QTimer end;
        end.setSingleShot(true);
        end.start(static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000)));
        while (_now() < until) {
            // Sleeps until something happens.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            // What woke it may have armed a timer sooner than the one waited for.
            _armDriver();
            if (_now() >= _nextSample) {
                _sample();
                _nextSample += 1;
            }
        }
    }

    // Runs the event loop until `done` holds (at most `limit` seconds).
    bool runUntil(const std::function<bool()> &done, double limit)
    {
        const double until = _now() + limit;
        while (!done() && _now() < until) {
            run(0.05);
        }
        return done();
    }

    void markAction() { _quietFrom = _now() + 10; }

    [[nodiscard]] double dirty() const { return dirtyBytes(); }
    [[nodiscard]] const std::vector<Sample> &samples() const { return _samples; }
    [[nodiscard]] IdleCpu idleCpu() const
    {
        if (_idleWall <= 0) {
            return {};
        }
        return {_idleCpu / _idleWall, _idleMainCpu / _idleWall, _idleDriverCpu / _idleWall, _idleWakes / _idleWall};
    }
    [[nodiscard]] double now() const { return _now(); }

private:
    [[nodiscard]] double _now() const { return static_cast<double>(_clock.nsecsElapsed()) / 1e9; }

    void _moveTime()
    {
        const double cpuBefore = threadCpuSeconds();
        const qint64 target = _clock.elapsed();
        if (target > _moved) {
            const qint64 step = target - _moved;
            _moved = target;
            _harness.advance(static_cast<int>(step));
        }
        _driverCpu += threadCpuSeconds() - cpuBefore;
        _wakes += 1;
        _armDriver();
    }

    // Wakes the driver when the soonest virtual timer falls due, virtual
    // time standing where real time stood at the last move.
    void _armDriver()
    {
        const qint64 next = _harness.nextTimerInMs();
        if (next < 0) {
            _driver.stop();
            return;
        }
        const qint64 wait = std::max<qint64>(0, _moved + next - _clock.elapsed());
        if (_driver.isActive() && _driver.remainingTime() <= wait) {
            return;
        }
        _driver.start(static_cast<int>(std::min<qint64>(wait, 3'600'000)));
    }

    void _sample()
    {
        const double now = _now();
        const double cpu = cpuSeconds();
        const double mainCpu = threadCpuSeconds();
        if (_lastSampleAt > 0 && _lastSampleAt >= _quietFrom && _lastSampleAt >= _options.warmupSeconds / 5) {
            _idleWall += now - _lastSampleAt;
            _idleCpu += cpu - _lastCpu;
            _idleMainCpu += mainCpu - _lastMainCpu;
            _idleDriverCpu += _driverCpu - _lastDriverCpu;
            _idleWakes += _wakes - _lastWakes;
        }
        _lastSampleAt = now;
        _lastDriverCpu = _driverCpu;
        _lastWakes = _wakes;
        _samples.push_back({now, dirtyBytes(), openDescriptors()});
        // The reading itself (the kernel walks every mapping) is not the
        // application's: the next window starts after it.
        _lastCpu = cpuSeconds();
        _lastMainCpu = threadCpuSeconds();
    }

    views_testing::ViewHarness &_harness;
    Options _options;
    QElapsedTimer _clock;
    QTimer _driver;
    qint64 _moved = 0;
    // The main thread's CPU time spent moving virtual time, and the moves.
    double _driverCpu = 0;
    double _wakes = 0;
    double _nextSample = 1;
    double _quietFrom = 0;
    double _lastSampleAt = 0;
    double _lastCpu = 0;
    double _lastMainCpu = 0;
    double _lastDriverCpu = 0;
    double _lastWakes = 0;
    double _idleWall = 0;
    double _idleCpu = 0;
    double _idleMainCpu = 0;
    double _idleDriverCpu = 0;
    double _idleWakes = 0;
    std::vector<Sample> _samples;
};

constexpr double megabyte = 1024.0 * 1024.0;

QVariantList proxyGroups(int proxies)
{
    QVariantList names;
    for (int i = 0; i < proxies; ++i) {
        names.append(u"node-%1"_s.arg(i));
    }
    return {QVariantMap{{u"name"_s, u"Proxy"_s}, {u"type"_s, u"Selector"_s}, {u"proxies"_s, names}}};
}

void scriptDelays(views_testing::ViewHarness &harness, int proxies)
{
    standin::Json delays = standin::Json::object();
    for (int i = 0; i < proxies; ++i) {
        delays[u"node-%1"_s.arg(i).toStdString()] = 20 + i % 500;
    }
    harness.standin().writeScript(standin::Json{{"delays", delays}, {"traffic", {{"up", 0}, {"down", 0}}}});
}

int runSoak(int argc, char **argv)
{
    // The heaps as the application sets them up.
    common::shareThreadHeaps();
    QGuiApplication application(argc, argv);
    const Options options = readOptions(QCoreApplication::arguments());
    widgets::installFonts();
    auto harness = std::make_unique<views_testing::ViewHarness>();
    qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Harness", harness.get());
    Soak soak(*harness, options);
    scriptDelays(*harness, options.proxies);
    harness->signInToPanel();
    harness->setProxyGroups(proxyGroups(options.proxies));

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQuickWindow window;
    window.resize(1100, 760);
    QQmlComponent component(&engine);
    component.setData(scene, QUrl(u"soak.qml"_s));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    root->setParentItem(window.contentItem());
    window.show();

    // The proxy on: the one-second loop polls the core's traffic.
    bool started = false;
    [](bool *flag) -> QCoro::Task<void> {
        co_await app::appController().updateStatus(true);
        *flag = true;
    }(&started);
    if (!soak.runUntil([&] { return started; }, 60)) {
        qFatal("the proxy did not start");
    }
    // A user's steady state: the addresses known, the detection done (a
    // spinner shown while they are not draws every frame).
    harness->setLocalIp(u"192.168.1.20"_s);
    harness->setDetection(false, u"203.0.113.7"_s, u"JP"_s);
    soak.markAction();

    const double total = options.minutes * 60;
    app::DelayTester tester;
    std::vector<double> delayLeftovers;
    // What the account page, the support chat and the store each left.
    std::vector<double> visitSteps;
    double visitEnd = 0;
    double nextDelay = options.delayEverySeconds;
    bool visited = false;
    const auto settled = [&soak, &options] {
        soak.run(options.settleSeconds);
        return soak.dirty();
    };

    while (soak.now() < total) {
        const double nextAction = std::min(nextDelay, visited ? total : options.visitAtSeconds);
        soak.run(std::max(0.0, std::min(nextAction, total) - soak.now()));
        if (soak.now() >= total) {
            break;
        }
        if (soak.now() >= nextDelay) {
            const double before = soak.dirty();
            bool finished = false;
            const auto connection = QObject::connect(&tester, &app::DelayTester::finished, [&] { finished = true; });
            tester.testGroup(u"Proxy"_s);
            soak.runUntil([&] { return finished; }, 120);
            QObject::disconnect(connection);
            soak.markAction();
            delayLeftovers.push_back(settled() - before);
            nextDelay += options.delayEverySeconds;
            continue;
        }
        if (!visited && soak.now() >= options.visitAtSeconds) {
            visited = true;
            // As a user goes: the account page, its support entry, back, the store, back.
            harness->signInSupport(true);
            harness->addSupportTicket(u"Help"_s, {u"Hello"_s, u"How can I connect?"_s}, true);
            const double start = settled();
            app::appController().toPage(PageLabel::userInfo);
            soak.run(options.pageSeconds);
            auto *account = root->property("currentPage").value<QObject *>();
            QObject *context = account != nullptr ? account->property("context").value<QObject *>() : nullptr;
            if (context == nullptr) {
                qFatal("the account page has no page context");
            }
            app::appController().toPage(PageLabel::dashboard);
            const double afterAccount = settled();
            app::appController().toPage(PageLabel::userInfo);
            soak.run(options.pageSeconds);
            harness->push(context, u"SupportChatPage"_s);
            soak.run(options.pageSeconds);
            harness->pop(context);
            soak.run(options.pageSeconds);
            app::appController().toPage(PageLabel::dashboard);
            const double afterChat = settled();
            app::appController().toPage(PageLabel::purchase);
            soak.run(options.pageSeconds);
            app::appController().toPage(PageLabel::dashboard);
            soak.markAction();
            const double afterStore = settled();
            visitSteps = {afterAccount - start, afterChat - afterAccount, afterStore - afterChat};
            visitEnd = soak.now();
        }
    }

    const std::vector<Sample> &samples = soak.samples();
    std::printf("soak: %.1f min, warm-up %.0f s, a delay round of %d proxies every %.0f s, one visit at %.0f s\n",
                options.minutes, options.warmupSeconds, options.proxies, options.delayEverySeconds,
                options.visitAtSeconds);
    // The growth leaves out the visit's step: what it left is reported by itself.
    std::vector<Sample> steady = samples;
    double stepOut = 0;
    for (const double step : visitSteps) {
        stepOut += step;
    }
    for (Sample &sample : steady) {
        if (visitEnd > 0 && sample.seconds >= visitEnd) {
            sample.dirty -= stepOut;
        }
    }
    std::erase_if(steady, [&](const Sample &sample) {
        return visitEnd > 0 && sample.seconds >= options.visitAtSeconds && sample.seconds < visitEnd;
    });
    std::printf("dirty memory: %.1f MiB at the end; growth after the warm-up %.2f MB/h (the visit's step left out)\n",
                samples.empty() ? 0 : samples.back().dirty / megabyte,
                slopePerHour(steady, options.warmupSeconds, &Sample::dirty) / 1e6);
    std::printf("descriptors: %.0f at the end; growth after the warm-up %.2f per hour\n",
                samples.empty() ? 0 : samples.back().descriptors,
                slopePerHour(samples, options.warmupSeconds, &Sample::descriptors));
    for (std::size_t round = 0; round < delayLeftovers.size(); ++round) {
        std::printf("delay round %zu left %+.2f MB\n", round + 1, delayLeftovers[round] / 1e6);
    }
    if (visitSteps.size() == 3) {
        std::printf(
            "the visit left %+.2f MB: the account page %+.2f MB, the support chat %+.2f MB, the store %+.2f MB\n",
            (visitSteps[0] + visitSteps[1] + visitSteps[2]) / 1e6, visitSteps[0] / 1e6, visitSteps[1] / 1e6,
            visitSteps[2] / 1e6);
    }
    const IdleCpu idle = soak.idleCpu();
    std::printf("idle CPU between actions: %.3f %% of a core (the main thread %.3f %%, of it %.3f %% in %.2f moves "
                "of virtual time a second; the other threads %.3f %%)\n",
                idle.process * 100, idle.mainThread * 100, idle.timeDriver * 100, idle.wakesPerSecond,
                (idle.process - idle.mainThread) * 100);
    std::fflush(stdout);

    root.reset();
    harness.reset();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runSoak(argc, argv);
}

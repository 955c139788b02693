// The proxies page on the screens' harness (stand-in core, fresh state),
// drawn by hand (quick_frames.h: OpenGL under Xvfb by default,
// `--renderer=software` anywhere):
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/proxies_bench
//
// - The tab layout with one group of 5,000 proxies, the list layout with 300
//   groups of 40 all unfolded, and that list again while 1,000 delay
//   results arrive: the time to the first frame, then the cost of each frame
//   scrolling from top to bottom in 40 px steps (mean and 95th percentile),
//   each beside its floor in the same run: the same model and the same
//   scrolling view with plain rectangles of the same extents as delegates
//   (and as the list's pinned header).
//   The list's first frame is also set beside that of 3 groups of 40.
// - `delayTest` of 5,000 proxies against the stand-in core (fixed scripted
//   delays) beside the floor of 5,000 bare `getDelay` round trips, with the
//   longest stall of the event loop.
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include "bench_smoke.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "quick_frames.h"
#include "standin_harness.h"
#include "view_harness.h"
#include "views/proxies/delay_tester.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int windowWidth = 900;
constexpr int windowHeight = 760;
// The distance between two measured frames, so the height of the content decides how many frames a
// run has.
constexpr double scrollStep = 40;
// At four a frame these take the first 250 steps of a scroll. A shorter scroll sends fewer, which
// the `results` counter shows.
constexpr int delayResults = 1000;
// The delay results come in over the first frames of the scroll, this many a frame.
constexpr int resultsPerFrame = 4;
const int testedProxies = bench_support::sized(5000, 200);
// The proxies of the one large group, and the count of groups of 40.
const int largeGroup = bench_support::sized(5000, 100);
const int manyGroups = bench_support::sized(300, 5);

// Set from the command line before the first fixture.
bool useOpenGl = true;

// scrollRun() finds the view to scroll through the root's `scroller` property, so each of the four
// scenes has to provide it.
const char *const listScene = R"(
import QtQuick
import Qel

ProxiesListView {
    readonly property Flickable scroller: flickable
}
)";

// Uses the page's own list model and feeds it the viewport, so the model's work is in both figures
// and only the delegates differ. A cell includes an 8 px gap, and the 8 added to the width lets
// the last gap fall outside the row. At a width of 900 with three columns a cell is 292 wide and a
// card 284, so the third card ends at 884, leaving the 16 px margin.
const char *const listFloorScene = R"(
import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root
    readonly property Flickable scroller: flick
    readonly property real cellWidth: (root.width - 32 + 8) / Math.max(1, listModel.columns)

    ProxiesListModel {
        id: listModel
        typography: Typography
        viewportY: flick.contentY
        viewportHeight: flick.height
    }
    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: listModel.contentHeight + 32
        Repeater {
            model: listModel.headerSlots
            delegate: Rectangle {
                required property bool used
                required property real offset
                visible: used
                x: 16
                y: 16 + offset
                width: root.width - 32
                height: listModel.headerHeight
                radius: 12
                color: "#e0e0e0"
            }
        }
        Repeater {
            model: listModel.cardSlots
            delegate: Rectangle {
                required property bool used
                required property real offset
                required property int column
                visible: used
                x: 16 + column * root.cellWidth
                y: 16 + offset
                width: root.cellWidth - 8
                height: listModel.itemHeight
                radius: 12
                color: "#f0f0f0"
            }
        }
    }
    // The header pinned under the top edge, as the list draws it.
    Rectangle {
        visible: listModel.pinnedIndex >= 0
        y: -listModel.pinnedOffset
        width: root.width
        height: listModel.headerHeight + 24
        color: "#ffffff"
        Rectangle {
            x: 16
            y: 16
            width: root.width - 32
            height: listModel.headerHeight
            radius: 12
            color: "#e0e0e0"
        }
    }
}
)";

// `scroller` is null as long as there is no current page; scrollRun() waits for it to appear.
const char *const tabScene = R"(
import QtQuick
import Qel

ProxiesTabView {
    readonly property Flickable scroller: currentPage !== null ? currentPage.grid : null
}
)";

// The group name has to match the one setGroups() gives a single group. Cards are placed by their
// entry number: with four columns, entry 9 stands in column 1 of row 2, and ten entries need three
// rows. The margins widen the range that can be scrolled, which scrollRun() takes into account.
const char *const tabFloorScene = R"(
import QtQuick
import Qel
import Qel.Widgets

Item {
    id: root
    readonly property Flickable scroller: grid

    ProxyGroupModel {
        id: groupModel
        groupName: "Proxy"
        typography: Typography
    }
    Flickable {
        id: grid
        y: 48
        width: root.width - 24
        x: 16
        height: root.height - 48
        clip: true
        topMargin: 16
        bottomMargin: 96
        readonly property int columns: Math.max(1, groupModel.columns)
        readonly property real cellWidth: Math.floor(width / columns)
        readonly property real cellHeight: groupModel.itemHeight + 8
        contentWidth: width
        contentHeight: Math.ceil(groupModel.count / columns) * cellHeight
        Binding {
            target: groupModel
            property: "viewportY"
            value: grid.contentY
        }
        Binding {
            target: groupModel
            property: "viewportHeight"
            value: grid.height
        }
        Repeater {
            model: groupModel.cardSlots
            delegate: Rectangle {
                required property bool used
                required property int entry
                visible: used
                x: (entry % grid.columns) * grid.cellWidth
                y: Math.floor(entry / grid.columns) * grid.cellHeight
                width: grid.cellWidth - 8
                height: groupModel.itemHeight
                radius: 12
                color: "#f0f0f0"
            }
        }
    }
}
)";

// The harness and the window drawn by hand (after the harness, so it goes first).
struct Fixture
{
    std::unique_ptr<views_testing::ViewHarness> harness;
    std::unique_ptr<bench_support::QuickFrames> frames;

    Fixture()
    {
        // As the application draws its text.
        widgets::useGreyTextAntialiasing();
        // Done before the window exists, so the first text drawn already has these fonts.
        widgets::installFonts();
        harness = std::make_unique<views_testing::ViewHarness>();
        frames = std::make_unique<bench_support::QuickFrames>(QSize(windowWidth, windowHeight), useOpenGl);
    }

    // Spells out the order that the members' declaration would give as well, so that it survives a
    // reordering of the fields.
    ~Fixture()
    {
        frames.reset();
        harness.reset();
    }

    void frame() { frames->frame(); }
    QQuickItem *open(const char *scene) { return frames->open(scene); }
    void close(QQuickItem *item) { frames->close(item); }
};

// Made on first use and kept for the later benchmarks, so what one of them leaves in the
// application's state is seen by the next. setGroups() therefore sets everything the scenes depend
// on again.
std::unique_ptr<Fixture> fixtureInstance;

Fixture &fixture()
{
    if (!fixtureInstance) {
        fixtureInstance = std::make_unique<Fixture>();
    }
    return *fixtureInstance;
}

// `groups` groups of `size` proxies with distinct names, of the given layout;
// every group unfolded.
void setGroups(int groups, int size, ProxiesType type)
{
    std::vector<models::Group> list;
    QStringList names;
    for (int g = 0; g < groups; ++g) {
        std::vector<models::Proxy> proxies;
        proxies.reserve(static_cast<std::size_t>(size));
        for (int p = 0; p < size; ++p) {
            // The group and position make each name unique. scrollWhileDelaysArrive() composes the
            // same names to address these proxies, so the two patterns must change together.
            proxies.emplace_back(u"🇯🇵 Tokyo %1-%2 premium"_s.arg(g).arg(p), u"Shadowsocks"_s);
        }
        // A single group is called "Proxy" because the floor of the tab layout asks for it by that
        // name.
        const QString name = groups == 1 ? u"Proxy"_s : u"Group %1"_s.arg(g);
        names.append(name);
        list.emplace_back(
            GroupType::Selector, name,
            models::GroupFields{.all = models::ImmutableList<models::Proxy>(std::move(proxies)), .hidden = false});
    }
    providers::notifier(providers::initProvider)->setValue(true);
    providers::notifier(providers::groupsProvider)->setValue(models::ImmutableList<models::Group>(std::move(list)));
    // Changes the layout alone and keeps the rest of the style as it is.
    providers::notifier(providers::proxiesStyleSettingProvider)->updateState([type](const models::ProxiesStyle &style) {
        return style.copyWith({.type = type});
    });
    // The set holds the name of every group just made, so the list has all their cards to lay out.
    app::appController().updateCurrentUnfoldSet(
        models::ImmutableSet<QString>(std::vector<QString>(names.begin(), names.end())));
    // Drops results stored by an earlier benchmark, so the cards start without delays.
    providers::notifier(providers::delayDataSourceProvider)->clear();
}

using bench_support::percentile;
using bench_support::settle;

// Opens the scene and scrolls it top to bottom; `beforeFrame` runs before
// each step's frame with the step's number.
void scrollRun(benchmark::State &state, const char *scene, const std::function<void(int)> &beforeFrame = {})
{
    Fixture &f = fixture();
    // Summed over the iterations and divided at the end, unlike the frame times, which are kept
    // for the last iteration only.
    double firstFrameMs = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        QElapsedTimer clock;
        clock.start();
        // The first frame's time covers creating the scene, settling it and drawing it. The groups
        // were set by the caller, outside this clock.
        QQuickItem *item = f.open(scene);
        settle();
        f.frame();
        firstFrameMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;

        // The tab layout makes its page once the frame is out.
        QQuickItem *scroller = nullptr;
        // The first frame's time is already taken, so this wait is not part of it. Each turn lets
        // events run and draws a frame, since the page depends on one. After 100 turns without a
        // view the benchmark is reported as failed.
        for (int turn = 0; turn < 100 && !scroller; ++turn) {
            scroller = item->property("scroller").value<QQuickItem *>();
            if (!scroller) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
                f.frame();
            }
        }
        if (!scroller) {
            state.SkipWithError("no scrolling view");
            return;
        }
        // A Flickable with a top margin rests at minus that margin, and its furthest position is
        // the content plus the bottom margin less its own height. With a top margin of 16 the
        // first step goes to 24. Content 10,000 high with a bottom margin of 96, in a view 712
        // high, scrolls to 9,384.
        const double top = -scroller->property("topMargin").toDouble();
        const double extent = scroller->property("contentHeight").toDouble()
                              + scroller->property("bottomMargin").toDouble() - scroller->height();
        int step = 0;
        // A last stretch shorter than one step is left out. If the content fits the view, the loop
        // does not run and no frames are recorded.
        for (double y = top + scrollStep; y <= extent; y += scrollStep, ++step) {
            if (beforeFrame) {
                // Called before the frame's clock starts: storing the results is not timed, while
                // the updates and drawing they cause afterwards are.
                beforeFrame(step);
            }
            QElapsedTimer each;
            each.start();
            // Setting the position directly, without a flick animation, gives every run the same
            // positions. The time then includes the settling as well as the drawing.
            scroller->setProperty("contentY", y);
            settle();
            f.frame();
            frames.push_back(static_cast<double>(each.nsecsElapsed()) / 1e6);
        }
        f.close(item);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_frame_ms"] = firstFrameMs / runs;
    state.counters["frames"] = static_cast<double>(frames.size());
    // The check avoids a division by zero when nothing could be scrolled.
    state.counters["frame_mean_ms"] =
        frames.empty() ? 0 : std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
    state.counters["frame_p95_ms"] = percentile(frames, 0.95);
}

void tabOneGroupOf5000(benchmark::State &state)
{
    // The harness provides the fresh state that setGroups() fills, so the fixture has to exist
    // first. The same holds for the benchmarks below.
    fixture();
    setGroups(1, largeGroup, ProxiesType::tab);
    scrollRun(state, tabScene);
}

void tabOneGroupOf5000Floor(benchmark::State &state)
{
    fixture();
    setGroups(1, largeGroup, ProxiesType::tab);
    scrollRun(state, tabFloorScene);
}

void list300GroupsOf40(benchmark::State &state)
{
    fixture();
    setGroups(manyGroups, 40, ProxiesType::list);
    scrollRun(state, listScene);
}

void list300GroupsOf40Floor(benchmark::State &state)
{
    fixture();
    setGroups(manyGroups, 40, ProxiesType::list);
    scrollRun(state, listFloorScene);
}

// Always three groups, also in the smoke run. Set against the first frame of the 300 groups, it
// shows whether opening the list gets dearer with groups that are out of view: 120 proxies here,
// 12,000 there.
void list3GroupsOf40(benchmark::State &state)
{
    fixture();
    setGroups(3, 40, ProxiesType::list);
    scrollRun(state, listScene);
}

// 1,000 results as a list test stores them: in one batch, a few each frame,
// for the proxies in view.
void scrollWhileDelaysArrive(benchmark::State &state, const char *scene)
{
    fixture();
    setGroups(manyGroups, 40, ProxiesType::list);
    // The results have to be stored under the test URL in force, the one the application itself
    // works with.
    const QString url = app::appController().getRealTestUrl();
    auto delays = providers::notifier(providers::delayDataSourceProvider);
    delays->beginBatch();
    int sent = 0;
    // The step gives the scroll position, from which the group in view is worked out: step 100 is
    // at 4,000 px, and 4,000 / 1,288 gives group 3. `sent` is kept outside the callback, so the
    // limit of 1,000 holds for the whole run, not for each iteration.
    scrollRun(state, scene, [&](int step) {
        // A group is about 14 rows of 92 px: the group under the viewport.
        const int group = std::min(299, static_cast<int>(step * scrollStep / (14 * 92)));
        for (int i = 0; i < resultsPerFrame && sent < delayResults; ++i, ++sent) {
            // The remainder walks through the 40 members of the group. Every third result has the
            // value 0, the others lie between 40 and 939: result 1 has 41, result 3 has 0.
            delays->setDelay(models::Delay(u"🇯🇵 Tokyo %1-%2 premium"_s.arg(group).arg(sent % 40), url,
                                           {.value = sent % 3 == 0 ? 0 : 40 + sent % 900}));
        }
    });
    // The batch stays open for the whole scroll, so the frames are measured with results coming in
    // under it.
    delays->endBatch();
    state.counters["results"] = static_cast<double>(sent);
}

void list300GroupsOf40WhileDelaysArrive(benchmark::State &state)
{
    scrollWhileDelaysArrive(state, listScene);
}

void list300GroupsOf40WhileDelaysArriveFloor(benchmark::State &state)
{
    scrollWhileDelaysArrive(state, listFloorScene);
}

// Runs the task on the event loop to its end while a 1 ms timer measures
// the longest gap between its ticks.
struct Timed
{
    double ms = 0;
    double longestStallMs = 0;
};

// Blocks the caller, yet keeps the event loop turning, which the task needs to make progress. A
// gap between ticks means that some handler held the loop for that long.
Timed runMeasured(QCoro::Task<void> task)
{
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    // Zero is the moment the clock started, so a stall before the first tick is counted too.
    qint64 lastTick = 0;
    qint64 stall = 0;
    QTimer ticker;
    // A coarse timer may shift its ticks, and that would show up as gaps.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        stall = std::max(stall, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    // The task and the flag are passed as parameters because a coroutine keeps those in its own
    // frame. Captures would live in the lambda, a temporary that is gone by the time the coroutine
    // resumes. The pointer to `done` stays valid, since this function does not return before the
    // flag is set.
    [](QCoro::Task<void> work, bool *flag) -> QCoro::Task<void> {
        co_await std::move(work);
        *flag = true;
    }(std::move(task), &done);
    // Sleeps between events instead of spinning. The ticker also wakes the loop, so `done` is
    // checked again soon after the task ends.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    // Adds the time since the last tick, which the ticker has not seen. If that tick came at 90 ms
    // and the task ended at 130 ms, the stall is at least 40 ms.
    const Timed timed{static_cast<double>(clock.nsecsElapsed()) / 1e6,
                      static_cast<double>(std::max(stall, clock.elapsed() - lastTick))};
    ticker.stop();
    return timed;
}

models::ImmutableList<models::Proxy> testedList()
{
    std::vector<models::Proxy> proxies;
    standin::Json delays = standin::Json::object();
    for (int i = 0; i < testedProxies; ++i) {
        const QString name = u"node-%1"_s.arg(i);
        proxies.emplace_back(name, u"Shadowsocks"_s);
        delays[name.toStdString()] = 20 + i % 500;
    }
    fixture().harness->standin().writeScript(standin::Json{{"delays", delays}});
    return models::ImmutableList<models::Proxy>(std::move(proxies));
}

void startCore()
{
    // The measurement is discarded; runMeasured() serves here to run the loop until the preload is
    // finished, so that starting the core is not part of the timed tests.
    runMeasured([]() -> QCoro::Task<void> {
        auto preload = core::coreService().preload();
        co_await std::move(preload);
    }());
}

// Reports the mean time over the iterations, but the longest stall of them all, since one long
// stall would be lost in a mean.
void delayTestOf5000(benchmark::State &state)
{
    fixture();
    startCore();
    const models::ImmutableList<models::Proxy> proxies = testedList();
    double ms = 0;
    double stall = 0;
    for (auto _ : state) {
        const Timed timed = runMeasured(app::delayTest(proxies, std::nullopt));
        ms += timed.ms;
        stall = std::max(stall, timed.longestStallMs);
        // The library expects seconds.
        state.SetIterationTime(timed.ms / 1000);
        // Clears the stored results after the timing, so each iteration begins with none.
        providers::notifier(providers::delayDataSourceProvider)->clear();
    }
    state.counters["delay_test_ms"] = ms / static_cast<double>(state.iterations());
    state.counters["longest_stall_ms"] = stall;
}

// The parameters are taken by value because the coroutine is suspended while it waits, and
// references could outlive what they refer to.
QCoro::Task<void> bareRoundTrips(models::ImmutableList<models::Proxy> proxies, QString url)
{
    std::vector<QCoro::Task<models::Delay>> running;
    running.reserve(proxies.size());
    // A QCoro task starts running when it is created, so all requests are under way before the
    // first is awaited. Awaiting inside this loop would send them one after another.
    for (const models::Proxy &proxy : proxies) {
        running.push_back(core::coreController().getDelay(url, proxy.name()));
    }
    // Waiting in order of sending costs nothing extra: the loop ends when the slowest answer is
    // in.
    for (auto &task : running) {
        benchmark::DoNotOptimize(co_await std::move(task));
    }
}

// Uses the same proxies, script and core as the full test, so the difference is what delayTest()
// adds to the bare calls. Nothing is stored here, so there is nothing to clear between iterations.
void delayTestOf5000Floor(benchmark::State &state)
{
    fixture();
    startCore();
    const models::ImmutableList<models::Proxy> proxies = testedList();
    const QString url = app::appController().getRealTestUrl();
    double ms = 0;
    double stall = 0;
    for (auto _ : state) {
        const Timed timed = runMeasured(bareRoundTrips(proxies, url));
        ms += timed.ms;
        stall = std::max(stall, timed.longestStallMs);
        state.SetIterationTime(timed.ms / 1000);
    }
    state.counters["round_trips_ms"] = ms / static_cast<double>(state.iterations());
    state.counters["longest_stall_ms"] = stall;
}

// The scrolling benchmarks have no manual time, so the library's own figure covers the whole
// iteration, scroll and teardown included. The figures to compare are the counters.
BENCHMARK(tabOneGroupOf5000)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(1));
BENCHMARK(tabOneGroupOf5000Floor)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(1));
BENCHMARK(list3GroupsOf40)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(3));
BENCHMARK(list300GroupsOf40)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(1));
BENCHMARK(list300GroupsOf40Floor)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(1));
BENCHMARK(list300GroupsOf40WhileDelaysArrive)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(1));
BENCHMARK(list300GroupsOf40WhileDelaysArriveFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(1));
// These report the manual time, which leaves out clearing the results.
BENCHMARK(delayTestOf5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(5));
BENCHMARK(delayTestOf5000Floor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(5));

} // namespace

// The callback lets the runner drop the fixture; as a static object it would otherwise be
// destroyed only after main() has returned.
int main(int argc, char **argv)
{
    return bench_support::runQuickBenchmarks(argc, argv, useOpenGl, [] { fixtureInstance.reset(); });
}

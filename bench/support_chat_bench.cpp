// The support chat's conversation list on the screens' harness, drawn by
// hand (quick_frames.h: OpenGL under Xvfb by default, `--renderer=software`
// anywhere):
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/support_chat_bench
//
// - The chat's conversation list over one ticket of 10,000 messages (the
//   ticket desk on the loopback panel, the engine loaded once beforehand;
//   the desk does not answer while the page is measured). The chat page is
//   pushed (the time to its first frame, reported as `page_first_frame_*`
//   for information: the navigator, the page's model, its bar and composer
//   come with it). Then the list alone, `SupportTimelineList` over the
//   page's own timeline model at the size the page's list had, the page
//   hidden: the time from making it to its first frame. Then the cost of
//   each frame of the page's own list scrolling from the newest message to
//   the oldest in 40 px steps (mean and 95th percentile). The floor in the
//   same run: a list of plain rectangles of the heights the rows had, made
//   and scrolled the same way; it reports the ratios of the list alone and
//   of the scroll (target: 3 times, the 95th percentile 4 times), the first
//   frame also in the thread's CPU time. Every first frame is the median of
//   several, each from rest: the scene compiled and shown once before, the
//   garbage of the runs before collected and a frame of the window drawn,
//   so none pays for what another left.
// - One message arriving in (or leaving) a timeline of 10,000 messages: the
//   timeline model taking the new timeline, beside `buildTimeline` of the
//   list, both in the thread's CPU time; the model reports the ratio
//   (target: 2 times).
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <benchmark/benchmark.h>
#include <time.h>

#include "bench_smoke.h"
#include "pannel/support/support_timeline.h"
#include "quick_frames.h"
#include "view_harness.h"
#include "views/support/support_timeline_model.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int windowWidth = 900;
constexpr int windowHeight = 760;
constexpr double scrollStep = 40;
const int messageCount = bench_support::sized(10000, 200);
const int firstFramePushes = bench_support::sized(5, 1);

bool useOpenGl = true;

// The navigator with a first page; the chat is pushed over it.
const char *const chatScene = R"(
import QtQuick
import Qel
import Qel.Widgets

Navigator {
    initialItem: PageFrame {
        title: "First"
    }
}
)";

// The chat's list alone; its page model is given when it is made.
const char *const timelineScene = R"(
import QtQuick
import Qel

SupportTimelineList {
}
)";

// The floor: the same list, newest at the bottom, of plain rectangles
// (opaque, square) of the rows' heights.
const char *const floorScene = R"(
import QtQuick

ListView {
    id: list
    property var heights: []
    verticalLayoutDirection: ListView.BottomToTop
    model: list.heights
    delegate: Rectangle {
        required property var modelData
        width: list.width - 32
        x: 16
        height: modelData
        color: "#e8e8e8"
    }
}
)";

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

struct Fixture
{
    std::unique_ptr<views_testing::ViewHarness> harness;
    std::unique_ptr<bench_support::QuickFrames> frames;
    QQuickItem *navigator = nullptr;
    std::unique_ptr<QQmlComponent> floorComponent;
    std::unique_ptr<QQmlComponent> timelineComponent;

    Fixture()
    {
        widgets::installFonts();
        harness = std::make_unique<views_testing::ViewHarness>();
        frames = std::make_unique<bench_support::QuickFrames>(QSize(windowWidth, windowHeight), useOpenGl);
        qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Harness", harness.get());
        // One ticket of `messageCount` messages of varied lengths, the
        // user's and support's.
        QStringList texts;
        const QString lines[] = {
            u"Thanks!"_s,
            u"The connection drops every few minutes since this morning."_s,
            u"Please switch the mode to TUN, restart the proxy and tell us whether the drops go on. If they do, "
            u"send the log from the tools page."_s,
        };
        const int mine = messageCount * 3 / 5;
        for (int i = 0; i < mine; ++i) {
            texts.append(lines[i % 3] + u" #"_s + QString::number(i));
        }
        harness->signInSupport(true);
        const int ticket = harness->addSupportTicket(u"Long"_s, texts, true);
        for (int i = mine; i < messageCount; ++i) {
            harness->supportReplies(ticket, lines[(i + 1) % 3] + u" #"_s + QString::number(i));
        }
        navigator = frames->open(chatScene);
        bench_support::settle();
        frames->frame();
        // The engine loads the conversation once; later pages show it at once.
        QQuickItem *list = openChat();
        if (!list) {
            qFatal("the chat list did not show %d messages", messageCount);
        }
        closeChat();
        // The lists' scenes are compiled once as well, as the page's is.
        floorComponent = compile(floorScene, u"floor.qml"_s);
        timelineComponent = compile(timelineScene, u"timeline.qml"_s);
    }

    ~Fixture()
    {
        frames->close(navigator);
        floorComponent.reset();
        timelineComponent.reset();
        harness->signInSupport(false);
        frames.reset();
        harness.reset();
    }

    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    QQuickItem *currentPage() const { return navigator->property("currentItem").value<QQuickItem *>(); }

    // Pushes the chat and draws until a frame shows its list with every
    // message; the list.
    QQuickItem *openChat()
    {
        QObject *context = currentPage()->property("context").value<QObject *>();
        harness->push(context, u"SupportChatPage"_s);
        for (int turn = 0; turn < 60000; ++turn) {
            bench_support::settle();
            frames->frame();
            QQuickItem *list = findItem(currentPage(), u"support-list"_s);
            // The first frame that draws the list with every message.
            if (list && list->isVisible() && list->property("count").toInt() >= messageCount) {
                return list;
            }
            if (turn > 10) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
            }
        }
        return nullptr;
    }

    // Before a measured push: the garbage of what ran before collected,
    // the window drawn as it stands.
    void rest()
    {
        frames->engine->collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What the harness's clock would deliver at its next tick (5 ms
        // on): the rows of the list before, deleted later, and whatever
        // else waits; else it lands in the next first frame.
        harness->advance(0);
        bench_support::settle();
        frames->frame();
    }

    std::unique_ptr<QQmlComponent> compile(const char *scene, const QString &name) const
    {
        auto component = std::make_unique<QQmlComponent>(frames->engine.get());
        component->setData(scene, QUrl(name));
        if (component->isError()) {
            qFatal("%s", qPrintable(component->errorString()));
        }
        return component;
    }

    // A list of `component` made with `properties` at `size` in the
    // window, drawn once.
    QQuickItem *openList(QQmlComponent &component, const QVariantMap &properties, QSizeF size)
    {
        auto *list = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!list) {
            qFatal("%s", qPrintable(component.errorString()));
        }
        list->setSize(size);
        list->setParentItem(frames->window->contentItem());
        bench_support::settle();
        frames->frame();
        return list;
    }

    // The floor's list over the rows' heights, at the size the chat's list
    // had (the page's bar and composer take the rest; its rows sit inside
    // margins of 16 px as the chat's list does).
    QQuickItem *openFloor(const QVariantList &heights, QSizeF size)
    {
        return openList(*floorComponent, {{u"heights"_s, heights}}, QSizeF(size.width() + 32, size.height()));
    }

    // The chat's list alone over the open page's model, at `size`.
    QQuickItem *openTimeline(QObject *pageModel, QSizeF size)
    {
        return openList(*timelineComponent, {{u"page"_s, QVariant::fromValue(pageModel)}}, size);
    }

    void closeChat()
    {
        QObject *context = currentPage()->property("context").value<QObject *>();
        harness->pop(context);
        for (int turn = 0; turn < 1000 && navigator->property("depth").toInt() > 1; ++turn) {
            bench_support::settle();
            frames->frame();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench_support::settle();
        frames->frame();
    }
};

std::unique_ptr<Fixture> fixtureInstance;

Fixture &fixture()
{
    if (!fixtureInstance) {
        fixtureInstance = std::make_unique<Fixture>();
    }
    return *fixtureInstance;
}

// The thread's CPU time in nanoseconds: other builds on the machine take
// turns with this one, which wall time would count.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct ScrollFigures
{
    double firstFrameMs = 0;
    // The same in this thread's CPU time (steadier while other work shares
    // the machine; the scene graph's own drawing threads are not in it).
    double firstFrameCpuMs = 0;
    double meanMs = 0;
    double p95Ms = 0;
    double frames = 0;
};

// Pushes a list `firstFramePushes` times, each from rest to its first
// frame, and closes all but the last: the median first frame (wall and CPU)
// into `figures`; the last list, or null when one did not show.
QQuickItem *firstFrames(const std::function<QQuickItem *()> &push, const std::function<void(QQuickItem *)> &close,
                        ScrollFigures &figures)
{
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    QQuickItem *list = nullptr;
    for (int round = 0; round < firstFramePushes; ++round) {
        if (list) {
            close(list);
        }
        fixture().rest();
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = threadCpuNs();
        list = push();
        wallMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        cpuMs.push_back(double(threadCpuNs() - cpuStart) / 1e6);
        if (!list) {
            return nullptr;
        }
    }
    figures.firstFrameMs = bench_support::percentile(wallMs, 0.5);
    figures.firstFrameCpuMs = bench_support::percentile(cpuMs, 0.5);
    return list;
}

// The real list's figures (the first frame of the list alone), the page's
// first frame and the heights of the rows, for the floor.
ScrollFigures chatFigures;
ScrollFigures pageFigures;
QVariantList rowHeights;
QSizeF listSize;

// Scrolls a bottom-to-top list from its newest end to its oldest in 40 px
// steps; `afterFrame` runs after each timed frame.
std::vector<double> scrollToOldest(QQuickItem *list, const std::function<void()> &afterFrame)
{
    Fixture &f = fixture();
    std::vector<double> frames;
    for (int step = 0; step < 1'000'000; ++step) {
        const double y = list->property("contentY").toDouble() - scrollStep;
        const double origin = list->property("originY").toDouble();
        if (y < origin) {
            break;
        }
        QElapsedTimer each;
        each.start();
        list->setProperty("contentY", y);
        bench_support::settle();
        f.frames->frame();
        frames.push_back(static_cast<double>(each.nsecsElapsed()) / 1e6);
        if (afterFrame) {
            afterFrame();
        }
    }
    return frames;
}

ScrollFigures figuresOf(double firstFrameMs, double firstFrameCpuMs, const std::vector<double> &frames)
{
    return {firstFrameMs, firstFrameCpuMs,
            frames.empty() ? 0 : std::accumulate(frames.begin(), frames.end(), 0.0) / double(frames.size()),
            bench_support::percentile(frames, 0.95), double(frames.size())};
}

void report(benchmark::State &state, const ScrollFigures &figures)
{
    state.counters["first_frame_ms"] = figures.firstFrameMs;
    state.counters["first_frame_cpu_ms"] = figures.firstFrameCpuMs;
    state.counters["frames"] = figures.frames;
    state.counters["frame_mean_ms"] = figures.meanMs;
    state.counters["frame_p95_ms"] = figures.p95Ms;
}

// Records the height of every row the list shows now.
void recordHeights(QQuickItem *list, std::vector<double> &heights)
{
    auto *content = list->property("contentItem").value<QQuickItem *>();
    const QList<QQuickItem *> rows = content->childItems();
    for (QQuickItem *row : rows) {
        if (!row->isVisible() || row->height() <= 0) {
            continue;
        }
        int index = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, row->x() + 1),
                                  Q_ARG(qreal, row->y() + row->height() / 2));
        if (index >= 0 && index < int(heights.size())) {
            heights[std::size_t(index)] = row->height();
        }
    }
}

void chatList(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // The desk answers in this process: while the page is measured it
        // does not answer the page's reads (its reply of 10,000 messages,
        // and reading it back, would fall into the first frame and into
        // the scroll as a poll lands; a real reply comes from the network
        // later). The page then shows the conversation it has.
        f.harness->failSupportFetches(1'000'000);
        QQuickItem *list = firstFrames([&] { return f.openChat(); }, [&](QQuickItem *) { f.closeChat(); }, pageFigures);
        if (!list) {
            state.SkipWithError("the chat list did not show");
            return;
        }
        listSize = list->size();
        // The page's entrance ends before the list alone is made.
        for (int turn = 0; turn < 1000 && f.navigator->property("busy").toBool(); ++turn) {
            bench_support::settle();
            f.frames->frame();
        }
        // The list alone over the page's model, the page hidden meanwhile;
        // shown once before, as the page was by the fixture.
        auto *pageModel = f.currentPage()->property("model").value<QObject *>();
        const auto closeList = [&](QQuickItem *alone) { f.frames->close(alone); };
        f.navigator->setVisible(false);
        closeList(f.openTimeline(pageModel, listSize));
        ScrollFigures figures;
        closeList(firstFrames([&] { return f.openTimeline(pageModel, listSize); }, closeList, figures));
        f.navigator->setVisible(true);
        bench_support::settle();
        f.frames->frame();
        std::vector<double> heights(std::size_t(list->property("count").toInt()), -1.0);
        recordHeights(list, heights);
        const std::vector<double> frames = scrollToOldest(list, [&] { recordHeights(list, heights); });
        chatFigures = figuresOf(figures.firstFrameMs, figures.firstFrameCpuMs, frames);
        // A row never shown (none, normally) counts with the mean height.
        double sum = 0;
        int known = 0;
        for (const double height : heights) {
            if (height > 0) {
                sum += height;
                ++known;
            }
        }
        rowHeights.clear();
        for (const double height : heights) {
            rowHeights.append(height > 0 ? height : (known > 0 ? sum / known : 40.0));
        }
        f.closeChat();
    }
    report(state, chatFigures);
    state.counters["page_first_frame_ms"] = pageFigures.firstFrameMs;
    state.counters["page_first_frame_cpu_ms"] = pageFigures.firstFrameCpuMs;
}

void chatListFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    if (rowHeights.isEmpty()) {
        state.SkipWithError("run chatList first: the floor takes its row heights");
        return;
    }
    ScrollFigures figures;
    const auto close = [&](QQuickItem *list) { f.frames->close(list); };
    // Shown once before, as the chat was by the fixture.
    close(f.openFloor(rowHeights, listSize));
    for (auto _ : state) {
        QQuickItem *list = firstFrames([&] { return f.openFloor(rowHeights, listSize); }, close, figures);
        figures = figuresOf(figures.firstFrameMs, figures.firstFrameCpuMs, scrollToOldest(list, {}));
        close(list);
    }
    report(state, figures);
    const auto ratio = [](double value, double floor) { return floor > 0 ? value / floor : 0.0; };
    state.counters["first_frame_ratio"] = ratio(chatFigures.firstFrameMs, figures.firstFrameMs);
    state.counters["first_frame_cpu_ratio"] = ratio(chatFigures.firstFrameCpuMs, figures.firstFrameCpuMs);
    state.counters["frame_mean_ratio"] = ratio(chatFigures.meanMs, figures.meanMs);
    state.counters["frame_p95_ratio"] = ratio(chatFigures.p95Ms, figures.p95Ms);
}

// One ticket of `messageCount` messages, a new time label every tenth.
QList<pannel::support::SupportTicket> conversation(int count)
{
    pannel::support::SupportTicket ticket;
    ticket.id = 1;
    ticket.status = 0;
    QList<pannel::support::SupportMessage> messages;
    qint64 at = 1'700'000'000;
    for (int i = 0; i < count; ++i) {
        pannel::support::SupportMessage message;
        message.id = i + 1;
        message.isMe = i % 5 < 3;
        message.message = u"message text of ordinary length, a sentence or two #"_s + QString::number(i);
        at += i % 10 == 0 ? 400 : 20;
        message.createdAt = at;
        messages.append(message);
    }
    ticket.updatedAt = at;
    ticket.message = messages;
    return {ticket};
}

double buildTimelineNs = 0;

void buildTimelineFloor(benchmark::State &state)
{
    const QList<pannel::support::SupportTicket> tickets = conversation(messageCount);
    qint64 total = 0;
    for (auto _ : state) {
        const qint64 start = threadCpuNs();
        auto items = pannel::support::buildTimeline(tickets, {});
        total += threadCpuNs() - start;
        benchmark::DoNotOptimize(items.data());
    }
    buildTimelineNs = double(total) / double(state.iterations());
}

// Each iteration one message arrives, or the last one goes again.
void arrivingMessage(benchmark::State &state)
{
    const auto before = pannel::support::buildTimeline(conversation(messageCount), {});
    const auto after = pannel::support::buildTimeline(conversation(messageCount + 1), {});
    app::SupportTimelineModel model;
    model.publish(before);
    model.flush();
    bool arrived = false;
    qint64 total = 0;
    for (auto _ : state) {
        auto next = arrived ? before : after;
        const qint64 start = threadCpuNs();
        model.publish(std::move(next));
        model.flush();
        total += threadCpuNs() - start;
        arrived = !arrived;
    }
    const double perMessageNs = double(total) / double(state.iterations());
    state.counters["model_us"] = perMessageNs / 1000;
    state.counters["build_timeline_us"] = buildTimelineNs / 1000;
    state.counters["ratio_to_build_timeline"] = buildTimelineNs > 0 ? perMessageNs / buildTimelineNs : 0.0;
}

BENCHMARK(chatList)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(chatListFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(buildTimelineFloor)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(200));
BENCHMARK(arrivingMessage)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(200));

} // namespace

int main(int argc, char **argv)
{
    return bench_support::runQuickBenchmarks(argc, argv, useOpenGl, [] { fixtureInstance.reset(); });
}

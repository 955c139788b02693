// The code editor: opening 10,000 lines of YAML and of JavaScript until the
// first frame that shows them highlighted, and one keystroke in the middle
// (edit, rehighlight, frame), each beside the floor of the same TextArea
// without highlighter and gutter, in the same run. Runs on the screens'
// harness (stand-in core, fresh state) in an offscreen window.
#include <memory>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <benchmark/benchmark.h>

#include "bench_smoke.h"
#include "view_harness.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

namespace {

// Both texts have this many lines. The smaller figure is the size for the smoke run.
const int lineCount = bench_support::sized(10'000, 200);

QString yamlText()
{
    QString text;
    for (int i = 0; i < lineCount; ++i) {
        switch (i % 4) {
        case 0:
            text += u"- name: \"node-%1\"  # a proxy\n"_s.arg(i);
            break;
        case 1:
            text += u"  type: socks5\n"_s;
            break;
        case 2:
            text += u"  server: 10.0.%1.%2\n"_s.arg(i % 250).arg(i % 200);
            break;
        default:
            text += u"  port: %1\n"_s.arg(1000 + i);
        }
    }
    return text;
}

QString javaScriptText()
{
    QString text;
    for (int i = 0; i < lineCount; ++i) {
        switch (i % 4) {
        case 0:
            // A single arg() call replaces both occurrences of %1, so the name and the addend
            // carry the same number.
            text += u"const value%1 = config[\"rules\"].length + %1; // count\n"_s.arg(i);
            break;
        case 1:
            text += u"if (value%1 > 10) { config.mode = 'rule'; }\n"_s.arg(i - 1);
            break;
        case 2:
            text += u"/* note %1 */ function f%1(x) { return x * 2; }\n"_s.arg(i);
            break;
        default:
            text += u"let s%1 = `template ${value%2}`;\n"_s.arg(i).arg(i - 3);
        }
    }
    return text;
}

// open() sets `content` and `language` on the root and keystroke() reads `area` from it. A change
// to these names must be made in both scenes and in those two functions. `content` is not declared
// here, so it has to be a property of EditorPage.
const char *const editorScene = R"(
import QtQuick
import Qel
import Qel.Widgets as W

EditorPage {
    width: 900
    height: 760
    languages: [language]
    property string language: "yaml"
    readonly property var area: textArea
}
)";

// Offers the same three properties as the editor's scene, so open() and keystroke() handle both
// alike. `language` is declared just to accept the initial value; nothing in the scene reads it.
// The text area sits in the Flickable's content item, which is why `parent.parent` reaches the
// root and its `content`.
const char *const floorScene = R"(
import QtQuick
import QtQuick.Controls.Material
import Qel.Widgets

Flickable {
    property string content: ""
    property string language: ""
    readonly property var area: field
    width: 900
    height: 760
    clip: true
    contentHeight: field.implicitHeight
    TextArea.flickable: TextArea {
        id: field
        wrapMode: TextEdit.NoWrap
        textFormat: TextEdit.PlainText
        font.family: Typography.monoFamily
        font.pointSize: Typography.bodyLarge.pointSize
        Component.onCompleted: text = parent.parent.content
    }
}
)";

// Shared by the benchmarks of one run, so the costs of the harness, engine and window are paid
// once. Members are destroyed in reverse order: the window goes first, then the engine, then the
// harness.
struct Fixture
{
    std::unique_ptr<views_testing::ViewHarness> harness;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    Fixture()
    {
        widgets::installFonts();
        harness = std::make_unique<views_testing::ViewHarness>();
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(u"qrc:/"_s);
        window = std::make_unique<QQuickWindow>();
        window->resize(900, 760);
        window->show();
    }

    // Creates the fixture on first use. That must happen while the application object exists,
    // because the constructor opens a window.
    static Fixture &instance();
    // Released before the application object goes.
    static void release();

    // Runs the event loop until the window has shown a new frame.
    void waitForFrame()
    {
        // The connection is made before the update is requested, so the frame cannot slip past
        // unnoticed. The request is needed because a window with nothing changed need not draw
        // again. If no frame comes, the loop gives up after 5 s and returns normally, and that
        // wait counts in a caller's running timer. The loop is the timer's receiver, so a late
        // timeout does nothing once the loop is gone.
        QEventLoop loop;
        const auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        window->update();
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
    }
};

std::unique_ptr<Fixture> fixtureInstance;

Fixture &Fixture::instance()
{
    if (!fixtureInstance) {
        fixtureInstance = std::make_unique<Fixture>();
    }
    return *fixtureInstance;
}

void Fixture::release()
{
    fixtureInstance.reset();
}

// Creates the scene and shows it in the fixture's window. The initial properties are in place
// before Component.onCompleted runs, which the floor's scene relies on to fill its text area. A
// scene that fails to load, or whose root is no item, ends the program with the component's
// errors.
QQuickItem *open(Fixture &fixture, const char *scene, const QString &content, const QString &language)
{
    QQmlComponent component(fixture.engine.get());
    component.setData(scene, QUrl(u"bench.qml"_s));
    auto *item = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{u"content"_s, content}, {u"language"_s, language}}));
    if (!item) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    // This sets the visual parent, not the owner: the caller must delete the item.
    item->setParentItem(fixture.window->contentItem());
    return item;
}

// Times creation of the scene up to its first frame. The text is already built when the loop
// starts, so generating it is not measured.
void openText(benchmark::State &state, const char *scene, const QString &content, const QString &language)
{
    Fixture &fixture = Fixture::instance();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QQuickItem *item = open(fixture, scene, content, language);
        fixture.waitForFrame();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        delete item;
        // Draws the emptied window outside the measured time, so the next iteration does not pay
        // for removing this item.
        fixture.waitForFrame();
    }
}

// Opens the scene once, untimed, and times only the edits. The text is not restored between
// iterations, so it grows by one character each time.
void keystroke(benchmark::State &state, const char *scene, const QString &content, const QString &language)
{
    Fixture &fixture = Fixture::instance();
    QQuickItem *item = open(fixture, scene, content, language);
    fixture.waitForFrame();
    auto *area = item->property("area").value<QQuickItem *>();
    // Computed once: each new slash goes in at the same offset, in front of the earlier ones.
    const int middle = area->property("length").toInt() / 2;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The call runs directly on this thread, so the edit is done before the wait for its frame
        // begins. It changes the document without sending a key event.
        QMetaObject::invokeMethod(area, "insert", Q_ARG(int, middle), Q_ARG(QString, u"/"_s));
        fixture.waitForFrame();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    delete item;
}

void openYaml(benchmark::State &state)
{
    openText(state, editorScene, yamlText(), u"yaml"_s);
}
void openYamlFloor(benchmark::State &state)
{
    openText(state, floorScene, yamlText(), u"yaml"_s);
}
void openJavaScript(benchmark::State &state)
{
    openText(state, editorScene, javaScriptText(), u"javaScript"_s);
}
void openJavaScriptFloor(benchmark::State &state)
{
    openText(state, floorScene, javaScriptText(), u"javaScript"_s);
}
void keystrokeYaml(benchmark::State &state)
{
    keystroke(state, editorScene, yamlText(), u"yaml"_s);
}
void keystrokeYamlFloor(benchmark::State &state)
{
    keystroke(state, floorScene, yamlText(), u"yaml"_s);
}
void keystrokeJavaScript(benchmark::State &state)
{
    keystroke(state, editorScene, javaScriptText(), u"javaScript"_s);
}
void keystrokeJavaScriptFloor(benchmark::State &state)
{
    keystroke(state, floorScene, javaScriptText(), u"javaScript"_s);
}

// The manual time makes the library report what SetIterationTime() was given, which leaves out the
// teardown. The fixed iteration count stops it from repeating these slow runs to find a count of
// its own.
BENCHMARK(openYaml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(5));
BENCHMARK(openYamlFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(5));
BENCHMARK(openJavaScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(5));
BENCHMARK(openJavaScriptFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(5));
BENCHMARK(keystrokeYaml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(30));
BENCHMARK(keystrokeYamlFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(30));
BENCHMARK(keystrokeJavaScript)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(30));
BENCHMARK(keystrokeJavaScriptFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(30));

} // namespace

// Qt takes its own arguments out first, then the benchmark library takes its flags; whatever
// remains is reported as unknown and ends the program with 1.
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixture is a static object and would otherwise outlive `application`, a local of this
    // function, leaving the window and the engine to be destroyed without it.
    Fixture::release();
    return 0;
}

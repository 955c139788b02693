#pragma once

// Scenes drawn by hand through QQuickRenderControl, for the benchmarks of
// the screens: a frame is polish + sync + render. By default the scene graph
// draws through OpenGL into a texture, as the application draws through the
// GPU, and each frame waits for the GL work to complete (`glFinish`), so
// none of it is hidden. That needs a display with OpenGL, e.g. Mesa's under
// Xvfb (QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/<name>). With
// `--renderer=software` the software scene graph draws into an image
// instead (any platform, e.g. QT_QPA_PLATFORM=offscreen).

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QSize>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickGraphicsDevice>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickRenderControl>
#include <QtQuick/QQuickRenderTarget>
#include <QtQuick/QQuickWindow>

#include <benchmark/benchmark.h>

namespace bench_support {

// An OpenGL context on an offscreen surface and the texture drawn into.
struct GlTarget
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    GLuint texture = 0;

    explicit GlTarget(QSize size)
    {
        if (!context.create()) {
            qFatal("no OpenGL context (run on a display with OpenGL, or pass --renderer=software)");
        }
        surface.setFormat(context.format());
        surface.create();
        current();
        QOpenGLFunctions *gl = context.functions();
        gl->glGenTextures(1, &texture);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }

    ~GlTarget()
    {
        current();
        context.functions()->glDeleteTextures(1, &texture);
        context.doneCurrent();
    }

    GlTarget(const GlTarget &) = delete;
    GlTarget &operator=(const GlTarget &) = delete;

    void current()
    {
        if (!context.makeCurrent(&surface)) {
            qFatal("cannot make the OpenGL context current");
        }
    }
};

// An engine and a window of a fixed size drawn by hand.
struct QuickFrames
{
    QSize size;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<GlTarget> gl;
    std::unique_ptr<QQuickRenderControl> control;
    std::unique_ptr<QQuickWindow> window;
    QImage target;

    QuickFrames(QSize windowSize, bool useOpenGl)
        : size(windowSize), target(windowSize, QImage::Format_ARGB32_Premultiplied)
    {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        control = std::make_unique<QQuickRenderControl>();
        window = std::make_unique<QQuickWindow>(control.get());
        window->setGeometry(0, 0, size.width(), size.height());
        window->contentItem()->setSize(QSizeF(size));
        if (useOpenGl) {
            gl = std::make_unique<GlTarget>(size);
            window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(&gl->context));
            if (!control->initialize()) {
                qFatal("the scene graph cannot draw through OpenGL on this platform (try xcb on a display, or pass "
                       "--renderer=software)");
            }
            window->setRenderTarget(QQuickRenderTarget::fromOpenGLTexture(gl->texture, size));
        } else {
            // The software scene graph needs no graphics device: nothing to initialise.
            window->setRenderTarget(QQuickRenderTarget::fromPaintDevice(&target));
        }
    }

    ~QuickFrames()
    {
        window.reset();
        control.reset();
        gl.reset();
        engine.reset();
    }

    QuickFrames(const QuickFrames &) = delete;
    QuickFrames &operator=(const QuickFrames &) = delete;

    void frame()
    {
        control->polishItems();
        control->beginFrame();
        control->sync();
        control->render();
        control->endFrame();
        if (gl) {
            // The frame counts once the GPU (here Mesa's CPU rasteriser) has drawn it.
            gl->current();
            gl->context.functions()->glFinish();
        }
    }

    QQuickItem *open(const char *scene)
    {
        QQmlComponent component(engine.get());
        component.setData(scene, QUrl(QStringLiteral("bench.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qFatal("%s", qPrintable(component.errorString()));
        }
        item->setSize(QSizeF(size));
        item->setParentItem(window->contentItem());
        return item;
    }

    void close(QQuickItem *item)
    {
        delete item;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        frame();
    }
};

inline double percentile(std::vector<double> values, double share)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

// Runs the event loop once: timers due, posted events.
inline void settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Takes `--renderer=opengl` (the default) or `--renderer=software` out of
// the arguments before the benchmark library reads the rest; whether to
// draw through OpenGL. `arguments` keeps the remaining ones (argv points
// into it).
inline bool takeRendererArgument(int &argc, char **&argv, std::vector<char *> &arguments)
{
    arguments.assign(argv, argv + argc);
    bool useOpenGl = true;
    const auto renderer = std::find_if(arguments.begin(), arguments.end(), [](const char *argument) {
        return QByteArray(argument).startsWith("--renderer=");
    });
    if (renderer != arguments.end()) {
        const QByteArray name = QByteArray(*renderer).mid(static_cast<qsizetype>(sizeof("--renderer=") - 1));
        if (name != "opengl" && name != "software") {
            qFatal("unknown renderer %s (opengl or software)", name.constData());
        }
        useOpenGl = name == "opengl";
        arguments.erase(renderer);
    }
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    QQuickWindow::setGraphicsApi(useOpenGl ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    return useOpenGl;
}

// The main of these benchmarks: the renderer argument into `useOpenGl`,
// a GUI application, the benchmarks; `finish` runs before the application
// goes (the fixtures that hold windows).
inline int runQuickBenchmarks(int argc, char **argv, bool &useOpenGl, const std::function<void()> &finish)
{
    std::vector<char *> arguments;
    useOpenGl = takeRendererArgument(argc, argv, arguments);
    QGuiApplication application(argc, argv);
    benchmark::AddCustomContext("renderer", useOpenGl ? "opengl" : "software");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    finish();
    return 0;
}

} // namespace bench_support

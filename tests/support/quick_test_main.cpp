#include "quick_test_main.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMetaMethod>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

namespace testing_support {
namespace {

// Qt Test installs a message handler of its own while it logs, on top of
// whatever was installed before, and only hands messages down when it has
// nothing to log them to. So ours goes on top of it and passes every message
// on: Qt Test keeps its log and its ignore lists, and we decide what fails.
QtMessageHandler baseHandler = nullptr; // the one before Qt Test's
QtMessageHandler testHandler = nullptr; // Qt Test's
std::atomic<int> outsideWarnings{0};
thread_local bool handling = false;

bool onMainThread()
{
    const auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void strictHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt Test hands a message back to the handler below it (us) once it has
    // stopped logging.
    if (handling || !testHandler) {
        if (baseHandler) {
            baseHandler(type, context, message);
        }
        if (!handling && (type == QtWarningMsg || type == QtCriticalMsg)) {
            ++outsideWarnings;
        }
        return;
    }
    handling = true;
    const bool inTest = onMainThread() && QTest::currentTestFunction() != nullptr;
    if (inTest && type == QtWarningMsg) {
        // Qt Test fails the test on a warning that matches a fail pattern,
        // and checks the test's expected warnings first: make this very
        // message one, for the rest of the test function.
        QTest::failOnWarning(
            QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(message))));
    }
    testHandler(type, context, message);
    if (inTest && type == QtCriticalMsg) {
        // Tests can only expect warnings (TestCase.ignoreWarning).
        QTest::qFail("Received a critical message", context.file, context.line);
    }
    if (!inTest && (type == QtWarningMsg || type == QtCriticalMsg)) {
        ++outsideWarnings;
    }
    handling = false;
}

// Forwards Qt Quick Test's setup calls to the program's setup, with the
// strict handler in place.
class StrictSetup : public QObject
{
    Q_OBJECT

public:
    explicit StrictSetup(QObject *setup) : _setup(setup) { }

public Q_SLOTS:
    void applicationAvailable()
    {
        baseHandler = qInstallMessageHandler(strictHandler);
        _forward("applicationAvailable()");
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (!testHandler) {
            _startLogging(engine);
        }
        // The shared test case and helpers of the screens' tests (QelTestShell).
        engine->addImportPath(QStringLiteral(QEL_QUICK_TEST_SHELL_DIR));
        _forward("qmlEngineAvailable(QQmlEngine*)", engine);
    }

    void cleanupTestCase() { _forward("cleanupTestCase()"); }

private:
    // Qt Test starts logging (installing its handler) when the first test
    // case runs, after this engine's setup. Start it now through the test
    // result type the test cases use (it starts logging once per program) and
    // go on top of its handler.
    static void _startLogging(QQmlEngine *engine)
    {
        QQmlComponent component(engine);
        component.setData("import QtTest\nTestResult {}\n", QUrl());
        std::unique_ptr<QObject> result(component.create());
        if (!result || !QMetaObject::invokeMethod(result.get(), "startLogging")) {
            std::fprintf(stderr, "Cannot start the test log early: %s\n", qPrintable(component.errorString()));
            std::exit(EXIT_FAILURE);
        }
        testHandler = qInstallMessageHandler(strictHandler);
        if (testHandler == strictHandler || testHandler == baseHandler) {
            std::fprintf(stderr, "The test log did not install its message handler\n");
            std::exit(EXIT_FAILURE);
        }
    }

    void _forward(const char *signature, QQmlEngine *engine = nullptr)
    {
        const QMetaObject *meta = _setup->metaObject();
        const int index = meta->indexOfMethod(signature);
        if (index < 0) {
            return;
        }
        const QMetaMethod method = meta->method(index);
        if (engine) {
            method.invoke(_setup, Qt::DirectConnection, Q_ARG(QQmlEngine *, engine));
        } else {
            method.invoke(_setup, Qt::DirectConnection);
        }
    }

    QObject *_setup;
};

} // namespace

int strictQuickTestMain(int argc, char **argv, const char *name, const char *sourceDir, QObject *setup)
{
    // Screens keep private files in the user's runtime directory; a test
    // run without one (CI as root) gets a private one of its own rather
    // than Qt's warning about the default.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    StrictSetup strict(setup);
    return quick_test_main_with_setup(argc, argv, name, sourceDir, &strict);
}

int strictQuickTestExitCode(int rc)
{
    const int outside = outsideWarnings.load();
    if (outside > 0) {
        std::fprintf(stderr, "FAIL: %d warning(s) outside the test functions (see above)\n", outside);
        return rc != 0 ? rc : EXIT_FAILURE;
    }
    return rc;
}

} // namespace testing_support

#include "quick_test_main.moc"

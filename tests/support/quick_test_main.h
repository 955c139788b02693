#pragma once

// The entry point of our Qt Quick test programs: Qt Quick Test's own, made
// strict. Any warning or critical message from the main thread during a test
// function fails that function (unless the test expects it with
// ignoreWarning), and any warning seen outside a test function, or from
// another thread, fails the program at exit.
//
//   QEL_QUICK_TEST_MAIN(views, Setup)
//
// Setup is a QObject with any of Qt Quick Test's setup slots
// (applicationAvailable(), qmlEngineAvailable(QQmlEngine *),
// cleanupTestCase()); they are called as Qt Quick Test calls them. A
// static SetupClass::beforeApplication(), when there is one, runs first,
// before the application object and the setup exist (what must be
// prepared before a QGuiApplication, such as the web engine).

#include <QtCore/QObject>
#include <QtQuickTest/quicktest.h>

namespace testing_support {

// Runs the tests in sourceDir; returns the program's exit code.
int strictQuickTestMain(int argc, char **argv, const char *name, const char *sourceDir, QObject *setup);

// Runs Setup::beforeApplication() when Setup has one.
template<typename Setup>
void beforeApplication()
{
    if constexpr (requires { Setup::beforeApplication(); }) {
        Setup::beforeApplication();
    }
}

// The exit code once the setup is gone: rc, or a failure if a warning was
// seen outside the test functions.
int strictQuickTestExitCode(int rc);

} // namespace testing_support

// The setup lives in a scope of its own so that warnings from its
// destruction count too.
#define QEL_QUICK_TEST_MAIN(name, SetupClass) \
    int main(int argc, char **argv) \
    { \
        QTEST_SET_MAIN_SOURCE_PATH \
        testing_support::beforeApplication<SetupClass>(); \
        int rc = 0; \
        { \
            SetupClass setup; \
            rc = testing_support::strictQuickTestMain(argc, argv, #name, QUICK_TEST_SOURCE_DIR, &setup); \
        } \
        return testing_support::strictQuickTestExitCode(rc); \
    }

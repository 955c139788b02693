// Qt Quick Test runner for the localization lookup: registers the lookup
// object as the singleton the views use, over a fresh runtime.
#include <cstdio>

#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"

namespace {

void failOnWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        qt_assert("no QML warnings", __FILE__, __LINE__);
}

} // namespace

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { qInstallMessageHandler(failOnWarnings); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        auto *runtime = new l10n::LocalizationRuntime(engine);
        l10n::LocalizationRuntime::setInstance(runtime);
        auto *lookup = new l10n::LocalizationLookup(*runtime, engine);
        qmlRegisterSingletonInstance("Qel.L10n", 1, 0, "L10n", lookup);
    }

    void cleanupTestCase() { l10n::LocalizationRuntime::setInstance(nullptr); }
};

QUICK_TEST_MAIN_WITH_SETUP(l10n, Setup)

#include "l10n_qml_test.moc"

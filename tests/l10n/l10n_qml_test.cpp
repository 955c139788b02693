// Qt Quick Test runner for the localization lookup: registers the lookup
// object as the singleton the views use, over a fresh runtime.

#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"
#include "qml_warnings.h"

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { qInstallMessageHandler(testing_support::failOnWarnings); }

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

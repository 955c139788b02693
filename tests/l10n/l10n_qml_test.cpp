// Qt Quick Test runner for the localization lookup: installs a lookup over a
// fresh runtime as the view kit's L10n, which QML reaches through Qel.Widgets
// as the screens do.

#include <optional>

#include <QtQml/QQmlEngine>

#include "common/process_instance.h"
#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"
#include "quick_test_main.h"
#include "widgets/kit_services.h"

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        auto *runtime = new l10n::LocalizationRuntime(engine);
        _runtimeInstalled.emplace(*runtime);
        _services.lookup = new l10n::LocalizationLookup(*runtime, engine);
        _servicesInstalled.emplace(_services);
        engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase()
    {
        _servicesInstalled.reset();
        _runtimeInstalled.reset();
    }

private:
    widgets::KitServices _services;
    std::optional<common::ScopedInstance<l10n::LocalizationRuntime>> _runtimeInstalled;
    std::optional<common::ScopedInstance<widgets::KitServices>> _servicesInstalled;
};

QEL_QUICK_TEST_MAIN(l10n, Setup)

#include "l10n_qml_test.moc"

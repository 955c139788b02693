// Qt Quick Test runner for the view kit: installs the kit's services (a
// light scheme, the English catalogue, the type scale) and a probe that
// counts the back block's hooks, then runs the tests in qml/ against the
// real Qel.Widgets module.
#include <optional>

#include <QtCore/QObject>
#include <QtQml/QQmlEngine>

#include "common/process_instance.h"
#include "common/theme/color_scheme.h"
#include "common/theme/theme_colors.h"
#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"
#include "quick_test_main.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

// How often the kit set and cleared the application's back block.
class KitProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int blocks MEMBER blocks NOTIFY changed)
    Q_PROPERTY(int unblocks MEMBER unblocks NOTIFY changed)

public:
    using QObject::QObject;
    int blocks = 0;
    int unblocks = 0;

Q_SIGNALS:
    void changed();
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        widgets::installFonts();
        _runtime = new l10n::LocalizationRuntime(engine);
        _runtimeInstalled.emplace(*_runtime);
        auto *lookup = new l10n::LocalizationLookup(*_runtime, engine);
        lookup->load(u"en"_s);
        auto *probe = new KitProbe(engine);
        _services.theme = new theme::ThemeColors(engine);
        _services.lookup = lookup;
        _services.typography = new widgets::Typography(engine);
        // Transitions end at once: tests wait on state.
        _services.motionFactor = 0.0;
        _services.backBlock = [probe] {
            ++probe->blocks;
            Q_EMIT probe->changed();
        };
        _services.unBackBlock = [probe] {
            ++probe->unblocks;
            Q_EMIT probe->changed();
        };
        _servicesInstalled.emplace(_services);
        qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "KitProbe", probe);
        engine->addImportPath(u"qrc:/"_s);
    }

    void cleanupTestCase()
    {
        _servicesInstalled.reset();
        _runtimeInstalled.reset();
    }

private:
    widgets::KitServices _services;
    l10n::LocalizationRuntime *_runtime = nullptr;
    std::optional<common::ScopedInstance<l10n::LocalizationRuntime>> _runtimeInstalled;
    std::optional<common::ScopedInstance<widgets::KitServices>> _servicesInstalled;
};

QEL_QUICK_TEST_MAIN(widgets, Setup)

#include "widgets_qml_test.moc"

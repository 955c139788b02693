// Qt Quick Test runner for the state facade: installs a facade over a fresh
// process-wide state and container as the AppState that QML reaches through
// the Qel module, as the screens do, and a driver that writes slices from
// C++ as the controller does (a test helper in a module of its own).
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtQml/QQmlEngine>

#include "common/process_instance.h"
#include "core/global_state.h"
#include "providers/app_state_facade.h"
#include "providers/runtime_providers.h"
#include "qml_types.h"
#include "quick_test_main.h"

// Writes slices the way the controller does, outside QML.
class Driver : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void setLoading(bool on)
    {
        auto loading = providers::notifier(providers::loadingProvider);
        loading->setValue(on);
    }
    Q_INVOKABLE void setViewWidth(double width)
    {
        providers::notifier(providers::viewSizeProvider)->setValue(QSizeF(width, 600));
    }
    // Whether the container holds the state of that name.
    Q_INVOKABLE bool isAlive(const QString &name) const { return providers::container().nodeNames().contains(name); }
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        _state = std::make_unique<core::GlobalState>();
        _stateInstalled.emplace(*_state);
        _container = std::make_unique<providers::ScopedContainer>();
        auto *facade = new providers::AppStateFacade(**_container, engine);
        _facadeInstalled.emplace(*facade);
        qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Driver", new Driver(engine));
        engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase()
    {
        // The facade goes with the engine, before the container and state.
        _facadeInstalled.reset();
    }

private:
    std::unique_ptr<core::GlobalState> _state;
    std::optional<common::ScopedInstance<core::GlobalState>> _stateInstalled;
    std::unique_ptr<providers::ScopedContainer> _container;
    std::optional<common::ScopedInstance<providers::AppStateFacade>> _facadeInstalled;
};

QEL_QUICK_TEST_MAIN(app_state, Setup)

#include "app_state_qml_test.moc"

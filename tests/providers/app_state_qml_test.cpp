// Qt Quick Test runner for the state facade: installs a facade over a fresh
// process-wide state and container as the AppState that QML reaches through
// the Qel module, as the screens do, and a driver that writes slices from
// C++ as the controller does (a test helper in a module of its own).
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtQml/QQmlEngine>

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
        core::GlobalState::setInstance(_state.get());
        _container = std::make_unique<providers::ScopedContainer>();
        auto *facade = new providers::AppStateFacade(**_container, engine);
        providers::AppStateFacade::setInstance(facade);
        qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Driver", new Driver(engine));
        engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase()
    {
        // The facade goes with the engine, before the container and state.
        providers::AppStateFacade::setInstance(nullptr);
    }

private:
    std::unique_ptr<core::GlobalState> _state;
    std::unique_ptr<providers::ScopedContainer> _container;
};

QEL_QUICK_TEST_MAIN(app_state, Setup)

#include "app_state_qml_test.moc"

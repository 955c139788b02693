// Qt Quick Test runner for the screens: builds the harness (the state, the
// controller over a real stand-in core process, the facades and the view
// kit's services) and runs the tests in qml/ against the real Qel module.
#include <memory>

#include <QtCore/QObject>
#include <QtQml/QQmlEngine>

#include "quick_test_main.h"
#include "view_harness.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { widgets::installFonts(); }

    // Each test file gets an engine of its own; they share one harness.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (!_harness) {
            _harness = std::make_unique<views_testing::ViewHarness>();
            qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Harness", _harness.get());
        }
        engine->addImportPath(u"qrc:/"_s);
    }

    void cleanupTestCase() { _harness.reset(); }

private:
    std::unique_ptr<views_testing::ViewHarness> _harness;
};

QEL_QUICK_TEST_MAIN(views, Setup)

#include "views_qml_test.moc"

#pragma once

// The setup of the screens' Qt Quick test programs: builds the harness (the
// state, the controller over a real stand-in core process, the facades and
// the view kit's services) once, as `Harness` of Qel.TestSupport, for every
// test file's engine.
#include <memory>

#include <QtCore/QObject>
#include <QtQml/QQmlEngine>

#include "view_harness.h"
#include "widgets/kit_services.h"

namespace views_testing {

class ViewsQuickSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { widgets::installFonts(); }

    // Each test file gets an engine of its own; they share one harness.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (!_harness) {
            _harness = std::make_unique<ViewHarness>();
            qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Harness", _harness.get());
        }
        engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanupTestCase() { _harness.reset(); }

private:
    std::unique_ptr<ViewHarness> _harness;
};

} // namespace views_testing

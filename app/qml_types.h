#pragma once

// The logic types the screens of the Qel module read, registered from here so
// the logic classes stay free of QtQml. Singletons hand out the instance that
// start-up (or a test) installed; QML never owns them.

#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "controller_facade.h"
#include "providers/app_state_facade.h"
#include "root_view.h"

namespace app {

// The application's state as `AppState`.
struct AppStateForeign
{
    Q_GADGET
    QML_FOREIGN(providers::AppStateFacade)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static providers::AppStateFacade *create(QQmlEngine *engine, QJSEngine *scriptEngine);
    // Start-up and tests; nullptr removes it.
    static void setInstance(providers::AppStateFacade *facade);
};

// The application root's seams: theme, texts, messages, the dialog, the
// window's size and close, the first frame.
struct RootViewForeign
{
    Q_GADGET
    QML_FOREIGN(app::RootView)
    QML_NAMED_ELEMENT(Root)
    QML_SINGLETON

public:
    static app::RootView *create(QQmlEngine *, QJSEngine *)
    {
        app::RootView *root = app::RootView::instance();
        QJSEngine::setObjectOwnership(root, QJSEngine::CppOwnership);
        return root;
    }
};

// The controller's actions as `Controller`.
struct ControllerForeign
{
    Q_GADGET
    QML_FOREIGN(app::ControllerFacade)
    QML_NAMED_ELEMENT(Controller)
    QML_SINGLETON

public:
    static app::ControllerFacade *create(QQmlEngine *engine, QJSEngine *scriptEngine);
    // Start-up and tests; nullptr removes it.
    static void setInstance(app::ControllerFacade *facade);
};

} // namespace app

/*
 * Hands QML the state and controller facades as singletons that stay owned by C++.
 */
#include "qml_types.h"

#include <QtQml/QJSEngine>

#include "common/process_instance.h"

namespace providers {

AppStateFacade &AppStateFacade::fallbackInstance()
{
    // This call must not return, as there is no reference to hand back here.
    common::missingProcessInstance("state facade");
}

} // namespace providers

namespace app {

ControllerFacade &ControllerFacade::fallbackInstance()
{
    common::missingProcessInstance("controller facade");
}

providers::AppStateFacade *AppStateForeign::create(QQmlEngine *, QJSEngine *)
{
    providers::AppStateFacade *facade = &providers::AppStateFacade::instance();
    // Without this the engine would take ownership of what create() returns and delete it at its
    // own end.
    QJSEngine::setObjectOwnership(facade, QJSEngine::CppOwnership);
    return facade;
}

app::ControllerFacade *ControllerForeign::create(QQmlEngine *, QJSEngine *)
{
    app::ControllerFacade *facade = &app::ControllerFacade::instance();
    QJSEngine::setObjectOwnership(facade, QJSEngine::CppOwnership);
    return facade;
}

} // namespace app

#include "qml_types.h"

#include <QtQml/QJSEngine>

namespace app {

namespace {

providers::AppStateFacade *installedFacade = nullptr;
app::ControllerFacade *installedController = nullptr;

} // namespace

providers::AppStateFacade *AppStateForeign::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT_X(installedFacade, "AppState", "no state facade installed");
    QJSEngine::setObjectOwnership(installedFacade, QJSEngine::CppOwnership);
    return installedFacade;
}

void AppStateForeign::setInstance(providers::AppStateFacade *facade)
{
    installedFacade = facade;
}

app::ControllerFacade *ControllerForeign::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT_X(installedController, "Controller", "no controller facade installed");
    QJSEngine::setObjectOwnership(installedController, QJSEngine::CppOwnership);
    return installedController;
}

void ControllerForeign::setInstance(app::ControllerFacade *facade)
{
    installedController = facade;
}

} // namespace app

#include "qml_types.h"

#include <QtQml/QJSEngine>

namespace app {

namespace {

providers::AppStateFacade *installedFacade = nullptr;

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

} // namespace app

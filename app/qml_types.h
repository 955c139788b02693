#pragma once

// The application's C++ objects as the views of the Qel module see them,
// registered without touching their classes.

#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "root_view.h"

namespace app {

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

} // namespace app

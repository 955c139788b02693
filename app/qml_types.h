#pragma once

// The application's C++ objects as the views of the Qel module see them,
// registered without touching their classes.

#include <QtQml/QJSEngine>
#include <QtQml/qqmlregistration.h>

#include "common/theme/theme_colors.h"
#include "l10n/localization_lookup.h"
#include "manager/status_manager_state.h"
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

struct RootColorsForeign
{
    Q_GADGET
    QML_FOREIGN(theme::ThemeColors)
    QML_NAMED_ELEMENT(RootColors)
    QML_UNCREATABLE("the colours come from Root.theme")
};

struct RootTextsForeign
{
    Q_GADGET
    QML_FOREIGN(l10n::LocalizationLookup)
    QML_NAMED_ELEMENT(RootTexts)
    QML_UNCREATABLE("the texts come from Root.l10n")
};

struct RootMessagesForeign
{
    Q_GADGET
    QML_FOREIGN(manager::StatusManagerState)
    QML_NAMED_ELEMENT(RootMessages)
    QML_UNCREATABLE("the messages come from Root.messages")
};

} // namespace app

#pragma once

// The logic objects the kit's views read, registered into Qel.Widgets
// without touching their classes: the live colour scheme as `Theme` and the
// catalogue lookup as `L10n` (the `Tr` singleton wraps it for bindings).
// The `colors` a kit view inherits is untyped in QML: a second registration
// of the scheme's class (as a type name) would share its C++ name with
// `Theme`, and the linter then loses one of the two.

#include <QtQml/QJSEngine>
#include <QtQml/qqmlregistration.h>

#include "common/theme/theme_colors.h"
#include "l10n/localization_lookup.h"
#include "widgets/kit_services.h"

namespace widgets {

struct ThemeForeign
{
    Q_GADGET
    QML_FOREIGN(theme::ThemeColors)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

public:
    static theme::ThemeColors *create(QQmlEngine *, QJSEngine *)
    {
        theme::ThemeColors *colors = KitServices::instance().theme;
        QJSEngine::setObjectOwnership(colors, QJSEngine::CppOwnership);
        return colors;
    }
};

struct LocalizationForeign
{
    Q_GADGET
    QML_FOREIGN(l10n::LocalizationLookup)
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON

public:
    static l10n::LocalizationLookup *create(QQmlEngine *, QJSEngine *)
    {
        l10n::LocalizationLookup *lookup = KitServices::instance().lookup;
        QJSEngine::setObjectOwnership(lookup, QJSEngine::CppOwnership);
        return lookup;
    }
};

} // namespace widgets

#include "widgets/geometry/editor_model.h"

namespace widgets {

// The list and map editors' entries with their own selection.
struct EditorModelForeign
{
    Q_GADGET
    QML_FOREIGN(widgets::geometry::EditorModel)
    QML_NAMED_ELEMENT(EditorModel)
};

} // namespace widgets

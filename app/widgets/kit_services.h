#pragma once

#include <functional>

#include <QtCore/QString>

#include "common/process_instance.h"
#include "qel_export.h"

namespace theme {
class ThemeColors;
}
namespace l10n {
class LocalizationLookup;
}

namespace widgets {

class Typography;

// What the view kit reads from the application: the live colours, the
// texts, the type scale and the two back-block hooks. Start-up (and each
// test or the gallery) installs one set before the first kit view is made;
// the kit's singletons hand these instances out to QML.
struct QEL_EXPORT KitServices : public common::ProcessInstance<KitServices>
{
    theme::ThemeColors *theme = nullptr;
    l10n::LocalizationLookup *lookup = nullptr;
    Typography *typography = nullptr;
    // Called one frame after a SystemBackBlock is shown and after it is gone.
    std::function<void()> backBlock;
    std::function<void()> unBackBlock;
    // Every duration of the kit's animations and transitions is multiplied
    // by this (KitRules.motion): 1 in the application, 0 in Quick tests, so
    // every transition ends at once and tests wait on state, never on time.
    double motionFactor = 1.0;

    // Nothing installed: the process ends naming the kit services.
    [[nodiscard]] static KitServices &fallbackInstance();
};

// Installs a set for the life of the scope and restores the earlier one.
using ScopedKitServices = common::ScopedInstance<KitServices>;

// The family names of the kit's bundled fonts, once installFonts() ran.
struct KitFonts
{
    QString emoji;
    QString mono;
    QString icons;
};

// Adds the bundled fonts (monospaced, material icons) to the application's
// font database; later calls give the same families. The emoji font is the
// installed colour emoji font.
QEL_EXPORT const KitFonts &installFonts();

// One family each, its font added to the database at the first call: a
// screen that shows no code never reads the monospaced files.
[[nodiscard]] QString emojiFontFamily();
[[nodiscard]] const QString &monoFontFamily();
[[nodiscard]] const QString &iconFontFamily();

// Text drawn by the scene graph takes grey antialiasing instead of the
// default subpixel one, which reads the glyph texture three times a pixel
// and makes the text of a screen full of cards most of each frame's
// drawing. The platform draws its own text in grey, so text looks as it
// does elsewhere on the system. Runs before the first window is made; a
// mode set in the environment is kept.
QEL_EXPORT void useGreyTextAntialiasing();

} // namespace widgets

#pragma once

#include <functional>

#include <QtCore/QString>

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
struct KitServices
{
    theme::ThemeColors *theme = nullptr;
    l10n::LocalizationLookup *lookup = nullptr;
    Typography *typography = nullptr;
    // Called one frame after a SystemBackBlock is shown and after it is gone.
    std::function<void()> backBlock;
    std::function<void()> unBackBlock;

    [[nodiscard]] static KitServices &instance();
    static void setInstance(KitServices *services);
};

// Installs it for the life of the scope and restores the earlier set.
class ScopedKitServices
{
public:
    explicit ScopedKitServices(KitServices &services);
    ~ScopedKitServices();
    ScopedKitServices(const ScopedKitServices &) = delete;
    ScopedKitServices &operator=(const ScopedKitServices &) = delete;

private:
    KitServices *_previous;
};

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
const KitFonts &installFonts();

} // namespace widgets

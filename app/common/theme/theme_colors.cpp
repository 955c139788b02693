#include "common/theme/theme_colors.h"

#include "common/theme/system_color.h"

namespace theme {

namespace {

// The scheme every colour set starts from, made once: its tonal palettes
// cost a few milliseconds, and the root, the kit and each re-themed subtree
// start from it before they get their own.
const ColorScheme &startScheme()
{
    static const ColorScheme scheme =
        colorSchemeFromSeed(fallbackAccentColor, Brightness::light, SchemeVariant::content);
    return scheme;
}

} // namespace

ThemeColors::ThemeColors(QObject *parent) : ThemeColors(startScheme(), parent) { }

ThemeColors::ThemeColors(const ColorScheme &scheme, QObject *parent) : QObject(parent), _scheme(scheme) { }

void ThemeColors::setScheme(const ColorScheme &scheme)
{
    if (scheme == _scheme) {
        return;
    }
    const ColorScheme old = _scheme;
    _scheme = scheme;
    if (old.brightness != _scheme.brightness) {
        Q_EMIT isDarkChanged();
    }
#define QEL_THEME_ROLE_NOTIFY(role) \
    if (old.role != _scheme.role) { \
        Q_EMIT role##Changed(); \
    }
    QEL_THEME_COLOR_ROLES(QEL_THEME_ROLE_NOTIFY)
#undef QEL_THEME_ROLE_NOTIFY
    Q_EMIT schemeChanged();
}

} // namespace theme

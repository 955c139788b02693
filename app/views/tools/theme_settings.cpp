/*
 * Reads and writes the theme record's mode, pure black flag and text scale for QML. Each setter
 * builds a set of changes and hands it to `_write`, which applies it to the record in the
 * provider; `_theme` follows that provider and emits `changed`. Names and scales are checked
 * before anything is written.
 */
#include "theme_settings.h"

#include <cmath>
#include <optional>

#include "enum/enum.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "setting_values.h"

using namespace Qt::StringLiterals;

namespace app {

ThemeSettings::ThemeSettings(QObject *parent)
    : QObject(parent), _theme(this, &ThemeSettings::changed, providers::themeSettingProvider)
{ }

ThemeSettings::~ThemeSettings() = default;

void ThemeSettings::_write(const models::ThemePropsChanges &changes)
{
    // The changes are applied to the record passed in, so fields they do not name keep their
    // stored values.
    providers::notifier(providers::themeSettingProvider)->updateState([&changes](const models::ThemeProps &props) {
        return props.copyWith(changes);
    });
}

QString ThemeSettings::themeMode() const
{
    return enumName(_theme.value().themeMode());
}

void ThemeSettings::setThemeMode(const QString &name)
{
    const std::optional<ThemeMode> mode = enumFromName<ThemeMode>(name);
    if (!mode) {
        refuseSetting(u"theme settings"_s, u"no theme mode \""_s + name + u'"');
        return;
    }
    _write({.themeMode = *mode});
}

QStringList ThemeSettings::themeModes()
{
    return enumNames<ThemeMode>();
}

void ThemeSettings::setPureBlack(bool value)
{
    _write({.pureBlack = value});
}

void ThemeSettings::setTextScaleEnabled(bool value)
{
    // The text scale is a nested record and is written as a whole, so it is copied from the
    // current one to keep the scale.
    _write({.textScale = _theme.value().textScale().copyWith({.enable = value})});
}

void ThemeSettings::setTextScale(double scale)
{
    // The slider's own rounding stays inside.
    constexpr double slack = 1e-9;
    // NaN compares false with both limits and would pass them, hence the isfinite test. An
    // accepted value is stored as given, not clamped.
    if (!std::isfinite(scale) || scale < minTextScale() - slack || scale > maxTextScale() + slack) {
        refuseSetting(u"theme settings"_s, u"text scale "_s + QString::number(scale));
        return;
    }
    _write({.textScale = _theme.value().textScale().copyWith({.scale = scale})});
}

} // namespace app

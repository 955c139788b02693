/*
 * Supplies defaults, readers for stored JSON and steps that upgrade older settings. Stored JSON
 * enters through compatibleFromJson, which first moves the keys of older forms to their newer
 * places and only then hands the document to fromJson. The migration functions work on a
 * configuration already read and return a changed copy, leaving their argument as it was.
 */
#include "models/config.h"

namespace models {

const ThemeProps &defaultThemeProps()
{
    static const ThemeProps props({.primaryColor = qint64(0xFFD8C0C3)});
    return props;
}

ImmutableList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json &value, const JsonPath &path)
{
    if (!value.is_array()) {
        json_detail::wrongKind(value, path, "an array");
    }
    std::vector<DashboardWidget> widgets;
    widgets.reserve(value.size());
    for (const Json &item : value) {
        const auto widget =
            item.is_string() ? enumFromJsonText<DashboardWidget>(item.get_ref<const std::string &>()) : std::nullopt;
        if (!widget) {
            // One unknown name or non-string item drops the cards already read too, so the result
            // is never a partial list; an empty array stays an empty list.
            return AppSettingPropsFields().dashboardWidgets;
        }
        widgets.push_back(*widget);
    }
    return ImmutableList<DashboardWidget>(std::move(widgets));
}

QSizeF WindowProps::size() const
{
    // Both sides must be positive, or neither is used: 900 by 0 gives 680 by 580, not 900 by 580.
    if (_width > 0 && _height > 0) {
        return QSizeF(_width, _height);
    }
    return QSizeF(680, 580);
}

Config Config::firstStart()
{
    return Config(defaultThemeProps());
}

namespace {

// A value of the wrong type met while moving the keys of an older form.
struct LegacyShapeError
{ };

void moveLegacyKeys(Json &document)
{
    const Json *accessControl = json_detail::member(document, "accessControl");
    if (accessControl) {
        if (!accessControl->is_object()) {
            throw LegacyShapeError();
        }
        const Json *isAccessControl = json_detail::member(document, "isAccessControl");
        Json &moved = document["accessControl"];
        // The separate flag becomes a field of the object, null when the flag is absent. This has
        // to precede the copy into vpnProps below, which would otherwise lack it.
        moved["enable"] = isAccessControl ? *isAccessControl : Json(nullptr);
        if (const Json *vpnProps = json_detail::member(document, "vpnProps")) {
            if (!vpnProps->is_object()) {
                throw LegacyShapeError();
            }
            document["vpnProps"]["accessControl"] = moved;
        }
    }
    // A top-level scripts entry wins over the older nested one. A shape error thrown above skips
    // this step.
    if (!json_detail::member(document, "scripts")) {
        if (const Json *scriptProps = json_detail::member(document, "scriptProps")) {
            if (!scriptProps->is_object()) {
                throw LegacyShapeError();
            }
            const auto scripts = scriptProps->find("scripts");
            document["scripts"] = scripts == scriptProps->end() ? Json(nullptr) : *scripts;
        }
    }
}

} // namespace

Config Config::compatibleFromJson(Json json)
{
    if (json.is_object()) {
        try {
            moveLegacyKeys(json);
        } catch (const LegacyShapeError &) {
            // What was moved stays moved; the reader takes the rest as it is.
        }
    }
    return fromJson(json);
}

std::optional<Profile> Config::currentProfile() const
{
    if (!_currentProfileId) {
        return std::nullopt;
    }
    return ProfilesExt::getProfile(_profiles, *_currentProfileId);
}

Config applyIpv6EnabledMigration(const Config &config)
{
    const ClashConfig &patch = config.patchClashConfig();
    return config.copyWith({
        .vpnProps = config.vpnProps().copyWith({.ipv6 = true}),
        .patchClashConfig = patch.copyWith({.ipv6 = true, .dns = patch.dns().copyWith({.ipv6 = true})}),
    });
}

Config applyLegacyClashConfig(const Config &config, const Json &legacyPatch)
{
    // Replaces the whole patch rather than merging: settings missing from legacyPatch are not
    // filled in from the current patch.
    return config.copyWith({.patchClashConfig = ClashConfig::fromJson(legacyPatch)});
}

std::optional<Config> clearGlobalUaMigration(const Config &config)
{
    if (!config.patchClashConfig().globalUa()) {
        return std::nullopt;
    }
    return config.copyWithPatchClashConfig({.globalUa = std::nullopt});
}

} // namespace models

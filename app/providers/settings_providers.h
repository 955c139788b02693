#pragma once

// The fourteen settings slices: one per field of the configuration `Config`,
// each mirrored into globalState().config(), which is what the configuration
// save writes. Records compare field by field; the list slices compare as
// collection objects (a new list is a change even with equal contents).

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <QtCore/QString>

#include "models/config.h"
#include "providers/providers.h"
#include "providers/slice_support.h"
#include "qel_export.h"

namespace providers {

// A settings record changed through a builder of the current record.
template<typename T>
class RecordSlice : public MirroredSlice<T>
{
public:
    using MirroredSlice<T>::MirroredSlice;

    // Stores what `builder` makes of the current record (usually a copy with
    // one field changed); an equal record notifies nobody.
    template<typename Builder>
    void updateState(Builder &&builder)
    {
        this->update(std::forward<Builder>(builder));
    }
};

class AppSetting final : public RecordSlice<models::AppSettingProps>
{
public:
    AppSetting();
};

class WindowSetting final : public RecordSlice<models::WindowProps>
{
public:
    WindowSetting();
};

class VpnSetting final : public RecordSlice<models::VpnProps>
{
public:
    VpnSetting();
};

class NetworkSetting final : public RecordSlice<models::NetworkProps>
{
public:
    NetworkSetting();
};

class ThemeSetting final : public RecordSlice<models::ThemeProps>
{
public:
    ThemeSetting();
};

class ProxiesStyleSetting final : public RecordSlice<models::ProxiesStyle>
{
public:
    ProxiesStyleSetting();
};

// The engine configuration patch.
class PatchClashConfig final : public MirroredSlice<models::ClashConfig>
{
public:
    PatchClashConfig();

    // Stores the record that `builder` returns; a builder that returns none
    // leaves the patch as it is.
    template<typename Builder>
        requires std::is_invocable_r_v<std::optional<models::ClashConfig>, Builder, const models::ClashConfig &>
    void updateState(Builder &&builder)
    {
        std::optional<models::ClashConfig> next = std::invoke(std::forward<Builder>(builder), state());
        if (next) {
            setValue(std::move(*next));
        }
    }
};

class Profiles final : public CollectionSlice<models::ImmutableList<models::Profile>>
{
public:
    Profiles();

    // Replaces the profile with the same id in place, or appends it. Its
    // label is made unique among the other profiles ("name(1)", "name(2)",
    // ...), and it is stored as not updating.
    void setProfile(const models::Profile &profile);
    // A new list without the profiles of that id (stored also when none had it).
    void deleteProfileById(const QString &id);

private:
    [[nodiscard]] std::optional<QString> _getLabel(const std::optional<QString> &label, const QString &id) const;
};

class CurrentProfileId final : public MirroredSlice<std::optional<QString>>
{
public:
    CurrentProfileId();
};

class AppDAVSetting final : public MirroredSlice<std::optional<models::DAV>>
{
public:
    AppDAVSetting();
};

class OverrideDns final : public MirroredSlice<bool>
{
public:
    OverrideDns();
};

class HotKeyActions final : public CollectionSlice<models::ImmutableList<models::HotKeyAction>>
{
public:
    HotKeyActions();
};

class Scripts final : public CollectionSlice<models::ImmutableList<models::Script>>
{
public:
    Scripts();

    // Replaces the first script with the same id, or appends it.
    void setScript(const models::Script &script);
    // Removes the first script with the id (a new list also when none had it).
    void del(const QString &id);
    // Whether some script carries exactly this label.
    [[nodiscard]] bool isExits(const QString &label) const;
};

class Rules final : public CollectionSlice<models::ImmutableList<models::Rule>>
{
public:
    Rules();
};

extern QEL_EXPORT const SliceProvider<AppSetting> appSettingProvider;
extern QEL_EXPORT const SliceProvider<WindowSetting> windowSettingProvider;
extern const SliceProvider<VpnSetting> vpnSettingProvider;
extern const SliceProvider<NetworkSetting> networkSettingProvider;
extern QEL_EXPORT const SliceProvider<ThemeSetting> themeSettingProvider;
extern QEL_EXPORT const SliceProvider<Profiles> profilesProvider;
extern QEL_EXPORT const SliceProvider<CurrentProfileId> currentProfileIdProvider;
extern const SliceProvider<AppDAVSetting> appDAVSettingProvider;
extern const SliceProvider<OverrideDns> overrideDnsProvider;
extern const SliceProvider<HotKeyActions> hotKeyActionsProvider;
extern QEL_EXPORT const SliceProvider<ProxiesStyleSetting> proxiesStyleSettingProvider;
extern const SliceProvider<Scripts> scriptsProvider;
extern QEL_EXPORT const SliceProvider<Rules> rulesProvider;
extern QEL_EXPORT const SliceProvider<PatchClashConfig> patchClashConfigProvider;

} // namespace providers

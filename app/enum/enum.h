#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "enum/enum_info.h"
#include "qel_export.h"

// The closed value sets shared by the whole application. The declaration
// order is the order in which screens offer the values and, for
// TrafficUnit, the order looked up by position.

QEL_ENUM(ProxyBrowserKind, chrome, edge);
QEL_ENUM(ProxyBrowserLaunchResult, launched, needsRestart, unavailable, proxyUnavailable, proxyAuthenticationRequired);
QEL_ENUM(ProxyBrowserReadiness, ready, unavailable, authenticationRequired);
QEL_ENUM(ReplaceScope, none, all, subscriptionOnly);
QEL_ENUM(SupportPlatform, Windows, Linux, MacOS, Android);
QEL_ENUM(GroupType, Selector, URLTest, Fallback, LoadBalance, Relay);
QEL_ENUM(Mode, rule, global, direct);
QEL_ENUM(ViewMode, mobile, laptop, desktop);
QEL_ENUM(LogLevel, debug, info, warning, error, silent);
QEL_ENUM(TrafficUnit, B, KB, MB, GB, TB);
QEL_ENUM(NavigationItemMode, mobile, desktop, more);
QEL_ENUM(ProxiesSortType, none, delay, name);
QEL_ENUM(TunStack, gvisor, system, mixed);
QEL_ENUM(AccessControlMode, acceptSelected, rejectSelected);
QEL_ENUM(AccessSortType, none, name, time);
QEL_ENUM(ResultType, success, error);
QEL_ENUM(CoreEventType, log, delay, request, loaded, crash);
QEL_ENUM(CoreStatus, connecting, connected, disconnected);
QEL_ENUM(FindProcessMode, always, off);
QEL_ENUM(ChipType, action, delete_);
QEL_ENUM(CommonCardType, plain, filled);
QEL_ENUM(ProxiesType, tab, list);
QEL_ENUM(ProxiesLayout, loose, standard, tight);
QEL_ENUM(ProxyCardType, expand, shrink, min);
QEL_ENUM_WITH_TEXTS(DnsMode, (std::array<std::string_view, 4>{"normal", "fake-ip", "redir-host", "hosts"}), normal,
                    fakeIp, redirHost, hosts);
QEL_ENUM_WITH_TEXTS(ExternalControllerStatus, (std::array<std::string_view, 2>{"", "127.0.0.1:9090"}), close, open);
QEL_ENUM(KeyboardModifier, alt, capsLock, control, fn, meta, shift);
QEL_ENUM(HotAction, start, view, mode, proxy, tun);
QEL_ENUM(ProxiesIconStyle, none, standard, icon);
QEL_ENUM(RouteMode, bypassPrivate, config);
QEL_ENUM(ActionMethod, message, initClash, getIsInit, forceGc, shutdown, validateConfig, updateConfig, getConfig,
         getProxies, changeProxy, getTraffic, getTotalTraffic, resetTraffic, asyncTestDelay, getConnections,
         closeConnections, resetConnections, closeConnection, getExternalProviders, getExternalProvider, updateGeoData,
         updateExternalProvider, sideLoadExternalProvider, startLog, stopLog, startListener, stopListener,
         getCountryCode, getMemory, crash, setupConfig, deleteFile, setState, startTun, stopTun, getRunTime, updateDns,
         getAndroidVpnOptions, getCurrentProfileName);
QEL_ENUM(AuthorizeCode, none, success, error);
QEL_ENUM(FunctionTag, updateClashConfig, applyProfile, changeProxy, updateGroups, updateDelay, loadedProvider,
         savePreferences, addCheckIpNum, checkIp, autoLaunch, handleWill, renderPause);
QEL_ENUM(DashboardWidget, networkSpeed, outboundModeV2, outboundMode, trafficUsage, networkDetection, tunButton,
         vpnButton, systemProxyButton, intranetIp, memoryInfo);
QEL_ENUM(GeodataLoader, standard, memconservative);
QEL_ENUM(PageLabel, dashboard, profiles, proxies, purchase, referer, userInfo, tools);
QEL_ENUM(RuleAction, DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX, IP_ASN,
         GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE, IN_USER,
         IN_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_NAME, PROCESS_NAME_REGEX, UID, NETWORK, DSCP, RULE_SET, AND,
         OR, NOT, SUB_RULE, MATCH);
QEL_ENUM(OverrideRuleType, override, added);
QEL_ENUM(OverwriteType, standard, script);
QEL_ENUM(RuleTarget, DIRECT, REJECT, MATCH);
QEL_ENUM(RecoveryStrategy, compatible, override);
QEL_ENUM(Language, yaml, javaScript, json);
QEL_ENUM(QueryTag, proxies, profiles, logs, requests, access);
// Theme settings as stored; the scheme variant names how a colour scheme is
// generated from its seed colour.
QEL_ENUM(ThemeMode, system, light, dark);
QEL_ENUM(DynamicSchemeVariant, tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow,
         fruitSalad);
QEL_ENUM(SystemBrightness, light, dark);

// ResultType crosses the core wire and `Result` records as 0 and -1.
[[nodiscard]] constexpr int resultTypeCode(ResultType type)
{
    return type == ResultType::success ? 0 : -1;
}

template<>
struct EnumJson<ResultType>
{
    template<typename BasicJson>
    static void write(BasicJson &json, ResultType value)
    {
        json = resultTypeCode(value);
    }

    template<typename BasicJson>
    static ResultType read(const BasicJson &json)
    {
        if (json.is_number_integer() && json.template get<long long>() == 0) {
            return ResultType::success;
        }
        if (json.is_number_integer() && json.template get<long long>() == -1) {
            return ResultType::error;
        }
        throw UnknownEnumValue("ResultType: unknown value " + json.dump());
    }
};

namespace SupportPlatformExt {
// The platform this build runs as; the dashboard offers only its cards.
inline constexpr SupportPlatform currentPlatform = SupportPlatform::MacOS;
} // namespace SupportPlatformExt

namespace GroupTypeExtension {
// "Selector", "URLTest", "Fallback", "LoadBalance", "Relay".
[[nodiscard]] const QStringList &valueList();
// The engine picks the member of these kinds itself.
[[nodiscard]] bool isComputedSelected(GroupType type);
// Reads the group kind words of a profile ("select", "url-test", ...).
// Any other word raises UnknownEnumValue ("unimplemented").
[[nodiscard]] GroupType parseProfileType(std::string_view text);
} // namespace GroupTypeExtension

namespace RuleActionExt {
// The rule keyword: the name with every underscore replaced by a hyphen.
[[nodiscard]] QString keyword(RuleAction action);
[[nodiscard]] std::optional<RuleAction> fromKeyword(const QString &keyword);
// Rules of these kinds carry the trailing options "src" and "no-resolve".
[[nodiscard]] bool hasParams(RuleAction action);
// Every kind but MATCH, RULE_SET and SUB_RULE, in declaration order.
[[nodiscard]] const std::vector<RuleAction> &addedRuleActions();
} // namespace RuleActionExt

namespace ExternalControllerStatusExt {
[[nodiscard]] QString value(ExternalControllerStatus status);
} // namespace ExternalControllerStatusExt

// What a dashboard card carries: its grid span and the platforms offering it.
struct DashboardWidgetInfo
{
    int crossAxisCellCount = 4;
    std::vector<SupportPlatform> platforms;
};

namespace DashboardWidgetExt {
[[nodiscard]] QEL_EXPORT const DashboardWidgetInfo &info(DashboardWidget widget);
// The value that carries exactly this info object (identity, not equality).
[[nodiscard]] QEL_EXPORT std::optional<DashboardWidget> getDashboardWidget(const DashboardWidgetInfo *info);
} // namespace DashboardWidgetExt

#include "proxies_harness.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QtCore/QFile>

#include <yaml-cpp/yaml.h>

#include "common/future_ext.h"
#include "harness_parts.h"
#include "manager/detection_state.h"
#include "models/config.h"
#include "pannel/first_connect_state.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

namespace views_testing {

namespace {

// Turns a YAML node into QML values by recursion. Scalars stay text whatever they look like: port
// 7890 becomes "7890" and true becomes "true", so tests compare with strings. A null node gives an
// invalid QVariant, and a map loses its written order because QVariantMap sorts its keys.
QVariant variantOf(const YAML::Node &node)
{
    if (node.IsMap()) {
        QVariantMap map;
        for (const auto &entry : node) {
            map.insert(QString::fromStdString(entry.first.as<std::string>()), variantOf(entry.second));
        }
        return map;
    }
    if (node.IsSequence()) {
        QVariantList list;
        for (const auto &entry : node) {
            list.append(variantOf(entry));
        }
        return list;
    }
    if (node.IsScalar()) {
        return QString::fromStdString(node.Scalar());
    }
    return {};
}

} // namespace

ProxiesHarness::ProxiesHarness(bool dark, QObject *parent) : SeamsHarness(dark, parent)
{
    HarnessParts &parts = *_parts;
    // Takes the place of the real retry: it counts the call, then waits on a future, so a test can
    // look at the page while the retry runs.
    parts.retryAction.emplace([this]() -> QCoro::Task<void> {
        ++_retries;
        Q_EMIT retriesChanged();
        common::Completer<bool> done;
        // Holds the way to end the waiting retry. There is room for one, so a test finishes a
        // retry before it starts the next; otherwise the first could no longer be ended.
        _finishRetry = [done]() mutable { done.complete(true); };
        co_await done.future();
    });
}

int ProxiesHarness::requestCount(const QString &method) const
{
    return static_cast<int>(_parts->harness.requests(method.toStdString()).size());
}

QVariant ProxiesHarness::coreConfig() const
{
    QFile file(_parts->harness.homeDir() + u"/config.yaml"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    try {
        return variantOf(YAML::Load(file.readAll().toStdString()));
    } catch (const YAML::Exception &) {
        return {};
    }
}

// Builds a fresh state and replaces the old one whole, so nothing of an earlier call remains. The
// numbers are cast unchecked and must be values of their enums.
void ProxiesHarness::setFirstConnect(int stage, int phase, const QString &error, bool retryable, int attempts)
{
    providers::FirstConnectState state;
    state.stage = static_cast<providers::FirstConnectStage>(stage);
    // The phase counts only while syncing; in other stages the argument is ignored and the default
    // stays.
    if (state.stage == providers::FirstConnectStage::syncing) {
        state.syncPhase = static_cast<providers::SyncPhase>(phase);
    }
    const std::pair<QString, providers::FirstConnectErrorKind> kinds[] = {
        {u"networkTransient"_s, providers::FirstConnectErrorKind::networkTransient},
        {u"authInvalid"_s, providers::FirstConnectErrorKind::authInvalid},
        {u"subscriptionInvalid"_s, providers::FirstConnectErrorKind::subscriptionInvalid},
        {u"profileMalformed"_s, providers::FirstConnectErrorKind::profileMalformed},
    };
    // An empty or unknown error name matches nothing and leaves errorKind at its default, which is
    // how a test asks for a state without an error.
    for (const auto &[name, kind] : kinds) {
        if (name == error) {
            state.errorKind = kind;
        }
    }
    state.retryable = retryable;
    state.attempts = attempts;
    providers::notifier(pannel::firstConnectStateProvider)->setValue(state);
}

// Changes the flag alone; no token or account comes with it.
void ProxiesHarness::setSignedIn(bool signedIn)
{
    providers::notifier(providers::loginStateProvider)->setValue(signedIn);
}

void ProxiesHarness::setLoading(bool loading)
{
    const auto busy = providers::notifier(providers::loadingProvider);
    if (loading) {
        busy->start();
    } else {
        busy->stop();
    }
}

// Shows one visible selector without members, or no groups at all. Unlike setProxyGroups it tells
// the core nothing, so a refresh from the core may replace what is set here.
void ProxiesHarness::setGroups(bool any)
{
    providers::notifier(providers::initProvider)->setValue(true);
    const models::Group group(GroupType::Selector, u"Proxy"_s, models::GroupFields{.hidden = false});
    providers::notifier(providers::groupsProvider)
        ->setValue(any ? models::ImmutableList<models::Group>({group}) : models::ImmutableList<models::Group>());
}

void ProxiesHarness::setProxyGroups(const QVariantList &groups)
{
    std::vector<models::Group> list;
    for (const QVariant &entry : groups) {
        const QVariantMap map = entry.toMap();
        std::vector<models::Proxy> proxies;
        for (const QVariant &name : map.value(u"proxies"_s).toList()) {
            const QString text = name.toString();
            // Searches the whole argument, not just the groups built so far, so a group may name
            // one that is listed after it.
            const bool isGroup = std::any_of(groups.begin(), groups.end(), [&text](const QVariant &other) {
                return other.toMap().value(u"name"_s).toString() == text;
            });
            QString type = u"Socks5"_s;
            if (isGroup) {
                // A member that is itself a group takes that group's type. With Auto of type
                // URLTest and a Proxy group over Auto and p1, the members become Auto as URLTest
                // and p1 as Socks5.
                for (const QVariant &other : groups) {
                    if (other.toMap().value(u"name"_s).toString() == text) {
                        type = other.toMap().value(u"type"_s).toString();
                    }
                }
            }
            proxies.emplace_back(text, type);
        }
        // Empty or absent texts become nullopt below, so the group counts as having no current
        // proxy or no test URL of its own.
        const QString now = map.value(u"now"_s).toString();
        const QString testUrl = map.value(u"testUrl"_s).toString();
        // A type name that is not in the enum makes the group a Selector.
        list.emplace_back(
            enumFromName<GroupType>(map.value(u"type"_s).toString()).value_or(GroupType::Selector),
            map.value(u"name"_s).toString(),
            models::GroupFields{.all = models::ImmutableList<models::Proxy>(std::move(proxies)),
                                .now = now.isEmpty() ? std::nullopt : std::optional<QString>(now),
                                .hidden = false,
                                .testUrl = testUrl.isEmpty() ? std::nullopt : std::optional<QString>(testUrl),
                                .icon = map.value(u"icon"_s).toString()});
    }
    providers::notifier(providers::initProvider)->setValue(true);
    providers::notifier(providers::groupsProvider)->setValue(models::ImmutableList<models::Group>(std::move(list)));
    _answerGroupsFromCore(groups);
}

// A running stand-in core answers the groups request with the same groups,
// so that the application's own refreshes of them (after a connection, a
// delay test, a visit to the page) keep them instead of the profile's.
void ProxiesHarness::_answerGroupsFromCore(const QVariantList &groups) const
{
    standin::Json proxies = standin::Json::object();
    standin::Json names = standin::Json::array();
    for (const QVariant &entry : groups) {
        const QVariantMap map = entry.toMap();
        const std::string name = map.value(u"name"_s).toString().toStdString();
        standin::Json members = standin::Json::array();
        for (const QVariant &member : map.value(u"proxies"_s).toList()) {
            const std::string memberName = member.toString().toStdString();
            members.push_back(memberName);
            // Adds a plain proxy only for a name not seen yet. If Auto came earlier as a group,
            // its entry survives here; if it comes later, its group entry replaces this one.
            if (!proxies.contains(memberName)) {
                proxies[memberName] = {{"name", memberName}, {"type", "Socks5"}};
            }
        }
        standin::Json group = {{"name", name},
                               {"type", map.value(u"type"_s).toString().toStdString()},
                               {"all", members},
                               {"hidden", false}};
        // Optional keys are left out when empty, so the core's answer has no blank values in it.
        for (const char *key : {"now", "testUrl", "icon"}) {
            const QString value = map.value(QLatin1StringView(key)).toString();
            if (!value.isEmpty()) {
                group[key] = value.toStdString();
            }
        }
        // A group listed as another's member is a group, not a proxy.
        proxies[name] = std::move(group);
        names.push_back(name);
    }
    // Lists the groups in the order the test gave them, and is itself hidden.
    proxies["GLOBAL"] = {{"name", "GLOBAL"}, {"type", "Selector"}, {"all", names}, {"hidden", true}};
    _parts->harness.writeScript(standin::Json{{"methods", {{"getProxies", {{"data", proxies}}}}}});
}

void ProxiesHarness::selectProxy(const QString &groupName, const QString &proxyName)
{
    app::appController().updateCurrentSelectedMap(groupName, proxyName);
}

// Sorted, because a set has no order a test could compare with. Without a current profile the list
// is empty.
QStringList ProxiesHarness::unfoldSet() const
{
    QStringList names;
    if (const auto profile = core::globalState().config().currentProfile()) {
        for (const QString &name : profile->unfoldSet().values()) {
            names.append(name);
        }
    }
    names.sort();
    return names;
}

void ProxiesHarness::setMode(const QString &mode)
{
    // An unknown name leaves the mode as it was; a known one changes the mode and keeps the other
    // settings.
    const std::optional<Mode> value = enumFromName<Mode>(mode);
    if (!value) {
        return;
    }
    providers::notifier(providers::patchClashConfigProvider)->update([value](const models::ClashConfig &config) {
        return config.copyWith({.mode = *value});
    });
}

void ProxiesHarness::setCoreStatus(const QString &status)
{
    if (const std::optional<CoreStatus> value = enumFromName<CoreStatus>(status)) {
        providers::notifier(providers::coreStatusProvider)->setValue(*value);
    }
}

void ProxiesHarness::setLocalIp(const QVariant &address)
{
    // QML's null and undefined both mean no address, while an empty string is kept as a value.
    providers::notifier(providers::localIpProvider)
        ->setValue(address.isNull() || !address.isValid() ? std::nullopt : std::optional<QString>(address.toString()));
}

void ProxiesHarness::pushTraffic(double up, double down)
{
    // Adds a sample to the history, whereas setTotalTraffic replaces its value.
    providers::notifier(providers::trafficsProvider)->addTraffic(models::Traffic({.up = up, .down = down}));
}

void ProxiesHarness::setTotalTraffic(double up, double down)
{
    providers::notifier(providers::totalTrafficProvider)->setValue(models::Traffic({.up = up, .down = down}));
}

// Without an ip the result has no address record at all, and countryCode is ignored.
void ProxiesHarness::setDetection(bool loading, const QString &ip, const QString &countryCode)
{
    manager::detectionState().state().setValue(models::NetworkDetectionState(
        {.isLoading = loading,
         .ipInfo = ip.isEmpty() ? std::nullopt : std::optional<models::IpInfo>(models::IpInfo(ip, countryCode))}));
}

// Reads the global config, not the providers, so a test sees whether a change made on a page got
// that far. An unknown name dumps an untouched JSON value.
QString ProxiesHarness::recordJson(const QString &name) const
{
    const models::Config &config = core::globalState().config();
    models::Json json;
    if (name == u"patchClashConfig"_s) {
        json = config.patchClashConfig().toJson();
    } else if (name == u"networkProps"_s) {
        json = config.networkProps().toJson();
    } else if (name == u"vpnProps"_s) {
        json = config.vpnProps().toJson();
    } else if (name == u"appSetting"_s) {
        json = config.appSetting().toJson();
    } else if (name == u"themeProps"_s) {
        json = config.themeProps().toJson();
    }
    return QString::fromStdString(json.dump());
}

// Keeps the configured order, so a test can check a rearranged dashboard.
QStringList ProxiesHarness::dashboardWidgets() const
{
    QStringList names;
    for (const DashboardWidget card : core::globalState().config().appSetting().dashboardWidgets()) {
        names.append(enumName(card));
    }
    return names;
}

QString ProxiesHarness::currentGroupName() const
{
    return app::appController().getCurrentGroupName().value_or(QString());
}

void ProxiesHarness::finishRetry()
{
    if (_finishRetry) {
        // Moved out and cleared before the call, because completing the future may resume the
        // retry and lead to a new one; clearing afterwards would wipe the function that one had
        // stored. With no retry waiting, nothing happens.
        auto finish = std::move(_finishRetry);
        _finishRetry = {};
        finish();
    }
}

} // namespace views_testing

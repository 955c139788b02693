/*
 * Text conversions, predicates and lookup tables over the closed enumerations, built on the
 * generic helpers enumValues, enumName and enumText. The derived lists and the widget table are
 * function-local statics, built on first use and then handed out by reference, so callers share
 * one copy. Rule actions convert to text and back, an unknown keyword giving no value, while an
 * unknown group word throws.
 */
#include "enum/enum.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace GroupTypeExtension {

const QStringList &valueList()
{
    static const QStringList values = [] {
        QStringList list;
        for (GroupType type : enumValues<GroupType>()) {
            // For URLTest the text is `GroupType.URLTest`: the last dot is at index 9, so the text
            // from index 10 on, `URLTest`, is kept.
            const QString text = enumText(type);
            list.append(text.mid(text.lastIndexOf(u'.') + 1));
        }
        return list;
    }();
    return values;
}

bool isComputedSelected(GroupType type)
{
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

// Matching is exact and case-sensitive, and these words differ from the enumerator names: "select"
// gives Selector, while "Selector" throws.
GroupType parseProfileType(std::string_view text)
{
    if (text == "url-test") {
        return GroupType::URLTest;
    }
    if (text == "select") {
        return GroupType::Selector;
    }
    if (text == "fallback") {
        return GroupType::Fallback;
    }
    if (text == "load-balance") {
        return GroupType::LoadBalance;
    }
    if (text == "relay") {
        return GroupType::Relay;
    }
    throw UnknownEnumValue("unimplemented");
}

} // namespace GroupTypeExtension

namespace RuleActionExt {

QString keyword(RuleAction action)
{
    return enumName(action).replace(u'_', u'-');
}

// Searches through keyword() itself, so both directions stay in step: "IP-CIDR" finds IP_CIDR, but
// "IP_CIDR" or "ip-cidr" finds nothing.
std::optional<RuleAction> fromKeyword(const QString &text)
{
    for (RuleAction action : enumValues<RuleAction>()) {
        if (keyword(action) == text) {
            return action;
        }
    }
    return std::nullopt;
}

bool hasParams(RuleAction action)
{
    switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
        return true;
    // An action added to the enumeration lands here until it is listed above.
    default:
        return false;
    }
}

const std::vector<RuleAction> &addedRuleActions()
{
    static const std::vector<RuleAction> actions = [] {
        std::vector<RuleAction> list;
        for (RuleAction action : enumValues<RuleAction>()) {
            if (action != RuleAction::MATCH && action != RuleAction::RULE_SET && action != RuleAction::SUB_RULE) {
                list.push_back(action);
            }
        }
        return list;
    }();
    return actions;
}

} // namespace RuleActionExt

namespace ExternalControllerStatusExt {

QString value(ExternalControllerStatus status)
{
    const auto text = enumJsonText(status);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace ExternalControllerStatusExt

namespace DashboardWidgetExt {

namespace {

using DashboardWidgetTable = std::array<DashboardWidgetInfo, enumCount<DashboardWidget>()>;

const DashboardWidgetTable &infos()
{
    // Built once: every lookup hands out the same info objects.
    static const DashboardWidgetTable table = [] {
        const std::vector<SupportPlatform> desktop{SupportPlatform::Windows, SupportPlatform::Linux,
                                                   SupportPlatform::MacOS};
        const std::vector<SupportPlatform> all{SupportPlatform::Windows, SupportPlatform::Linux, SupportPlatform::MacOS,
                                               SupportPlatform::Android};
        // Rows are matched by position alone, so their order must follow the declaration of
        // DashboardWidget. A surplus row fails to compile, but a missing one leaves the last
        // widget with the default span of 4 and no platforms.
        return DashboardWidgetTable{{
            {8, all}, // networkSpeed
            {8, all}, // outboundModeV2
            {4, all}, // outboundMode
            {4, all}, // trafficUsage
            {4, all}, // networkDetection
            {4, desktop}, // tunButton
            {4, {SupportPlatform::Android}}, // vpnButton
            {4, desktop}, // systemProxyButton
            {4, all}, // intranetIp
            {4, all}, // memoryInfo
        }};
    }();
    return table;
}

} // namespace

const DashboardWidgetInfo &info(DashboardWidget widget)
{
    return infos()[static_cast<std::size_t>(widget)];
}

// Compares addresses within the static table, so the pointer must come from info(); a copy with
// equal contents, or null, yields no value.
std::optional<DashboardWidget> getDashboardWidget(const DashboardWidgetInfo *wanted)
{
    for (DashboardWidget widget : enumValues<DashboardWidget>()) {
        if (&info(widget) == wanted) {
            return widget;
        }
    }
    return std::nullopt;
}

} // namespace DashboardWidgetExt

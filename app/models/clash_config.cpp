/*
 * Converts between the engine's configuration words and typed records: group types, rule lines and
 * the tun settings. `ParsedRule::parseString` splits a rule line into its parts and `value` joins
 * them again, both choosing the fields by the rule's action. Malformed input is reported by
 * exceptions that quote the offending text.
 */
#include "models/clash_config.h"

#include <QtCore/QStringList>

#include "common/utils.h"

namespace models {

GroupType readProfileGroupType(const Json &value, const JsonPath &path)
{
    if (!value.is_string()) {
        json_detail::wrongKind(value, path, "a group type text");
    }
    const auto &text = value.get_ref<const std::string &>();
    // Turns the parser's exception into a path error, so the message says where in the
    // configuration the word stands.
    try {
        return GroupTypeExtension::parseProfileType(text);
    } catch (const UnknownEnumValue &) {
        path.fail("unknown group type \"" + text
                  + "\"; supported values: \"select\", \"url-test\", \"fallback\", \"load-balance\", \"relay\"");
    }
}

Json writeProfileGroupType(GroupType type)
{
    switch (type) {
    case GroupType::Selector:
        return "select";
    case GroupType::URLTest:
        return "url-test";
    case GroupType::Fallback:
        return "fallback";
    case GroupType::LoadBalance:
        return "load-balance";
    case GroupType::Relay:
        return "relay";
    }
    // Reached just for a value outside the enumerators.
    return "select";
}

Tun Tun::getRealTun(RouteMode routeMode) const
{
    (void)routeMode;
    return copyWith({.autoRoute = true, .routeAddress = ImmutableList<QString>()});
}

Rule Rule::value(const QString &line)
{
    // Each call draws a new id, so two rules made from the same line stay distinct for
    // `updateWith`.
    return Rule(common::Utils::uuidV4(), line);
}

ParsedRule ParsedRule::parseString(const QString &line)
{
    const QStringList parts = line.split(u',');
    const QString srcFlag = QStringLiteral("src");
    const QString noResolveFlag = QStringLiteral("no-resolve");
    QStringList fields;
    fields.reserve(parts.size());
    bool src = false;
    bool noResolve = false;
    for (const QString &part : parts) {
        // The flags are taken out wherever they stand, by exact match, so the last remaining field
        // is the target even when a flag follows it.
        if (part == srcFlag) {
            src = true;
        } else if (part == noResolveFlag) {
            noResolve = true;
        } else {
            fields.append(part);
        }
    }
    if (fields.size() < 2) {
        throw RuleFormatError("malformed rule line: \"" + line.toStdString() + "\"");
    }
    const RuleAction action = RuleActionExt::fromKeyword(fields.first()).value_or(RuleAction::DOMAIN);
    const QString last = fields.last();
    const QString middle = fields.mid(1, fields.size() - 2).join(u',');
    ParsedRuleFields result{.noResolve = noResolve, .src = src};
    if (action == RuleAction::SUB_RULE) {
        result.subRule = last;
    } else {
        result.ruleTarget = last;
    }
    if (action == RuleAction::RULE_SET) {
        result.ruleProvider = middle;
    } else {
        result.content = middle;
    }
    return ParsedRule(action, std::move(result));
}

QString ParsedRule::value() const
{
    QStringList fields;
    fields.append(RuleActionExt::keyword(_ruleAction));
    // An absent part still writes an empty field, which keeps the target in third place.
    fields.append((_ruleAction == RuleAction::RULE_SET ? _ruleProvider : _content).value_or(QString()));
    fields.append((_ruleAction == RuleAction::SUB_RULE ? _subRule : _ruleTarget).value_or(QString()));
    // Flags are written just for actions that take them, and src comes before no-resolve whatever
    // the order in the parsed line.
    if (RuleActionExt::hasParams(_ruleAction)) {
        if (_src) {
            fields.append(QStringLiteral("src"));
        }
        if (_noResolve) {
            fields.append(QStringLiteral("no-resolve"));
        }
    }
    return fields.join(u',');
}

namespace RulesExt {

ImmutableList<Rule> updateWith(const ImmutableList<Rule> &rules, const Rule &rule)
{
    std::vector<Rule> items = rules.toVector();
    for (Rule &item : items) {
        if (item.id() == rule.id()) {
            item = rule;
            return ImmutableList<Rule>(std::move(items));
        }
    }
    // Rules are matched from the top, so a new rule in front takes precedence over the existing
    // ones.
    items.insert(items.begin(), rule);
    return ImmutableList<Rule>(std::move(items));
}

} // namespace RulesExt

} // namespace models

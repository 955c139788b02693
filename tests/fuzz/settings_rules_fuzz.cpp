// libFuzzer target: the rule line parser and every check of the settings
// pages over typed text. The input is lines: the first byte picks a rule
// type and the flags, the first line is a rule line, the second a rule's
// content and the third its target; every line goes through every field
// check. A rule the checks accept reads back from its line; a line read and
// written again stays the same line.
#include <cstddef>
#include <cstdint>

#include <QtCore/QStringList>

#include "enum/enum_info.h"
#include "models/clash_config.h"
#include "views/settings/setting_validators.h"

namespace {

namespace validators = app::validators;

void checkField(const QString &text)
{
    const QString label = QStringLiteral("field");
    (void)validators::parsePortText(text);
    (void)validators::listenPort(text);
    (void)validators::keepAliveError(text);
    (void)validators::parseKeepAlive(text);
    (void)validators::testUrlError(text);
    (void)validators::dnsListenError(text, {7890, 0, 0, 0, 0}, label);
    (void)validators::cidrError(text, label);
    (void)validators::geoipCodeError(text, label);
    (void)validators::resolverError(text, label);
    (void)validators::policyValueError(text, label);
    (void)validators::domainPatternError(text, label);
    (void)validators::hostsValueError(text, label);
    const validators::PortTexts ports{text, QStringLiteral("7890"), text, QString(), QStringLiteral("0")};
    for (std::size_t field = 0; field < validators::portFieldCount; ++field) {
        (void)validators::portError(validators::PortField(field), ports, {validators::listenPort(text), true}, label);
    }
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const auto actions = enumValues<RuleAction>();
    const RuleAction action = actions[data[0] % actions.size()];
    const bool src = data[0] & 0x40;
    const bool noResolve = data[0] & 0x80;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1)).split(u'\n');
    try {
        const QString line = models::ParsedRule::parseString(lines.value(0)).value();
        if (models::ParsedRule::parseString(line).value() != line) {
            __builtin_trap();
        }
    } catch (const models::RuleFormatError &) {
    }
    const QString content = lines.value(1);
    const QString target = lines.value(2);
    if (validators::ruleContentError(action, content).isEmpty()
        && validators::ruleLineError(action, content, target, src, noResolve).isEmpty()) {
        const models::ParsedRule rule(action,
                                      {.content = content, .ruleTarget = target, .noResolve = noResolve, .src = src});
        try {
            if (models::ParsedRule::parseString(rule.value()).value() != rule.value()) {
                __builtin_trap();
            }
        } catch (const models::RuleFormatError &) {
            __builtin_trap();
        }
    }
    for (const QString &line : lines) {
        checkField(line);
    }
    return 0;
}

/*
 * Hands what the settings pages enter to the checks in `validators`, adding stored configuration
 * where a check compares fields. The port check takes the dialog's texts but reads the DNS listen
 * address and the controller state from the store; the checks for those two read the stored ports
 * instead. Each call reads the configuration anew, so no state is kept here. Script text is judged
 * by a JavaScript engine made for that one call.
 */
#include "settings_validator.h"

#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>

#include "core/global_state.h"
#include "enum/enum.h"
#include "l10n/l10n.h"
#include "setting_validators.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// In the order of PortField, mixed port first and tproxy last. The array carries no names, so two
// swapped entries would still compile.
std::array<qint64, validators::portFieldCount> storedPorts()
{
    const models::ClashConfig &patch = core::globalState().config().patchClashConfig();
    return {patch.mixedPort(), patch.port(), patch.socksPort(), patch.redirPort(), patch.tproxyPort()};
}

} // namespace

SettingsValidator::SettingsValidator(QObject *parent) : QObject(parent) { }

SettingsValidator::~SettingsValidator() = default;

QString SettingsValidator::portError(int index, const QStringList &texts, const QString &label) const
{
    // Keeps the cast to PortField and the copy of the texts within bounds. A bad index or list
    // length gives the empty text, the same answer as an acceptable entry.
    if (index < 0 || index >= static_cast<int>(validators::portFieldCount)
        || texts.size() != static_cast<qsizetype>(validators::portFieldCount)) {
        return {};
    }
    validators::PortTexts fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields.at(i) = texts.at(static_cast<qsizetype>(i));
    }
    const models::ClashConfig &patch = core::globalState().config().patchClashConfig();
    const validators::PortContext context{
        .dnsListenPort = validators::listenPort(patch.dns().listen()),
        .controllerOpen = patch.externalController() == ExternalControllerStatus::open,
    };
    return validators::portError(static_cast<validators::PortField>(index), fields, context, label);
}

QString SettingsValidator::controllerError() const
{
    return validators::controllerError(storedPorts());
}

QString SettingsValidator::keepAliveError(const QString &text) const
{
    return validators::keepAliveError(text);
}

qint64 SettingsValidator::keepAliveValue(const QString &text) const
{
    // The smallest interval is 1, so 0 cannot be mistaken for an entry.
    return validators::parseKeepAlive(text).value_or(0);
}

QString SettingsValidator::defaultTestUrl()
{
    // Read from freshly made settings, so this is the built-in default and not the address the
    // user has stored.
    return models::AppSettingProps().testUrl();
}

QString SettingsValidator::testUrlError(const QString &text) const
{
    return validators::testUrlError(text);
}

QString SettingsValidator::dnsListenError(const QString &text, const QString &label) const
{
    return validators::dnsListenError(text, storedPorts(), label);
}

QString SettingsValidator::cidrError(const QString &text, const QString &label) const
{
    return validators::cidrError(text, label);
}

QString SettingsValidator::geoipCodeError(const QString &text, const QString &label) const
{
    return validators::geoipCodeError(text, label);
}

QString SettingsValidator::resolverError(const QString &text, const QString &label) const
{
    return validators::resolverError(text, label);
}

QString SettingsValidator::policyValueError(const QString &text, const QString &label) const
{
    return validators::policyValueError(text, label);
}

QString SettingsValidator::domainPatternError(const QString &text, const QString &label) const
{
    return validators::domainPatternError(text, label);
}

QString SettingsValidator::hostsValueError(const QString &text, const QString &label) const
{
    return validators::hostsValueError(text, label);
}

QString SettingsValidator::ruleError(const QString &action, const QString &content, const QString &target, bool src,
                                     bool noResolve) const
{
    const std::optional<RuleAction> type = RuleActionExt::fromKeyword(action);
    // An unknown word leaves no type to check the content against; it gets the general rule
    // message, since the empty text would mean acceptable.
    if (!type) {
        return l10n::appLocalizations().ruleLineTip();
    }
    return validators::ruleLineError(*type, content, target, src, noResolve);
}

QString SettingsValidator::scriptError(const QString &text) const
{
    return scriptSyntaxError(text);
}

QString scriptSyntaxError(const QString &text)
{
    // The whole program is parsed before any of it runs, and its first
    // statement throws: a text that parses ends there, so nothing of the
    // script runs (an endless loop included). The statement stands on a
    // line of its own numbered 0, so the script's lines keep their numbers.
    QJSEngine engine;
    const QJSValue result = engine.evaluate(u"throw 0;\n"_s + text, u"script"_s, 0);
    // A text that parses gives back the thrown number 0, which is not an error object, so it ends
    // here with the empty text.
    if (!result.isError() || result.errorType() != QJSValue::SyntaxError) {
        return {};
    }
    const qint64 line = result.property(u"lineNumber"_s).toInt();
    return l10n::appLocalizations().scriptSyntaxTip(line, result.property(u"message"_s).toString());
}

} // namespace app

/*
 * Holds the parts of one rule line while they are edited and joins them into a line again. Setting
 * the id or the line runs _initState, which overwrites each part, so both belong before the user's
 * edits. submit checks the parts one by one, then the line they form, and returns the result to
 * the caller without storing it.
 */
#include "rule_draft.h"

#include <QtCore/QVariantMap>

#include "common/utils.h"
#include "enum/enum.h"
#include "l10n/l10n.h"
#include "models/clash_config.h"
#include "setting_validators.h"

using namespace Qt::StringLiterals;

namespace app {

RuleDraft::RuleDraft(QObject *parent) : QObject(parent)
{
    _initState();
}

RuleDraft::~RuleDraft() = default;

QStringList RuleDraft::ruleActions()
{
    QStringList words;
    for (const RuleAction action : RuleActionExt::addedRuleActions()) {
        words.append(RuleActionExt::keyword(action));
    }
    return words;
}

QStringList RuleDraft::targetEntries()
{
    QStringList names;
    for (const RuleTarget target : enumValues<RuleTarget>()) {
        names.append(enumName(target));
    }
    return names;
}

void RuleDraft::_initState()
{
    std::optional<models::ParsedRule> rule;
    // The line counts only once an id is set. Id and line may arrive in either order, because both
    // setters run this again: a line set first gives the defaults, and the id then brings the
    // parse.
    if (!_ruleId.isEmpty()) {
        try {
            rule = models::ParsedRule::parseString(_line);
        } catch (const models::RuleFormatError &) {
            // A line that does not parse gives the same defaults as a new rule, but the id is
            // kept, so submit returns the new line under the old id.
            rule.reset();
        }
    }
    if (rule) {
        // Going through the setters emits signals only for the parts that differ.
        setRuleAction(RuleActionExt::keyword(rule->ruleAction()));
        setContent(rule->content().value_or(QString()));
        setTarget(rule->ruleTarget().value_or(QString()));
        setSrc(rule->src());
        setNoResolve(rule->noResolve());
    } else {
        setRuleAction(ruleActions().constFirst());
        setContent(QString());
        setTarget(targetEntries().constFirst());
        setSrc(false);
        setNoResolve(false);
    }
    // Messages from an earlier submit belong to the parts just replaced.
    if (!_contentError.isEmpty() || !_targetError.isEmpty()) {
        _contentError.clear();
        _targetError.clear();
        Q_EMIT errorsChanged();
    }
}

void RuleDraft::setRuleId(const QString &id)
{
    if (_ruleId == id) {
        return;
    }
    _ruleId = id;
    _initState();
    Q_EMIT ruleIdChanged();
}

void RuleDraft::setLine(const QString &line)
{
    if (_line == line) {
        return;
    }
    _line = line;
    _initState();
    Q_EMIT ruleIdChanged();
}

void RuleDraft::setRuleAction(const QString &action)
{
    // An unknown word is ignored, so the stored word can always be turned back into an action once
    // the constructor has run.
    if (_ruleAction == action || !RuleActionExt::fromKeyword(action)) {
        return;
    }
    _ruleAction = action;
    Q_EMIT ruleActionChanged();
}

void RuleDraft::setContent(const QString &content)
{
    if (_content != content) {
        _content = content;
        Q_EMIT contentChanged();
    }
}

void RuleDraft::setTarget(const QString &target)
{
    if (_target != target) {
        _target = target;
        Q_EMIT targetChanged();
    }
}

void RuleDraft::setSrc(bool src)
{
    if (_src != src) {
        _src = src;
        Q_EMIT flagsChanged();
    }
}

void RuleDraft::setNoResolve(bool noResolve)
{
    if (_noResolve != noResolve) {
        _noResolve = noResolve;
        Q_EMIT flagsChanged();
    }
}

bool RuleDraft::hasParams() const
{
    const std::optional<RuleAction> action = RuleActionExt::fromKeyword(_ruleAction);
    return action && RuleActionExt::hasParams(*action);
}

QVariantMap RuleDraft::submit()
{
    const RuleAction action = RuleActionExt::fromKeyword(_ruleAction).value_or(RuleAction::DOMAIN);
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    QString contentError = validators::ruleContentError(action, _content);
    QString targetError = _target.isEmpty() ? texts.emptyTip(texts.ruleTarget()) : QString();
    // The whole line is tested only when both parts pass alone, so its message never replaces a
    // more exact one.
    if (contentError.isEmpty() && targetError.isEmpty()) {
        // One message has to land under one of two fields: for the target "A,B" it goes to the
        // target, for "DIRECT" to the content. An empty result leaves both empty.
        const QString lineError = validators::ruleLineError(action, _content, _target, _src, _noResolve);
        // A comma in the target is what usually breaks the line.
        (_target.contains(u',') ? targetError : contentError) = lineError;
    }
    if (contentError != _contentError || targetError != _targetError) {
        _contentError = contentError;
        _targetError = targetError;
        Q_EMIT errorsChanged();
    }
    if (!_contentError.isEmpty() || !_targetError.isEmpty()) {
        return {};
    }
    const models::ParsedRule rule(action,
                                  {.content = _content, .ruleTarget = _target, .noResolve = _noResolve, .src = _src});
    // The fresh id is not kept in _ruleId, so a second submit of a new rule returns another id.
    return {{u"id"_s, _ruleId.isEmpty() ? common::Utils::uuidV4() : _ruleId}, {u"value"_s, rule.value()}};
}

} // namespace app

#pragma once

// The engine configuration patch and its nested records, with the helpers
// that work on them.

#include <stdexcept>

#include "models/generated/clash_config.h"
#include "models/record_support.h"
#include "qel_export.h"

namespace models {

// Raised by ParsedRule::parseString for a malformed rule line.
class QEL_EXPORT RuleFormatError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Group kinds in the engine's configuration words ("select", "url-test", ...).
[[nodiscard]] GroupType readProfileGroupType(const Json &value, const JsonPath &path);
[[nodiscard]] Json writeProfileGroupType(GroupType type);

namespace RulesExt {
// A new list in which the first rule with the same id is replaced in place,
// or, when no rule has that id, the rule is put first.
[[nodiscard]] ImmutableList<Rule> updateWith(const ImmutableList<Rule> &rules, const Rule &rule);
} // namespace RulesExt

} // namespace models

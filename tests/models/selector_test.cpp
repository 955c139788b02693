// Selection records and the setup comparison.
#include "models/selector.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using models::SetupState;

namespace {

// Pins down which differences between the present setup inputs and the last applied ones make
// needSetup ask for a new setup, then how selection records compare. The table derives its rows
// from one base state through copyWith, so a row differs from its partner just in the fields it
// changes. The two rules serve as list contents that can be dropped or reordered.
const models::Rule ruleA(u"a"_s, u"DOMAIN,a,DIRECT"_s);
const models::Rule ruleB(u"b"_s, u"DOMAIN,b,REJECT"_s);

TEST(SetupComparison, DecidesWhetherTheCoreMustBeSetUpAgain)
{
    const SetupState standard({.profileId = u"1"_s,
                               .profileLastUpdateDate = 100,
                               .addedRules = {ruleA, ruleB},
                               .scriptContent = u"main()"_s});
    // Same rules and script as the base, with the type alone changed, so rows that mix the two
    // isolate the effect of the type.
    const SetupState script = standard.copyWith({.overwriteType = OverwriteType::script});
    const models::Dns otherDns({.listen = u"127.0.0.1:53"_s});
    struct Case
    {
        const char *name;
        SetupState now;
        std::optional<SetupState> last;
        bool expected;
    };
    // With equal types, the type picks what counts: rules and their order for standard, the script
    // text for script. A changed type is not enough by itself, but together with a difference in
    // either rules or script it is. DNS settings count just while the override is on, and
    // switching the override counts by itself. Profile id and update time count in each row that
    // changes them, including a time of 100 against none.
    const Case cases[] = {
        {"no last setup", SetupState(), std::nullopt, true},
        {"no last setup, empty id", SetupState({.profileId = u""_s}), std::nullopt, true},
        {"same inputs", standard, standard, false},
        {"other profile", standard.copyWith({.profileId = u"2"_s}), standard, true},
        {"update time appears", standard, standard.copyWith({.profileLastUpdateDate = std::nullopt}), true},
        {"newer update", standard.copyWith({.profileLastUpdateDate = 101}), standard, true},
        {"standard: rules differ", standard.copyWith({.addedRules = {ruleA}}), standard, true},
        {"standard: rules reordered", standard.copyWith({.addedRules = {ruleB, ruleA}}), standard, true},
        {"standard: only script differs", standard.copyWith({.scriptContent = u"other()"_s}), standard, false},
        {"script: only rules differ", script.copyWith({.addedRules = {}}), script, false},
        {"script: script differs", script.copyWith({.scriptContent = std::nullopt}), script, true},
        {"type alone changes", script, standard, false},
        {"type and rules change", script.copyWith({.addedRules = {ruleA}}), standard, true},
        {"type and script change", script.copyWith({.scriptContent = u"x"_s}), standard, true},
        {"dns differs, override off", standard.copyWith({.dns = otherDns}), standard, false},
        {"dns differs, override on", standard.copyWith({.overrideDns = true, .dns = otherDns}),
         standard.copyWith({.overrideDns = true}), true},
        {"override switched", standard.copyWith({.overrideDns = true}), standard, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the present state is asked and the last one is the argument, which
        // may be empty when nothing was set up before.
        EXPECT_EQ(c.now.needSetup(c.last), c.expected);
    }
}

TEST(SelectionRecords, EqualInputsGiveEqualRecords)
{
    const models::ProxyState state({.isStart = true, .bassDomain = {u"localhost"_s, u"*.local"_s}, .port = 7890});
    EXPECT_EQ(state, models::ProxyState({.isStart = true, .bassDomain = {u"localhost"_s, u"*.local"_s}, .port = 7890}));
    // The bypass entries are an ordered list, so the same two in another order make another
    // record.
    EXPECT_NE(state, models::ProxyState({.isStart = true, .bassDomain = {u"*.local"_s, u"localhost"_s}, .port = 7890}));

    const models::CommonMessage message = models::CommonMessage::create(u"Saved"_s);
    EXPECT_EQ(message.duration(), std::chrono::seconds(3));
    // Two messages with the same text still get different ids, so showing "Saved" twice gives two
    // distinct records.
    EXPECT_NE(message.id(), models::CommonMessage::create(u"Saved"_s).id());
}

} // namespace

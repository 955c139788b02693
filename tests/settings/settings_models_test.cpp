// The view models of the settings and tools pages as tables over a fresh
// process-wide state: the port dialog, the added rules and the rule
// dialog, the scripts page, the theme's colour grid and the language row.
#include <QtCore/QVariantMap>
#include <QtTest/QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "common/process_instance.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "views/settings/added_rules_model.h"
#include "views/settings/port_settings.h"
#include "views/settings/rule_draft.h"
#include "views/settings/scripts_controller.h"
#include "views/tools/language_choice.h"
#include "views/tools/primary_color_list.h"

using namespace Qt::StringLiterals;
using app::PortSettings;

namespace {

class SettingsModelTest : public ::testing::Test
{
protected:
    void SetUp() override { l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s)); }

    [[nodiscard]] const models::Config &config() const { return state.config(); }

    void setRules(const std::vector<std::pair<QString, QString>> &rules)
    {
        std::vector<models::Rule> records;
        for (const auto &[id, value] : rules) {
            records.emplace_back(id, value);
        }
        providers::notifier(providers::rulesProvider)->setValue(models::ImmutableList<models::Rule>(records));
    }

    [[nodiscard]] QStringList ruleIds() const
    {
        QStringList ids;
        for (const models::Rule &rule : config().rules()) {
            ids.append(rule.id());
        }
        return ids;
    }

    core::GlobalState state;
    common::ScopedInstance<core::GlobalState> stateInstalled{state};
    providers::ScopedContainer container;
};

std::array<qint64, 5> portsOf(const models::ClashConfig &patch)
{
    return {patch.mixedPort(), patch.port(), patch.socksPort(), patch.redirPort(), patch.tproxyPort()};
}

TEST_F(SettingsModelTest, thePortDialogWritesFiveNumbersOrNothing)
{
    PortSettings ports;
    EXPECT_EQ(ports.texts(), (QStringList{u"7890"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    ports.setText(0, u" 7000 "_s);
    ports.setText(2, u"7001"_s);
    ASSERT_TRUE(ports.submit());
    EXPECT_EQ(portsOf(config().patchClashConfig()), (std::array<qint64, 5>{7000, 0, 7001, 0, 0}));

    // A bad hidden field opens the optional fields and writes nothing.
    PortSettings hidden;
    hidden.setText(4, u"x"_s);
    EXPECT_FALSE(hidden.isMore());
    EXPECT_FALSE(hidden.submit());
    EXPECT_TRUE(hidden.isMore());
    EXPECT_EQ(hidden.errors().at(4), u"Tproxy Port must be a number"_s);
    EXPECT_EQ(portsOf(config().patchClashConfig()), (std::array<qint64, 5>{7000, 0, 7001, 0, 0}));

    // A field equal in number to another is refused on both sides.
    PortSettings same;
    same.setText(1, u"07000"_s);
    EXPECT_FALSE(same.submit());
    EXPECT_EQ(same.errors().at(0), u"Please enter a different port"_s);
    EXPECT_EQ(same.errors().at(1), u"Please enter a different port"_s);

    same.reset();
    EXPECT_EQ(portsOf(config().patchClashConfig()), (std::array<qint64, 5>{7890, 0, 0, 0, 0}));
}

TEST_F(SettingsModelTest, rulesReorderSelectDeleteAndReset)
{
    setRules({{u"a"_s, u"DOMAIN,a.com,DIRECT"_s},
              {u"b"_s, u"DOMAIN,dup.com,DIRECT"_s},
              {u"c"_s, u"DOMAIN,dup.com,DIRECT"_s},
              {u"d"_s, u"DOMAIN,d.com,DIRECT"_s}});
    app::AddedRulesModel rules;
    QAbstractItemModelTester tester(&rules, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_FALSE(rules.canReset());

    // A drag reported as from a to b lands at b - 1 when a < b.
    const struct
    {
        int from;
        int to;
        QStringList order;
    } moves[] = {
        {0, 2, {u"b"_s, u"a"_s, u"c"_s, u"d"_s}},
        {1, 0, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {3, 0, {u"d"_s, u"a"_s, u"b"_s, u"c"_s}},
        {0, 4, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
    };
    for (const auto &move : moves) {
        rules.move(move.from, move.to);
        EXPECT_EQ(ruleIds(), move.order) << move.from << "->" << move.to;
    }
    // Moved and moved back: equal to how the page opened, nothing to reset.
    EXPECT_FALSE(rules.canReset());
    rules.move(0, 2);
    EXPECT_TRUE(rules.canReset());
    rules.reset();
    EXPECT_FALSE(rules.canReset());
    EXPECT_EQ(ruleIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));

    // Select all twice toggles; delete goes by id, so of two equal lines
    // only the selected one goes.
    rules.selectAll();
    EXPECT_TRUE(rules.isSelecting());
    rules.selectAll();
    EXPECT_FALSE(rules.isSelecting());
    rules.toggleSelected(u"c"_s);
    EXPECT_TRUE(rules.data(rules.index(2), app::AddedRulesModel::SelectedRole).toBool());
    rules.deleteSelected();
    EXPECT_EQ(ruleIds(), (QStringList{u"a"_s, u"b"_s, u"d"_s}));
    EXPECT_FALSE(rules.isSelecting());
    EXPECT_TRUE(rules.canReset());

    // A new rule goes first; an edited one keeps its place.
    rules.updateWith(u"n"_s, u"DOMAIN,n.com,DIRECT"_s);
    rules.updateWith(u"b"_s, u"DOMAIN,b.com,REJECT"_s);
    EXPECT_EQ(ruleIds(), (QStringList{u"n"_s, u"a"_s, u"b"_s, u"d"_s}));
    EXPECT_EQ(config().rules().at(2).value(), u"DOMAIN,b.com,REJECT"_s);
    EXPECT_EQ(rules.count(), 4);

    // Every page opening starts with nothing selected.
    rules.toggleSelected(u"a"_s);
    const app::AddedRulesModel another;
    EXPECT_FALSE(another.isSelecting());
}

TEST_F(SettingsModelTest, theRuleDialogFormatsAndReadsBackItsLine)
{
    app::RuleDraft draft;
    EXPECT_EQ(draft.ruleAction(), u"DOMAIN"_s);
    EXPECT_EQ(draft.content(), QString());
    EXPECT_EQ(draft.target(), u"DIRECT"_s);
    EXPECT_FALSE(draft.hasParams());
    EXPECT_TRUE(draft.submit().isEmpty());
    EXPECT_EQ(draft.contentError(), u"Content cannot be empty"_s);

    draft.setRuleAction(u"IP-CIDR"_s);
    EXPECT_TRUE(draft.hasParams());
    draft.setContent(u"10.0.0.0/8"_s);
    draft.setSrc(true);
    draft.setNoResolve(true);
    QVariantMap rule = draft.submit();
    EXPECT_EQ(rule.value(u"value"_s).toString(), u"IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"_s);
    EXPECT_EQ(rule.value(u"id"_s).toString().size(), 36);

    // DOMAIN takes no flags, whatever the cards held.
    draft.setRuleAction(u"DOMAIN"_s);
    draft.setContent(u"a.com"_s);
    EXPECT_EQ(draft.submit().value(u"value"_s).toString(), u"DOMAIN,a.com,DIRECT"_s);

    // A content with commas and a typed target come back as entered.
    app::RuleDraft edit;
    edit.setLine(u"AND,((DOMAIN,a.com),(NETWORK,udp)),My Group"_s);
    edit.setRuleId(u"r1"_s);
    EXPECT_EQ(edit.ruleAction(), u"AND"_s);
    EXPECT_EQ(edit.content(), u"((DOMAIN,a.com),(NETWORK,udp))"_s);
    EXPECT_EQ(edit.target(), u"My Group"_s);
    rule = edit.submit();
    EXPECT_EQ(rule.value(u"id"_s).toString(), u"r1"_s);
    EXPECT_EQ(rule.value(u"value"_s).toString(), u"AND,((DOMAIN,a.com),(NETWORK,udp)),My Group"_s);

    // A comma in the target would change the rule on reading: refused.
    edit.setTarget(u"A,B"_s);
    EXPECT_TRUE(edit.submit().isEmpty());
    EXPECT_FALSE(edit.targetError().isEmpty());
    edit.setTarget(u"DIRECT"_s);
    edit.setRuleAction(u"DST-PORT"_s);
    edit.setContent(u"99999"_s);
    EXPECT_TRUE(edit.submit().isEmpty());
    EXPECT_EQ(edit.contentError(), u"Content does not match the rule type"_s);
}

TEST_F(SettingsModelTest, scriptsAreSavedOnlyNamedUniqueAndParsing)
{
    app::ScriptsController scripts;
    QAbstractItemModelTester tester(&scripts, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QVariantMap fresh = scripts.editorInputs(QString());
    EXPECT_EQ(fresh.value(u"title"_s).toString(), QString());
    EXPECT_EQ(fresh.value(u"content"_s).toString(), u"const main = (config) => {\n  return config;\n}"_s);
    const QString text = fresh.value(u"content"_s).toString();

    using S = app::ScriptsController;
    EXPECT_EQ(scripts.save(QString(), text, QString()), S::NeedsName);
    EXPECT_EQ(scripts.save(u"one"_s, text, QString()), S::Saved);
    EXPECT_EQ(scripts.save(u"two"_s, text + u"\n// two"_s, QString()), S::Saved);
    ASSERT_EQ(config().scripts().size(), 2u);
    EXPECT_EQ(config().scripts().at(1).label(), u"two"_s);
    // A new script is not selected.
    EXPECT_EQ(scripts.selectedId(), QString());

    const QString oneId = config().scripts().at(0).id();
    // Its own label again: saved in place; another's label: refused.
    EXPECT_EQ(scripts.save(u"one"_s, text + u" "_s, oneId), S::Saved);
    EXPECT_EQ(config().scripts().at(0).id(), oneId);
    EXPECT_EQ(scripts.save(u"two"_s, text, oneId), S::Duplicate);
    EXPECT_EQ(scripts.message(), u"Current Name already exists"_s);
    EXPECT_EQ(scripts.save(u"three"_s, u"const main = (config) => {"_s, oneId), S::SyntaxError);
    EXPECT_TRUE(scripts.message().startsWith(u"Syntax error on line"_s));
    EXPECT_EQ(config().scripts().at(0).label(), u"one"_s);
    EXPECT_EQ(config().scripts().at(0).content(), text + u" "_s);

    EXPECT_EQ(scripts.nameError(QString(), QString()), u"Name cannot be empty"_s);
    EXPECT_EQ(scripts.nameError(u"one"_s, oneId), QString());
    EXPECT_EQ(scripts.nameError(u"one"_s, QString()), u"Current Name already exists"_s);

    // Leaving asks only about a changed text, not a changed title.
    EXPECT_FALSE(S::asksOnLeave(text, text));
    EXPECT_TRUE(S::asksOnLeave(text + u"x"_s, text));

    scripts.handleSelected(oneId);
    EXPECT_EQ(scripts.selectedId(), oneId);
    scripts.handleSelected(oneId);
    EXPECT_EQ(scripts.selectedId(), QString());
    scripts.handleSelected(oneId);
    scripts.deleteScript(oneId);
    EXPECT_EQ(scripts.selectedId(), QString());
    EXPECT_EQ(scripts.count(), 1);
}

TEST_F(SettingsModelTest, theColourGridLaysOutRemovesAndAddsOpaqueColours)
{
    using L = app::PrimaryColorList;
    EXPECT_EQ(L::columnsFor(300), 4);
    EXPECT_DOUBLE_EQ(L::cellSizeFor(300), 63);
    EXPECT_EQ(L::columnsFor(200), 3);
    EXPECT_DOUBLE_EQ(L::cellSizeFor(200), 56);

    const models::ThemeProps defaults = models::defaultThemeProps();
    EXPECT_TRUE(L::isDefaultTheme(defaults));
    EXPECT_FALSE(L::isDefaultTheme(defaults.copyWith({.schemeVariant = DynamicSchemeVariant::vibrant})));
    EXPECT_TRUE(L::isDefaultTheme(defaults.copyWith({.themeMode = ThemeMode::light, .pureBlack = true})));

    // Removing the selected fallback colour listed once selects the system
    // colour; removing another selected colour while the fallback is
    // listed selects the fallback.
    EXPECT_EQ(L::withoutColor(defaults, L::fallbackColor).primaryColor(), std::nullopt);
    const models::ThemeProps brown = defaults.copyWith({.primaryColor = qint64(0xFF795548)});
    EXPECT_EQ(L::withoutColor(brown, 0xFF795548).primaryColor(), L::fallbackColor);
    EXPECT_EQ(L::withoutColor(brown, 0xFF03A9F4).primaryColor(), 0xFF795548);
    EXPECT_EQ(L::withoutColor(brown, 0xFF795548).primaryColors().size(), 6u);

    providers::notifier(providers::themeSettingProvider)->updateState([&](const models::ThemeProps &) {
        return defaults;
    });
    L grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(grid.rowCount(), 8);
    EXPECT_TRUE(grid.data(grid.index(0), L::IsSystemRole).toBool());
    // A colour picked with no alpha is stored opaque; the same colour with
    // another alpha is the same colour.
    EXPECT_TRUE(grid.add(QColor::fromRgba(0x00123456)));
    EXPECT_EQ(config().themeProps().primaryColors().back(), 0xFF123456);
    EXPECT_FALSE(grid.add(QColor::fromRgba(0x80123456)));
    EXPECT_EQ(grid.rowCount(), 9);
    EXPECT_FALSE(grid.isDefault());

    grid.mark(0);
    EXPECT_FALSE(grid.isRemoving());
    grid.mark(8);
    EXPECT_TRUE(grid.isRemoving());
    grid.removeMarked();
    EXPECT_FALSE(grid.isRemoving());
    EXPECT_EQ(grid.rowCount(), 8);
    grid.setSchemeVariant(u"vibrant"_s);
    grid.reset();
    EXPECT_TRUE(grid.isDefault());
}

TEST_F(SettingsModelTest, theLanguageRowStoresTagsAndDefaultAsNone)
{
    app::LanguageChoice language;
    EXPECT_EQ(language.subtitle(), u"Default"_s);
    EXPECT_EQ(language.selectedOption(), QVariant(QString()));
    language.choose(u"zh_CN"_s);
    EXPECT_EQ(config().appSetting().locale(), u"zh_CN"_s);
    EXPECT_EQ(language.selectedOption(), QVariant(u"zh_CN"_s));
    EXPECT_EQ(language.subtitle(), u"Simplified Chinese"_s);
    language.choose(QString());
    EXPECT_EQ(config().appSetting().locale(), std::nullopt);

    // A tag that is none of the options shows itself and selects nothing.
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.locale = u"fr"_s});
    });
    EXPECT_EQ(language.subtitle(), u"fr"_s);
    EXPECT_FALSE(language.selectedOption().isValid());
}

} // namespace

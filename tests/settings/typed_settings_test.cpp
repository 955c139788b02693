// The typed settings models of the settings, tools and proxies pages over a
// fresh process-wide state: each property reads its field of the stored
// record, a write stores that field alone, once, and a value the field
// cannot hold leaves the state as it was and tells the user.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QMetaProperty>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "common/process_instance.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "views/proxies/proxies_style_choices.h"
#include "views/settings/engine_map_model.h"
#include "views/settings/engine_settings.h"
#include "views/settings/network_rows_model.h"
#include "views/tools/application_settings.h"
#include "views/tools/theme_settings.h"

using namespace Qt::StringLiterals;

namespace {

// Picks the model a table row runs against. The tables keep a Kind instead of a model because a
// fresh model has to be built for each row, over the state as it is at that moment.
enum class Kind {
    engine,
    application,
    theme,
    network,
};

// Returns the model as a plain QObject, since the tests reach its properties by name through the
// meta-object and need no static type. A new Kind needs a case here.
std::unique_ptr<QObject> makeModel(Kind kind)
{
    switch (kind) {
    case Kind::engine:
        return std::make_unique<app::EngineSettings>();
    case Kind::application:
        return std::make_unique<app::ApplicationSettings>();
    case Kind::theme:
        return std::make_unique<app::ThemeSettings>();
    case Kind::network:
        return std::make_unique<app::NetworkRowsModel>();
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a Kind left unhandled.
    return nullptr;
}

// Turns a stored list into the QStringList that the list properties hand out, so that both sides
// of a QVariant comparison hold the same type.
QStringList texts(const models::ImmutableList<QString> &items)
{
    return QStringList(items.begin(), items.end());
}

class TypedSettingsTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so state already exists when the sink is attached. English
    // is loaded because the gated switch test compares a literal English sentence.
    void SetUp() override
    {
        l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
        state.setNotifierSink([this](const QString &text) { notices.append(text); });
    }

    // Must stay declared before stateInstalled, which is built from it. Members are destroyed in
    // reverse order, so stateInstalled is gone before state is.
    core::GlobalState state;
    common::ScopedInstance<core::GlobalState> stateInstalled{state};
    providers::ScopedContainer container;
    // Texts told to the user, in order. It grows until a test clears it, so a test that checks for
    // an exact notice clears it just before the action.
    QStringList notices;
};

using Read = std::function<QVariant(const models::Config &)>;

// Gives a reference into the config, so the result is good only while that config lives. The
// readers below use it within a single expression.
const models::ClashConfig &patchOf(const models::Config &config)
{
    return config.patchClashConfig();
}

const models::Dns &dnsOf(const models::Config &config)
{
    return config.patchClashConfig().dns();
}

// Runs one table over a single shared state. Each pass has to put its field back, because the next
// pass takes whatever it finds as its starting record.
TEST_F(TypedSettingsTest, eachPropertyReadsItsFieldAndAWriteStoresThatFieldOnce)
{
    struct Case
    {
        Kind kind;
        // Looked up by string at run time, so a renamed property is caught by the isValid check
        // below and not by the compiler.
        const char *property;
        // Differs from the field's default.
        QVariant value;
        // Reads the field straight from the record, past the model, and brings it to the form the
        // property uses: an enum becomes its name, or a bool where the property asks whether one
        // mode is set.
        Read stored;
    };
    const QStringList servers{u"1.1.1.1"_s, u"9.9.9.9"_s};
    // Bool values are derived from a default-built record, not written out, so they stay different
    // if a default changes. For a property that reads "mode is always", the value is "default mode
    // is not always": with a default of always the property reads true and the row writes false.
    const std::vector<Case> cases{
        {Kind::engine, "logLevel", u"silent"_s, [](auto &c) { return enumName(patchOf(c).logLevel()); }},
        {Kind::engine, "keepAliveInterval", 45,
         [](auto &c) { return static_cast<int>(patchOf(c).keepAliveInterval()); }},
        {Kind::engine, "ipv6", !models::ClashConfig().ipv6(), [](auto &c) { return patchOf(c).ipv6(); }},
        {Kind::engine, "allowLan", !models::ClashConfig().allowLan(), [](auto &c) { return patchOf(c).allowLan(); }},
        {Kind::engine, "unifiedDelay", !models::ClashConfig().unifiedDelay(),
         [](auto &c) { return patchOf(c).unifiedDelay(); }},
        {Kind::engine, "tcpConcurrent", !models::ClashConfig().tcpConcurrent(),
         [](auto &c) { return patchOf(c).tcpConcurrent(); }},
        {Kind::engine, "findProcessAlways", models::ClashConfig().findProcessMode() != FindProcessMode::always,
         [](auto &c) { return patchOf(c).findProcessMode() == FindProcessMode::always; }},
        {Kind::engine, "geodataMemConservative",
         models::ClashConfig().geodataLoader() != GeodataLoader::memconservative,
         [](auto &c) { return patchOf(c).geodataLoader() == GeodataLoader::memconservative; }},
        {Kind::engine, "externalControllerOpen",
         models::ClashConfig().externalController() != ExternalControllerStatus::open,
         [](auto &c) { return patchOf(c).externalController() == ExternalControllerStatus::open; }},
        {Kind::engine, "dnsEnable", !models::Dns().enable(), [](auto &c) { return dnsOf(c).enable(); }},
        {Kind::engine, "dnsListen", u"127.0.0.1:5353"_s, [](auto &c) { return dnsOf(c).listen(); }},
        {Kind::engine, "dnsUseHosts", !models::Dns().useHosts(), [](auto &c) { return dnsOf(c).useHosts(); }},
        {Kind::engine, "dnsUseSystemHosts", !models::Dns().useSystemHosts(),
         [](auto &c) { return dnsOf(c).useSystemHosts(); }},
        {Kind::engine, "dnsIpv6", !models::Dns().ipv6(), [](auto &c) { return dnsOf(c).ipv6(); }},
        {Kind::engine, "dnsRespectRules", !models::Dns().respectRules(),
         [](auto &c) { return dnsOf(c).respectRules(); }},
        {Kind::engine, "dnsPreferH3", !models::Dns().preferH3(), [](auto &c) { return dnsOf(c).preferH3(); }},
        // By name, not by the engine's text ("redir-host").
        {Kind::engine, "dnsMode", u"redirHost"_s, [](auto &c) { return enumName(dnsOf(c).enhancedMode()); }},
        {Kind::engine, "dnsFakeIpRange", u"198.19.0.1/16"_s, [](auto &c) { return dnsOf(c).fakeIpRange(); }},
        {Kind::engine, "dnsFakeIpFilter", QStringList{u"*.lan"_s},
         [](auto &c) { return texts(dnsOf(c).fakeIpFilter()); }},
        {Kind::engine, "dnsDefaultNameserver", servers, [](auto &c) { return texts(dnsOf(c).defaultNameserver()); }},
        {Kind::engine, "dnsNameserver", servers, [](auto &c) { return texts(dnsOf(c).nameserver()); }},
        {Kind::engine, "dnsFallback", servers, [](auto &c) { return texts(dnsOf(c).fallback()); }},
        {Kind::engine, "dnsProxyServerNameserver", servers,
         [](auto &c) { return texts(dnsOf(c).proxyServerNameserver()); }},
        {Kind::engine, "filterGeoip", !models::FallbackFilter().geoip(),
         [](auto &c) { return dnsOf(c).fallbackFilter().geoip(); }},
        {Kind::engine, "filterGeoipCode", u"JP"_s, [](auto &c) { return dnsOf(c).fallbackFilter().geoipCode(); }},
        {Kind::engine, "filterGeosite", QStringList{u"category-ads"_s},
         [](auto &c) { return texts(dnsOf(c).fallbackFilter().geosite()); }},
        {Kind::engine, "filterIpcidr", QStringList{u"10.0.0.0/8"_s},
         [](auto &c) { return texts(dnsOf(c).fallbackFilter().ipcidr()); }},
        {Kind::engine, "filterDomain", QStringList{u"+.example.test"_s},
         [](auto &c) { return texts(dnsOf(c).fallbackFilter().domain()); }},

        {Kind::application, "testUrl", u"https://example.test/204"_s, [](auto &c) { return c.appSetting().testUrl(); }},
        {Kind::application, "minimizeOnExit", !models::AppSettingProps().minimizeOnExit(),
         [](auto &c) { return c.appSetting().minimizeOnExit(); }},
        {Kind::application, "autoLaunch", !models::AppSettingProps().autoLaunch(),
         [](auto &c) { return c.appSetting().autoLaunch(); }},
        {Kind::application, "silentLaunch", !models::AppSettingProps().silentLaunch(),
         [](auto &c) { return c.appSetting().silentLaunch(); }},
        {Kind::application, "autoRun", !models::AppSettingProps().autoRun(),
         [](auto &c) { return c.appSetting().autoRun(); }},
        {Kind::application, "isAnimateToPage", !models::AppSettingProps().isAnimateToPage(),
         [](auto &c) { return c.appSetting().isAnimateToPage(); }},
        {Kind::application, "openLogs", !models::AppSettingProps().openLogs(),
         [](auto &c) { return c.appSetting().openLogs(); }},
        {Kind::application, "closeConnections", !models::AppSettingProps().closeConnections(),
         [](auto &c) { return c.appSetting().closeConnections(); }},
        {Kind::application, "onlyStatisticsProxy", !models::AppSettingProps().onlyStatisticsProxy(),
         [](auto &c) { return c.appSetting().onlyStatisticsProxy(); }},
        {Kind::application, "autoCheckUpdate", !models::AppSettingProps().autoCheckUpdate(),
         [](auto &c) { return c.appSetting().autoCheckUpdate(); }},

        {Kind::theme, "themeMode", u"light"_s, [](auto &c) { return enumName(c.themeProps().themeMode()); }},
        {Kind::theme, "pureBlack", !models::ThemeProps().pureBlack(),
         [](auto &c) { return c.themeProps().pureBlack(); }},
        {Kind::theme, "textScaleEnabled", !models::TextScale().enable(),
         [](auto &c) { return c.themeProps().textScale().enable(); }},
        {Kind::theme, "textScale", 1.25, [](auto &c) { return c.themeProps().textScale().scale(); }},

        {Kind::network, "appendSystemDns", !models::NetworkProps().appendSystemDns(),
         [](auto &c) { return c.networkProps().appendSystemDns(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        // A copy, not a reference: it has to keep the old record while the writes below change the
        // state.
        const models::Config initial = state.config();
        const std::unique_ptr<QObject> model = makeModel(c.kind);
        // An unknown name gives index -1, and property(-1) gives an invalid QMetaProperty, which
        // the next check turns into a clear failure.
        const QMetaProperty property = model->metaObject()->property(model->metaObject()->indexOfProperty(c.property));
        ASSERT_TRUE(property.isValid());
        ASSERT_TRUE(property.isWritable());
        // Serves twice: as the value to compare with the record, and as the value written back at
        // the end to undo the change.
        const QVariant before = property.read(model.get());
        EXPECT_EQ(before, c.stored(initial));
        // Guards the row itself. If the value equalled the current one, the write would change
        // nothing and the signal counts below would have no meaning.
        ASSERT_NE(before, c.value);

        // Attached after the first read and before the first write, so the counts cover the writes
        // alone.
        QSignalSpy changed(model.get(), property.notifySignal());
        // A true result says that the value could be passed to the setter, not that the setter
        // kept it. That is why the record and the property are both read again.
        ASSERT_TRUE(property.write(model.get(), c.value));
        EXPECT_EQ(c.stored(state.config()), c.value);
        EXPECT_EQ(property.read(model.get()), c.value);
        EXPECT_EQ(changed.count(), 1);
        // A write that changes nothing tells nobody.
        ASSERT_TRUE(property.write(model.get(), c.value));
        // Still 1 after two writes of the same value: the repeated write must not emit.
        EXPECT_EQ(changed.count(), 1);

        // Writing the old value back gives the record it started from: the
        // write touched no other field.
        ASSERT_TRUE(property.write(model.get(), before));
        // Compares the whole record. Had the first write also changed a neighbouring field,
        // writing this property back would not undo that, and the records would differ.
        EXPECT_EQ(state.config(), initial);
        // One signal for the new value, none for its repeat and one for the old value make 2.
        EXPECT_EQ(changed.count(), 2);
    }
    // The list is not cleared in this test, so a single refusal in any pass would show here.
    EXPECT_TRUE(notices.isEmpty());
}

// The values have a type the property can take, so they get as far as the setter and it is the
// setter's own check that must turn them down.
TEST_F(TypedSettingsTest, aValueTheFieldCannotHoldIsRefusedAndTold)
{
    struct Case
    {
        Kind kind;
        const char *property;
        QVariant value;
    };
    // The two numeric scales lie on either side of the accepted range, while 1.25 in the test
    // above is inside it. NaN needs its own row: it compares false with both bounds, so a check of
    // the form "below the minimum or above the maximum" would let it through.
    const std::vector<Case> cases{
        {Kind::engine, "logLevel", u"verbose"_s},
        // The engine's text of a mode is not its name.
        {Kind::engine, "dnsMode", u"fake-ip"_s},
        {Kind::engine, "keepAliveInterval", 0},
        {Kind::engine, "keepAliveInterval", -5},
        {Kind::application, "testUrl", QString()},
        {Kind::application, "testUrl", u"not an address"_s},
        {Kind::theme, "themeMode", u"night"_s},
        {Kind::theme, "textScale", 2.0},
        {Kind::theme, "textScale", 0.5},
        {Kind::theme, "textScale", std::nan("")},
    };
    for (const Case &c : cases) {
        // The value is part of the trace because several rows share a property, and the name alone
        // would not tell which one failed.
        SCOPED_TRACE(std::string(c.property) + " = " + c.value.toString().toStdString());
        const models::Config initial = state.config();
        const std::unique_ptr<QObject> model = makeModel(c.kind);
        const QMetaProperty property = model->metaObject()->property(model->metaObject()->indexOfProperty(c.property));
        const QVariant before = property.read(model.get());
        QSignalSpy changed(model.get(), property.notifySignal());
        // Cleared for each row, so the check below sees what this write alone caused.
        notices.clear();

        // The result is left unused: it tells whether the setter could be called, and says nothing
        // about a refusal inside it.
        property.write(model.get(), c.value);
        EXPECT_EQ(state.config(), initial);
        EXPECT_EQ(property.read(model.get()), before);
        EXPECT_EQ(changed.count(), 0);
        // Compared with a list of one, so silence fails and so does telling the user twice.
        EXPECT_EQ(notices, QStringList{l10n::appLocalizations().settingRefused()});
    }
}

// Each section of the model offers the values of one enum field, one row per value. The test goes
// through the sections, then checks how one section's visibility depends on another's choice.
TEST_F(TypedSettingsTest, theStyleSheetChoicesFollowAndWriteOneField)
{
    using app::ProxiesStyleChoices;
    struct Case
    {
        // The number given to setSection.
        int section;
        QString field;
        // The expected rows in order. The order matters, because a row number is compared with the
        // enum index below.
        QStringList values;
        // The enum index in the stored style, which has to equal the chosen row: a stored "delay"
        // has index 1 and so marks row 1 of none, delay, name.
        std::function<int(const models::ProxiesStyle &)> chosen;
    };
    const std::vector<Case> cases{
        {0, u"type"_s, {u"tab"_s, u"list"_s}, [](auto &s) { return enumIndex(s.type()); }},
        {1, u"sortType"_s, {u"none"_s, u"delay"_s, u"name"_s}, [](auto &s) { return enumIndex(s.sortType()); }},
        {2, u"layout"_s, {u"loose"_s, u"standard"_s, u"tight"_s}, [](auto &s) { return enumIndex(s.layout()); }},
        {3, u"cardType"_s, {u"expand"_s, u"shrink"_s, u"min"_s}, [](auto &s) { return enumIndex(s.cardType()); }},
        {4, u"iconStyle"_s, {u"none"_s, u"standard"_s, u"icon"_s}, [](auto &s) { return enumIndex(s.iconStyle()); }},
    };
    // Fails when a section is added to the model without a row in this table, which the loop alone
    // would pass over unnoticed.
    ASSERT_EQ(ProxiesStyleChoices::sectionCount(), static_cast<int>(cases.size()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        const models::Config initial = state.config();
        ProxiesStyleChoices choices;
        // Attached before setSection, so the change of section is itself checked against the item
        // model rules. In Fatal mode a broken rule ends the run at once.
        QAbstractItemModelTester tester(&choices, QAbstractItemModelTester::FailureReportingMode::Fatal);
        choices.setSection(c.section);
        EXPECT_EQ(choices.field(), c.field);
        QStringList values;
        // -1 stands for "no chosen row met yet".
        int chosenRow = -1;
        for (int row = 0; row < choices.rowCount(); ++row) {
            const QModelIndex index = choices.index(row);
            values.append(index.data(ProxiesStyleChoices::ValueRole).toString());
            if (index.data(ProxiesStyleChoices::IsChosenRole).toBool()) {
                // Fails on a second chosen row, since the first one has already replaced the -1.
                EXPECT_EQ(chosenRow, -1);
                chosenRow = row;
            }
        }
        EXPECT_EQ(values, c.values);
        // Also catches a section with no chosen row, as -1 is no enum index.
        EXPECT_EQ(chosenRow, c.chosen(initial.proxiesStyle()));

        // Another row: stored, marked, and only the two rows told.
        const int next = (chosenRow + 1) % choices.rowCount();
        // The row picked above wraps around: with three rows and row 2 chosen, (2 + 1) % 3 gives
        // row 0. It therefore exists and differs from the chosen one wherever there are at least
        // two rows.
        QSignalSpy rows(&choices, &QAbstractItemModel::dataChanged);
        choices.choose(next);
        EXPECT_EQ(c.chosen(state.config().proxiesStyle()), next);
        EXPECT_TRUE(choices.index(next).data(ProxiesStyleChoices::IsChosenRole).toBool());
        EXPECT_FALSE(choices.index(chosenRow).data(ProxiesStyleChoices::IsChosenRole).toBool());
        // One signal for the row that lost the mark and one for the row that gained it.
        EXPECT_EQ(rows.count(), 2);

        // Back again: nothing else of the style moved.
        choices.choose(chosenRow);
        EXPECT_EQ(state.config(), initial);
        // One past the last row, which must be ignored and not stored as an enum value out of
        // range.
        choices.choose(choices.rowCount());
        EXPECT_EQ(state.config(), initial);
    }

    // The icon style shows for the list layout only.
    ProxiesStyleChoices icons;
    // Section 4 is iconStyle in the table above. The other model, type, gets no section and works
    // on the one it starts with, the layout type.
    icons.setSection(4);
    ProxiesStyleChoices type;
    QSignalSpy shown(&icons, &ProxiesStyleChoices::shownChanged);
    // Relies on the loop having put each field back, so the type is tab again here.
    EXPECT_FALSE(icons.isShown());
    // Written through a different model: icons has to learn of it from the shared state, not from
    // a call made on itself.
    type.choose(1);
    EXPECT_TRUE(icons.isShown());
    // Checked before switching back, so it counts the change to shown alone.
    EXPECT_EQ(shown.count(), 1);
    type.choose(0);
    EXPECT_FALSE(icons.isShown());
}

// Before the first connection a gated switch writes nothing and says what
// is needed, naming the change asked for: turning on, or turning off.
TEST_F(TypedSettingsTest, aGatedSwitchNamesTheChangeItRefuses)
{
    struct Case
    {
        const char *name;
        std::function<bool(app::NetworkRowsModel &, bool)> set;
    };
    const std::vector<Case> cases{
        {"systemProxy", [](app::NetworkRowsModel &rows, bool on) { return rows.setSystemProxy(on); }},
        {"tun", [](app::NetworkRowsModel &rows, bool on) { return rows.setTunEnable(on); }},
        {"vpnSystemProxy", [](app::NetworkRowsModel &rows, bool on) { return rows.setVpnSystemProxy(on); }},
    };
    // The same text source the model uses, so a change of wording does not break the comparisons
    // inside the loop.
    const l10n::AppLocalizations &words = l10n::appLocalizations();
    // If both hints were the same text, the loop could not tell whether the right one was given.
    ASSERT_NE(words.preReadyHint(), words.preReadyHintOff());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app::NetworkRowsModel rows;
        // The precondition of the whole test: once the model is ready, these setters are no longer
        // held back by the gate.
        ASSERT_FALSE(rows.isReady());
        const models::Config before = state.config();
        // Whatever a switch holds now, one of the two values asks for what is already set. That
        // request too must be refused with its hint, not passed over as no change.
        for (const bool on : {true, false}) {
            notices.clear();
            EXPECT_FALSE(c.set(rows, on));
            EXPECT_EQ(notices, QStringList{on ? words.preReadyHint() : words.preReadyHintOff()});
            EXPECT_EQ(state.config(), before);
        }
    }
    // Pins the English wording, which the comparisons above would not notice changing.
    EXPECT_EQ(words.preReadyHintOff(), u"Sign in and click “Start” first to turn this off"_s);
}

using MapField = app::EngineMapModel::Field;
using Entries = std::vector<std::pair<QString, QString>>;

// The two maps lie at different depths: hosts directly on the patch, the nameserver policy inside
// its DNS record. A value other than Hosts falls through to the policy, so a new field needs a
// branch here.
const models::ImmutableMap<QString, QString> &storedMap(const models::Config &config, MapField field)
{
    return field == MapField::Hosts ? config.patchClashConfig().hosts()
                                    : config.patchClashConfig().dns().nameserverPolicy();
}

// Reads through the roles, as a view does, so it checks what is shown and not just what is stored.
Entries rowsOf(const app::EngineMapModel &model)
{
    Entries rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows.emplace_back(index.data(app::EngineMapModel::KeyRole).toString(),
                          index.data(app::EngineMapModel::ValueRole).toString());
    }
    return rows;
}

// Builds the shape setEntries takes: a list of two-item lists.
QVariantList pairs(const Entries &entries)
{
    QVariantList list;
    for (const auto &[key, value] : entries) {
        // The inner list is wrapped in a QVariant because appending a QVariantList directly would
        // add its items one by one: {"a", "1"} would end up as two loose texts in place of one
        // pair.
        list.append(QVariant(QVariantList{key, value}));
    }
    return list;
}

TEST_F(TypedSettingsTest, aMapOfThePatchIsReplacedWholeInItsOrder)
{
    for (const MapField field : {MapField::Hosts, MapField::NameserverPolicy}) {
        SCOPED_TRACE(static_cast<int>(field));
        // Taken anew for each field. The hosts written in the first pass stay in the state, so the
        // second pass must compare with a record that includes them.
        const models::Config initial = state.config();
        app::EngineMapModel model(field);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Starts out of alphabetical order, so a map that sorted its keys would not go unnoticed.
        ASSERT_TRUE(model.setEntries(
            pairs({{u"b.test"_s, u"10.0.0.2"_s}, {u"a.test"_s, u"10.0.0.1"_s}, {u"c.test"_s, u"10.0.0.3"_s}})));
        // A merge could neither drop "c.test" nor put "a.test" first.
        const Entries next{{u"a.test"_s, u"10.0.0.1"_s}, {u"b.test"_s, u"10.0.0.9"_s}};
        ASSERT_TRUE(model.setEntries(pairs(next)));
        EXPECT_EQ(storedMap(state.config(), field).entries(), next);
        EXPECT_EQ(rowsOf(model), next);
        // The model gives its entries back in the shape it accepts, so they can be edited and
        // written again.
        EXPECT_EQ(model.entries(), pairs(next));
        // The rest of the patch stays.
        const models::ClashConfig &patch = state.config().patchClashConfig();
        // Puts the old map back into a copy of the patch and compares the whole with the old
        // patch. What still differs would be a field the write had no business touching.
        EXPECT_EQ(field == MapField::Hosts
                      ? patch.copyWith({.hosts = initial.patchClashConfig().hosts()})
                      : patch.copyWithDns({.nameserverPolicy = initial.patchClashConfig().dns().nameserverPolicy()}),
                  initial.patchClashConfig());

        // An entry that is not a pair of texts is refused and nothing changes.
        for (const QVariant &bad : {QVariant(QVariantList{u"only-key"_s}), QVariant(QVariantList{u"k"_s, 5})}) {
            notices.clear();
            EXPECT_FALSE(model.setEntries({bad}));
            EXPECT_EQ(storedMap(state.config(), field).entries(), next);
            EXPECT_EQ(notices, QStringList{l10n::appLocalizations().settingRefused()});
        }
    }
}

// Each typed write stores the map whole, and the rows of every model over
// it follow, told only about the rows that changed.
TEST_F(TypedSettingsTest, aMapEntryIsAddedEditedAndRemovedByRow)
{
    // A row names one write and what a second model over the same map must see of it. As an empty
    // result stands for a refusal, a write that really empties the map cannot be described here.
    struct Case
    {
        const char *name;
        std::function<bool(app::EngineMapModel &)> write;
        // Empty: refused.
        Entries expected;
        // This and the next two count signals received by the watcher, not by the model that was
        // written to.
        int changedRows;
        int insertedRows;
        int removedRows;
    };
    // Three rows, so 3 is the first row number out of range and 1 is a row with neighbours on both
    // sides.
    const Entries start{{u"a.test"_s, u"1"_s}, {u"b.test"_s, u"2"_s}, {u"c.test"_s, u"3"_s}};
    // Keys stay unique: adding b.test again or renaming row 0 to c.test is refused. An edit may
    // keep its own key, as row 2 does, so the check for a taken key has to leave out the row being
    // edited. A changed key still counts as one changed row, not as a removal and an insertion.
    const std::vector<Case> cases{
        {"add goes last",
         [](auto &m) { return m.add(u"d.test"_s, u"4"_s); },
         {{u"a.test"_s, u"1"_s}, {u"b.test"_s, u"2"_s}, {u"c.test"_s, u"3"_s}, {u"d.test"_s, u"4"_s}},
         0,
         1,
         0},
        {"add of a key there", [](auto &m) { return m.add(u"b.test"_s, u"9"_s); }, {}, 0, 0, 0},
        {"edit keeps the place",
         [](auto &m) { return m.edit(1, u"x.test"_s, u"9"_s); },
         {{u"a.test"_s, u"1"_s}, {u"x.test"_s, u"9"_s}, {u"c.test"_s, u"3"_s}},
         1,
         0,
         0},
        {"edit of the value alone",
         [](auto &m) { return m.edit(2, u"c.test"_s, u"30"_s); },
         {{u"a.test"_s, u"1"_s}, {u"b.test"_s, u"2"_s}, {u"c.test"_s, u"30"_s}},
         1,
         0,
         0},
        {"edit to another row's key", [](auto &m) { return m.edit(0, u"c.test"_s, u"1"_s); }, {}, 0, 0, 0},
        {"edit of no row", [](auto &m) { return m.edit(3, u"d.test"_s, u"4"_s); }, {}, 0, 0, 0},
        {"remove in the middle",
         [](auto &m) { return m.remove(1); },
         {{u"a.test"_s, u"1"_s}, {u"c.test"_s, u"3"_s}},
         0,
         0,
         1},
        {"remove of no row", [](auto &m) { return m.remove(-1); }, {}, 0, 0, 0},
    };
    for (const MapField field : {MapField::Hosts, MapField::NameserverPolicy}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(field)) + " " + c.name);
            app::EngineMapModel writer(field);
            // Brings the map back to the start whatever the previous row left, such as the four
            // entries after "add goes last".
            ASSERT_TRUE(writer.setEntries(pairs(start)));
            // Another model over the same map, as a second page would hold.
            app::EngineMapModel watcher(field);
            // The watcher is built after the start is written, so its signals come from the write
            // under test alone.
            QAbstractItemModelTester tester(&watcher, QAbstractItemModelTester::FailureReportingMode::Fatal);
            QSignalSpy changed(&watcher, &QAbstractItemModel::dataChanged);
            QSignalSpy inserted(&watcher, &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(&watcher, &QAbstractItemModel::rowsRemoved);
            // A reset would also bring the rows up to date, but a view would then rebuild itself
            // and lose its place. The zero expected below rules that way out.
            QSignalSpy reset(&watcher, &QAbstractItemModel::modelReset);
            notices.clear();

            const bool written = c.write(writer);
            EXPECT_EQ(written, !c.expected.empty());
            // After a refusal the map, the writer and the watcher must all still show the starting
            // entries.
            const Entries &expected = c.expected.empty() ? start : c.expected;
            EXPECT_EQ(storedMap(state.config(), field).entries(), expected);
            EXPECT_EQ(rowsOf(writer), expected);
            EXPECT_EQ(rowsOf(watcher), expected);
            EXPECT_EQ(changed.count(), c.changedRows);
            EXPECT_EQ(inserted.count(), c.insertedRows);
            EXPECT_EQ(removed.count(), c.removedRows);
            EXPECT_EQ(reset.count(), 0);
            // A refusal is told once and a successful write is silent.
            EXPECT_EQ(notices.size(), written ? 0 : 1);
        }
    }
}

} // namespace

// The application configuration: its reader strengths part by part, the
// older stored forms, the migrations and the settings records.
#include "models/config.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using models::Config;
using models::Json;

namespace {

// The directory comes from a macro that must expand to a string literal, since it is joined with
// the slash at compile time.
QString fixturePath(const char *name)
{
    return QStringLiteral(QEL_MODELS_FIXTURES "/") + QString::fromLatin1(name);
}

// A file that cannot be opened marks the running test as failed but does not end it; the caller
// goes on with empty bytes. ADD_FAILURE is used because the fatal ASSERT forms need a function
// that returns void.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    return file.readAll();
}

Json fixture(const char *name)
{
    return Json::parse(readFile(fixturePath(name)).toStdString());
}

// The stored form as indented text, compared byte for byte with a golden file.
// QEL_UPDATE_GOLDEN=1 rewrites the golden files instead.
void expectGolden(const Config &config, const char *goldenName)
{
    // Two spaces of indentation and one closing newline belong to the compared bytes, so a golden
    // file edited by hand must keep both.
    const QByteArray written = QByteArray::fromStdString(config.toJson().dump(2) + "\n");
    // It is enough that the variable exists, whatever its value, so even 0 switches to writing. In
    // that mode the function returns before the comparison.
    if (qEnvironmentVariableIsSet("QEL_UPDATE_GOLDEN")) {
        QFile file(fixturePath(goldenName));
        // A failed ASSERT leaves this function only; the calling test continues after it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written);
        return;
    }
    EXPECT_EQ(written.toStdString(), readFile(fixturePath(goldenName)).toStdString());
}

TEST(ConfigReading, EmptyObjectIsTheFirstStartConfiguration)
{
    const Config config = Config::fromJson(Json::object());
    EXPECT_EQ(config, Config::firstStart());
    // A document with no theme section gets the default theme, which has a colour. A stored theme
    // section that lacks one behaves differently, as a later test shows. The cast to qint64 keeps
    // the value positive, as it does not fit into a signed 32-bit integer.
    EXPECT_EQ(config.themeProps().primaryColor(), qint64(0xFFD8C0C3));
    EXPECT_FALSE(config.currentProfileId());
    EXPECT_FALSE(config.dav());

    const Json written = config.toJson();
    // The keys are collected into a vector, so the check covers their order as well as their
    // presence.
    std::vector<std::string> keys;
    for (const auto &item : written.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"appSetting", "profiles", "hotKeyActions", "currentProfileId",
                                              "overrideDns", "dav", "networkProps", "vpnProps", "themeProps",
                                              "proxiesStyle", "windowProps", "patchClashConfig", "scripts", "rules"}));
    // Absent optional parts are written as null and keep their place among the keys.
    EXPECT_TRUE(written["currentProfileId"].is_null());
    EXPECT_TRUE(written["dav"].is_null());
    // This is 0xFFD8C0C3 in decimal: the colour is stored as a plain number, not as a hexadecimal
    // text.
    EXPECT_EQ(written["themeProps"]["primaryColor"], 4292395203LL);
    // The document goes through its text form and back, so the check also covers what is lost or
    // changed in writing and parsing.
    EXPECT_EQ(Config::fromJson(Json::parse(written.dump())), config);
}

TEST(ConfigReading, LenientSectionsFallBackAloneWhileStrictSectionsFailTheWholeConfig)
{
    struct Case
    {
        const char *name;
        const char *json;
        bool fails;
    };
    // The theme and the app setting forgive bad values inside them, but not a wrong shape of the
    // section itself: a themeMode of dim gives the default theme, while a themeProps of 5 fails
    // the whole read. In the strict sections one bad value deep inside is enough to fail, such as
    // the access control mode within vpnProps.
    const Case cases[] = {
        {"theme mode outside its list", R"({"overrideDns": true, "themeProps": {"themeMode": "dim"}})", false},
        {"app setting with a text bool",
         R"({"overrideDns": true, "appSetting": {"autoLaunch": "yes", "locale": "ru"}})", false},
        {"bad recovery strategy", R"({"overrideDns": true, "appSetting": {"recoveryStrategy": "reset"}})", false},
        {"text scale with a text", R"({"overrideDns": true, "themeProps": {"textScale": {"scale": "big"}}})", false},
        {"theme that is a number", R"({"themeProps": 5})", true},
        {"app setting that is a list", R"({"appSetting": []})", true},
        {"proxies layout outside its list", R"({"proxiesStyle": {"layout": "dense"}})", true},
        {"route mode outside its list", R"({"networkProps": {"routeMode": "all"}})", true},
        {"access control mode outside its list", R"({"vpnProps": {"accessControl": {"mode": "all"}}})", true},
        {"window width as text", R"({"windowProps": {"width": "800"}})", true},
        {"profile without id", R"({"profiles": [{"autoUpdateDuration": 1}]})", true},
        {"profile with a bad date", R"({"profiles": [{"id": "1", "autoUpdateDuration": 1, "lastUpdateDate": "soon"}]})",
         true},
        {"hotkey with an unknown modifier", R"({"hotKeyActions": [{"action": "tun", "modifiers": ["hyper"]}]})", true},
        {"dav without user", R"({"dav": {"uri": "https://dav"}})", true},
        {"rule without value", R"({"rules": [{"id": "1"}]})", true},
        {"patch with a text port", R"({"patchClashConfig": {"mixed-port": "7890"}})", true},
        {"current profile id as number", R"({"currentProfileId": 5})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The strict cases end here because a read that throws leaves no configuration to look at.
        if (c.fails) {
            EXPECT_THROW((void)Config::fromJson(Json::parse(c.json)), models::JsonReadError);
            continue;
        }
        const Config config = Config::fromJson(Json::parse(c.json));
        // The forgiving cases all set overrideDns to true, which shows that the rest of the
        // document was still read.
        EXPECT_TRUE(config.overrideDns());
        // The section falls back as a whole. In the case with the text bool, the valid locale ru
        // is dropped together with the bad autoLaunch.
        EXPECT_EQ(config.appSetting(), models::AppSettingProps());
        EXPECT_EQ(config.themeProps(), models::defaultThemeProps());
    }
}

TEST(ConfigReading, SettingsSectionsReadWhatIsStoredAndDefaultTheRest)
{
    const Config config = Config::fromJson(Json::parse(R"({
        "appSetting": {"closeConnections": false, "dashboardWidgets": ["networkSpeed", "memoryInfo"]},
        "themeProps": {"pureBlack": true, "textScale": {"scale": 2}},
        "windowProps": {"width": 800, "height": 0},
        "vpnProps": {"enable": false}})"));
    EXPECT_FALSE(config.appSetting().closeConnections());
    // Switching closeConnections back to true leaves the widgets as the one difference from the
    // defaults, so a single comparison covers the other fields.
    EXPECT_EQ(config.appSetting().copyWith({.closeConnections = true}),
              models::AppSettingProps().copyWith({.dashboardWidgets = models::ImmutableList<DashboardWidget>{
                                                      DashboardWidget::networkSpeed, DashboardWidget::memoryInfo}}));
    const models::ThemeProps &theme = config.themeProps();
    EXPECT_FALSE(theme.primaryColor()); // a stored theme without a colour follows the system
    EXPECT_TRUE(theme.pureBlack());
    EXPECT_EQ(theme.primaryColors().size(), 7u);
    EXPECT_EQ(theme.themeMode(), ThemeMode::dark);
    EXPECT_EQ(theme.schemeVariant(), DynamicSchemeVariant::content);
    // The integer 2 is accepted for a fractional field, and the missing enable reads as false.
    EXPECT_EQ(theme.textScale(), models::TextScale({.enable = false, .scale = 2.0}));
    // Width and height are used as a pair: the height of 0 makes the size fall back to 680 by 580,
    // and the stored width of 800 is not kept. With both figures above zero, as in the next line,
    // the stored size is used.
    EXPECT_EQ(config.windowProps().size(), QSizeF(680, 580));
    EXPECT_EQ(models::WindowProps({.width = 800, .height = 600}).size(), QSizeF(800, 600));
    // A window section of null is accepted and read as the defaults.
    EXPECT_EQ(Config::fromJson(Json::parse(R"({"windowProps": null})")).windowProps().size(), QSizeF(680, 580));
    EXPECT_EQ(config.vpnProps().accessControl(), models::AccessControl());
    EXPECT_TRUE(config.vpnProps().accessControl().isFilterSystemApp());
}

TEST(ConfigReading, DashboardWidgetsFallBackWholeOnAnUnknownCard)
{
    // The argument is pasted into the document as raw JSON, so a case can pass a list with a
    // number in it as well as one with unknown names.
    const auto read = [](const char *widgets) {
        return models::AppSettingProps::safeFromJson(
                   Json::parse(std::string(R"({"dashboardWidgets": )") + widgets + "}"))
            .dashboardWidgets();
    };
    // An empty list is a valid choice and stays empty. It is not mistaken for a missing value,
    // which would bring the seven default cards.
    EXPECT_TRUE(read("[]").empty());
    EXPECT_EQ(read(R"(["networkSpeed", "memoryInfo"])"),
              (models::ImmutableList<DashboardWidget>{DashboardWidget::networkSpeed, DashboardWidget::memoryInfo}));
    // One unknown name discards the known networkSpeed next to it, and an entry that is no text
    // does the same.
    EXPECT_EQ(read(R"(["networkSpeed", "clock"])"), models::AppSettingProps().dashboardWidgets());
    EXPECT_EQ(read(R"(["networkSpeed", 3])"), models::AppSettingProps().dashboardWidgets());
    EXPECT_EQ(models::AppSettingProps().dashboardWidgets().size(), 7u);
    // A value that is no list spoils the whole section, which the lenient reader turns into the default.
    EXPECT_EQ(
        models::AppSettingProps::safeFromJson(Json::parse(R"({"dashboardWidgets": "networkSpeed", "autoRun": true})")),
        models::AppSettingProps());
}

TEST(ConfigOlderForms, AccessControlScriptsAndPasswordMoveIntoTheCurrentForm)
{
    const Config config = Config::compatibleFromJson(fixture("config_legacy_access_control.json"));
    const models::AccessControl &access = config.vpnProps().accessControl();
    EXPECT_TRUE(access.enable());
    // The mode and the accept list come from the older top-level accessControl, which is moved
    // into the VPN settings.
    EXPECT_EQ(access.mode(), AccessControlMode::acceptSelected);
    EXPECT_EQ(access.acceptList(), models::ImmutableList<QString>{u"com.example.browser"_s});
    EXPECT_TRUE(access.rejectList().empty()); // replaced whole, not merged
    EXPECT_FALSE(config.vpnProps().enable());
    // The size is asserted before the first script is read, and the account before it is
    // dereferenced below; going on after a failure would touch elements that do not exist.
    ASSERT_EQ(config.scripts().size(), 1u);
    EXPECT_EQ(config.scripts()[0].label(), u"Tidy"_s);
    ASSERT_TRUE(config.dav());
    // A password still present in the older document is taken over on reading, so it is not lost
    // before it reaches the credential store.
    EXPECT_EQ(config.dav()->password(), u"legacy-secret"_s);
    EXPECT_EQ(config.currentProfile()->label(), u"Work"_s);
    EXPECT_EQ(config.themeProps().primaryColor(), qint64(0xFF665390));
    EXPECT_EQ(config.patchClashConfig().mixedPort(), 7891);
    EXPECT_EQ(config.patchClashConfig().tun(), models::Tun());

    // The written form carries no legacy key and no password; reading it back
    // gives the same configuration except the password, which lives in the
    // credential store from then on.
    expectGolden(config, "config_legacy_access_control.golden.json");
    const Json written = config.toJson();
    EXPECT_FALSE(written.contains("accessControl"));
    EXPECT_FALSE(written["dav"].contains("password"));
    // No password reader is installed in this test, so the account read back has an empty
    // password. The expected value is adjusted in that one field and must match in the others.
    EXPECT_EQ(Config::compatibleFromJson(written),
              config.copyWith({.dav = config.dav()->copyWith({.password = QString()})}));
}

TEST(ConfigOlderForms, AccessControlIsDroppedWithoutVpnSettingsAndPresentScriptsWin)
{
    const Config config = Config::compatibleFromJson(fixture("config_legacy_without_vpn.json"));
    // With no VPN settings to move into, the older access control has no effect and the defaults
    // remain.
    EXPECT_EQ(config.vpnProps(), models::VpnProps());
    EXPECT_TRUE(config.scripts().empty());
    // The golden file of the first start is used here, so the result must be written exactly like
    // a fresh configuration.
    expectGolden(config, "config_first_start.golden.json");

    // An empty vpnProps object is enough to receive the access control. The mode is moved, but
    // without isAccessControl the list stays switched off.
    Json switchedOff = Json::parse(R"({"accessControl": {"mode": "acceptSelected"}, "vpnProps": {}})");
    EXPECT_FALSE(Config::compatibleFromJson(switchedOff).vpnProps().accessControl().enable());
    EXPECT_EQ(Config::compatibleFromJson(switchedOff).vpnProps().accessControl().mode(),
              AccessControlMode::acceptSelected);
}

TEST(ConfigOlderForms, AWrongShapeStopsTheMovingAndTheDocumentIsReadAsItIs)
{
    const Config config = Config::compatibleFromJson(fixture("config_legacy_bad_access_control.json"));
    EXPECT_TRUE(config.scripts().empty());
    EXPECT_TRUE(config.vpnProps().dnsHijacking());
    // The access control was not moved, so the VPN settings keep the default one.
    EXPECT_EQ(config.vpnProps().accessControl(), models::AccessControl());

    // A wrong shape after the access control was moved keeps what was moved.
    const Config partly = Config::compatibleFromJson(Json::parse(
        R"({"accessControl": {"acceptList": ["a"]}, "isAccessControl": true, "vpnProps": {}, "scriptProps": 3})"));
    EXPECT_TRUE(partly.vpnProps().accessControl().enable());
    EXPECT_TRUE(partly.scripts().empty());
}

TEST(ConfigOlderForms, TheGoldenFormReadsBackToItself)
{
    // The golden text must be a fixed point: reading the current form through the older-form
    // reader and writing it again may not change a byte, including key order and indentation.
    const QByteArray golden = readFile(fixturePath("config_legacy_access_control.golden.json"));
    const Config config = Config::compatibleFromJson(Json::parse(golden.toStdString()));
    EXPECT_EQ(QByteArray::fromStdString(config.toJson().dump(2) + "\n"), golden);
}

TEST(ConfigMigrations, Ipv6IsSwitchedOnInThreePlacesAndNothingElseChanges)
{
    // All three IPv6 switches start as off. The port 1 and the listen address are markers: they
    // would return to their defaults if the migration rebuilt a record instead of copying it.
    const Config before = Config::firstStart().copyWith({
        .vpnProps = models::VpnProps({.ipv6 = false, .dnsHijacking = true}),
        .patchClashConfig = models::ClashConfig(
            {.mixedPort = 1, .ipv6 = false, .dns = models::Dns({.listen = u"0.0.0.0:53"_s, .ipv6 = false})}),
    });
    const Config after = models::applyIpv6EnabledMigration(before);
    EXPECT_TRUE(after.patchClashConfig().ipv6());
    EXPECT_TRUE(after.patchClashConfig().dns().ipv6());
    EXPECT_TRUE(after.vpnProps().ipv6());
    EXPECT_EQ(after.patchClashConfig().dns().listen(), u"0.0.0.0:53"_s);
    EXPECT_TRUE(after.vpnProps().dnsHijacking());
    EXPECT_EQ(after.patchClashConfig().mixedPort(), 1);
    // A second run changes nothing, so the migration may be applied to a configuration that
    // already has it.
    EXPECT_EQ(models::applyIpv6EnabledMigration(after), after);

    const Config withAgent = Config::firstStart().copyWithPatchClashConfig({.globalUa = u"old"_s});
    // With an agent set, clearing it gives exactly the first start configuration. With none set,
    // the result is empty, which tells the caller that there is nothing to change.
    EXPECT_EQ(models::clearGlobalUaMigration(withAgent), Config::firstStart());
    EXPECT_FALSE(models::clearGlobalUaMigration(Config::firstStart()));
    // The older proxy settings arrive as a separate document with hyphenated keys and are placed
    // into an existing configuration.
    EXPECT_EQ(models::applyLegacyClashConfig(Config::firstStart(), Json::parse(R"({"mixed-port": 7000})"))
                  .patchClashConfig()
                  .mixedPort(),
              7000);
}

TEST(DavAccount, PasswordComesFromTheCredentialStoreAndNeverIntoTheDocument)
{
    {
        // The reader applies only while this object lives. The inner braces end its life before
        // the last check, which needs the state without a reader.
        const models::ScopedDavPasswordReader reader([] { return std::optional<QString>(u"stored"_s); });
        const models::DAV dav = models::DAV::fromJson(Json::parse(R"({"uri": "https://dav", "user": "me"})"));
        EXPECT_EQ(dav.password(), u"stored"_s);
        EXPECT_EQ(dav.fileName(), u"backup.zip"_s);
        // A password in the document wins over the one in the store: old is returned although the
        // reader would supply stored.
        EXPECT_EQ(models::DAV::fromJson(Json::parse(R"({"uri": "u", "user": "me", "password": "old"})")).password(),
                  u"old"_s);
        EXPECT_FALSE(dav.toJson().contains("password"));
        // The text form is checked as well because it may end up in log output.
        EXPECT_FALSE(dav.toString().contains(u"stored"_s));
    }
    // With neither a reader nor a password in the document, the password is empty and the read
    // still succeeds.
    EXPECT_EQ(models::DAV::fromJson(Json::parse(R"({"uri": "u", "user": "me"})")).password(), QString());
}

} // namespace

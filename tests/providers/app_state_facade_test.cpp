#include "providers/app_state_facade.h"

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QObject>

#include "app_state_test_support.h"
#include "common/theme/scheme_variant.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "providers/state_variant.h"

using namespace Qt::StringLiterals;
using namespace app_state_test;
using namespace providers;

namespace {

using FacadeTest = AppStateTest;

// Counts the emissions of one signal.
struct SignalCount
{
    template<typename Object, typename Signal>
    SignalCount(Object *object, Signal signal)
    {
        QObject::connect(object, signal, [this] { ++value; });
    }
    [[nodiscard]] int count() const { return value; }
    int value = 0;
};

// A receiver for a signal known only by its meta method.
class Receiver final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void hit() { ++hits; }

public:
    [[nodiscard]] QMetaMethod slot() const { return metaObject()->method(metaObject()->indexOfSlot("hit()")); }
    int hits = 0;
};

} // namespace

TEST_F(FacadeTest, aPropertyFollowsItsSliceAfterTheMirrorIsWritten)
{
    AppStateFacade facade(*container);
    bool mirrorSeen = false;
    QObject::connect(&facade, &AppStateFacade::loadingChanged,
                     [&] { mirrorSeen = state.appState().loading() && facade.loading(); });
    notifier(viewSizeProvider)->setValue(QSizeF(1000, 400));
    SignalCount mobile(&facade, &AppStateFacade::isMobileViewChanged);

    notifier(loadingProvider)->start();
    EXPECT_TRUE(mirrorSeen);
    notifier(viewSizeProvider)->setValue(QSizeF(500, 400));
    EXPECT_TRUE(facade.isMobileView());
    notifier(viewSizeProvider)->setValue(QSizeF(550, 400));
    EXPECT_EQ(mobile.count(), 1);
    EXPECT_EQ(facade.viewMode(), u"mobile"_s);
}

TEST_F(FacadeTest, settingsChangeOnlyThroughTheirUpdateOperations)
{
    AppStateFacade facade(*container);
    SignalCount patch(&facade, &AppStateFacade::patchClashConfigChanged);

    EXPECT_TRUE(
        facade.updatePatchClashConfig({{u"mode"_s, u"global"_s}, {u"tun"_s, QVariantMap{{u"enable"_s, true}}}}));
    EXPECT_EQ(state.config().patchClashConfig().mode(), Mode::global);
    EXPECT_TRUE(state.config().patchClashConfig().tun().enable());
    // The rest of the nested record is kept.
    EXPECT_EQ(state.config().patchClashConfig().tun().device(), u"Qel"_s);
    EXPECT_EQ(facade.patchClashConfig().value(u"mode"_s).toString(), u"global"_s);
    EXPECT_EQ(patch.count(), 1);

    // A value that does not read as the record is refused whole.
    EXPECT_FALSE(facade.updatePatchClashConfig({{u"mode"_s, u"sideways"_s}, {u"mixed-port"_s, 1}}));
    EXPECT_EQ(state.config().patchClashConfig().mode(), Mode::global);
    EXPECT_EQ(state.config().patchClashConfig().mixedPort(), 7890);
    EXPECT_EQ(patch.count(), 1);
    // So is a bad value in a section that a stored patch would read as its
    // default: the section keeps what it holds.
    EXPECT_FALSE(facade.updatePatchClashConfig({{u"tun"_s, QVariantMap{{u"stack"_s, u"lwip"_s}}}}));
    EXPECT_FALSE(facade.updatePatchClashConfig({{u"dns"_s, QVariantMap{{u"enhanced-mode"_s, u"fakeIp"_s}}}}));
    EXPECT_FALSE(facade.updatePatchClashConfig({{u"geox-url"_s, QVariantMap{{u"mmdb"_s, 5}}}}));
    EXPECT_TRUE(state.config().patchClashConfig().tun().enable());
    EXPECT_EQ(state.config().patchClashConfig().dns(), models::Dns());
    EXPECT_EQ(patch.count(), 1);
    const auto widgets = state.config().appSetting().dashboardWidgets();
    EXPECT_FALSE(facade.updateAppSetting({{u"dashboardWidgets"_s, QStringList{u"networkSpeed"_s, u"clock"_s}}}));
    EXPECT_EQ(state.config().appSetting().dashboardWidgets(), widgets);
    EXPECT_TRUE(facade.updateAppSetting({{u"dashboardWidgets"_s, QStringList{u"networkSpeed"_s}}}));
    EXPECT_EQ(state.config().appSetting().dashboardWidgets().size(), 1u);

    // An update that changes nothing tells nobody.
    EXPECT_TRUE(facade.updatePatchClashConfig({{u"mode"_s, u"global"_s}}));
    EXPECT_EQ(patch.count(), 1);

    // Properties cannot be written.
    EXPECT_FALSE(facade.setProperty("overrideDns", true));
    EXPECT_FALSE(state.config().overrideDns());
    facade.setOverrideDns(true);
    EXPECT_TRUE(facade.overrideDns());
}

TEST_F(FacadeTest, profilesScriptsAndTheBackupAccount)
{
    AppStateFacade facade(*container);
    EXPECT_TRUE(facade.setProfile({{u"id"_s, u"p1"_s}, {u"label"_s, u"Home"_s}, {u"autoUpdateDuration"_s, 0}}));
    EXPECT_FALSE(facade.setProfile({{u"label"_s, u"no id"_s}}));
    facade.setCurrentProfileId(u"p1"_s);
    EXPECT_EQ(facade.currentProfile().toMap().value(u"label"_s).toString(), u"Home"_s);
    facade.setCurrentProfileId(QString());
    EXPECT_FALSE(state.config().currentProfileId().has_value());
    EXPECT_FALSE(facade.currentProfile().isValid());

    EXPECT_TRUE(facade.setScript({{u"id"_s, u"s1"_s}, {u"label"_s, u"one"_s}, {u"content"_s, u"x"_s}}));
    EXPECT_TRUE(facade.isScriptLabelUsed(u"one"_s));
    facade.deleteScript(u"s1"_s);
    EXPECT_TRUE(facade.scripts().isEmpty());

    notifier(appDAVSettingProvider)
        ->setValue(models::DAV::fromJson({{"uri", "https://dav.example"}, {"user", "u"}, {"password", "secret"}}));
    const QVariantMap dav = facade.appDAVSetting().toMap();
    EXPECT_EQ(dav.value(u"user"_s).toString(), u"u"_s);
    EXPECT_FALSE(dav.contains(u"password"_s));
}

TEST_F(FacadeTest, aFamilyMemberObjectFollowsItsStateAndReleasesItWhenGone)
{
    AppStateFacade facade(*container);
    notifier(groupsProvider)
        ->setValue(models::ImmutableList<models::Group>{
            models::Group(GroupType::Selector, u"G"_s,
                          {.all = models::ImmutableList<models::Proxy>{models::Proxy(u"HK"_s, u"ss"_s)}})});
    std::unique_ptr<StateVariant> delay(facade.delay(u"HK"_s));
    ASSERT_TRUE(delay);
    EXPECT_FALSE(delay->value().isValid());
    SignalCount changed(delay.get(), &StateVariant::valueChanged);

    notifier(delayDataSourceProvider)
        ->setDelay(models::Delay(u"HK"_s, read(getRealTestUrlProvider(std::nullopt)), {.value = 120}));
    EXPECT_EQ(delay->value().toLongLong(), 120);
    EXPECT_EQ(changed.count(), 1);

    EXPECT_TRUE(facade.setQuery(u"proxies"_s, u"hk"_s));
    EXPECT_FALSE(facade.setQuery(u"nowhere"_s, u"hk"_s));
    std::unique_ptr<StateVariant> query(facade.query(u"proxies"_s));
    EXPECT_EQ(query->value().toString(), u"hk"_s);
    EXPECT_EQ(facade.query(u"nowhere"_s), nullptr);

    delay.reset();
    settle();
    EXPECT_FALSE(container->exists(getDelayProvider({u"HK"_s, std::nullopt})));
}

TEST_F(FacadeTest, theNavigationAndTheColourSchemeForTheViews)
{
    AppStateFacade facade(*container);
    notifier(viewSizeProvider)->setValue(QSizeF(1000, 700));
    const QVariantMap navigation = facade.navigation();
    EXPECT_EQ(navigation.value(u"viewMode"_s).toString(), u"desktop"_s);
    const QVariantList items = navigation.value(u"items"_s).toList();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].toMap().value(u"label"_s).toString(), u"dashboard"_s);

    std::unique_ptr<StateVariant> scheme(facade.colorScheme(u"dark"_s, u"#336699"_s));
    const QVariantMap roles = scheme->value().toMap();
    EXPECT_EQ(roles.value(u"brightness"_s).toString(), u"dark"_s);
    const auto variant = theme::schemeVariantFromName(enumNameView(state.config().themeProps().schemeVariant()));
    ASSERT_TRUE(variant.has_value());
    const theme::ColorScheme expected = theme::colorSchemeFromSeed(0xFF336699u, theme::Brightness::dark, *variant);
    EXPECT_EQ(roles.value(u"primary"_s).toString(),
              QString(u'#' + QString::number(expected.primary, 16).toUpper().rightJustified(8, u'0')));
}

TEST_F(FacadeTest, mapsOfThePatchAreReplacedWholeInTheirOrder)
{
    AppStateFacade facade(*container);
    ASSERT_TRUE(
        facade.setPatchHosts({QVariantList{u"b.test"_s, u"10.0.0.2"_s}, QVariantList{u"a.test"_s, u"10.0.0.1"_s},
                              QVariantList{u"c.test"_s, u"10.0.0.3"_s}}));
    // A merge patch could neither drop "c.test" nor put "a.test" first.
    ASSERT_TRUE(
        facade.setPatchHosts({QVariantList{u"a.test"_s, u"10.0.0.1"_s}, QVariantList{u"b.test"_s, u"10.0.0.9"_s}}));
    const auto &hosts = state.config().patchClashConfig().hosts().entries();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts.at(0), std::make_pair(u"a.test"_s, u"10.0.0.1"_s));
    EXPECT_EQ(hosts.at(1), std::make_pair(u"b.test"_s, u"10.0.0.9"_s));
    EXPECT_EQ(facade.patchHosts(),
              (QVariantList{QVariantList{u"a.test"_s, u"10.0.0.1"_s}, QVariantList{u"b.test"_s, u"10.0.0.9"_s}}));

    const models::Dns dnsBefore = state.config().patchClashConfig().dns();
    ASSERT_TRUE(facade.setPatchNameserverPolicy({QVariant(QVariantList{u"+.z.test"_s, u"1.1.1.1, 8.8.8.8"_s})}));
    const models::Dns &dns = state.config().patchClashConfig().dns();
    ASSERT_EQ(dns.nameserverPolicy().size(), 1u);
    EXPECT_EQ(dns.nameserverPolicy().entries().at(0).first, u"+.z.test"_s);
    // The rest of the DNS section stays.
    EXPECT_EQ(dns.copyWith({.nameserverPolicy = dnsBefore.nameserverPolicy()}), dnsBefore);

    // An entry that is not a pair of texts is refused and nothing changes.
    EXPECT_FALSE(facade.setPatchHosts({QVariant(QVariantList{u"only-key"_s})}));
    EXPECT_FALSE(facade.setPatchNameserverPolicy({QVariant(QVariantList{u"k"_s, 5})}));
    EXPECT_EQ(state.config().patchClashConfig().hosts().size(), 2u);
    EXPECT_EQ(state.config().patchClashConfig().dns().nameserverPolicy().size(), 1u);
}

TEST_F(FacadeTest, theDnsResetRestoresTheDefaultSectionAndKeepsEverythingElse)
{
    AppStateFacade facade(*container);
    facade.setOverrideDns(true);
    ASSERT_TRUE(facade.updatePatchClashConfig(
        {{u"mixed-port"_s, 7000},
         {u"dns"_s,
          QVariantMap{{u"listen"_s, u"127.0.0.1:53"_s}, {u"fallback-filter"_s, QVariantMap{{u"geoip"_s, false}}}}}}));
    ASSERT_TRUE(facade.setPatchNameserverPolicy({QVariant(QVariantList{u"added.test"_s, u"9.9.9.9"_s})}));
    ASSERT_TRUE(facade.setPatchHosts({QVariant(QVariantList{u"h.test"_s, u"10.0.0.1"_s})}));

    facade.resetPatchDns();
    const models::ClashConfig &patch = state.config().patchClashConfig();
    EXPECT_EQ(patch.dns(), models::Dns());
    EXPECT_EQ(patch.dns().nameserverPolicy().find(u"added.test"_s), nullptr);
    EXPECT_EQ(patch.mixedPort(), 7000);
    EXPECT_EQ(patch.hosts().size(), 1u);
    EXPECT_TRUE(state.config().overrideDns());
}

TEST_F(FacadeTest, aPropertyKeepsItsStateAliveOnlyWhileSomethingIsConnectedToIt)
{
    AppStateFacade facade(*container);
    settle();
    ASSERT_EQ(container->nodeNames(), QStringList());
    const QMetaObject &meta = AppStateFacade::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        SCOPED_TRACE(property.name());
        // A read with nothing connected gives the value and keeps nothing.
        const QVariant unwatched = property.read(&facade);
        settle();
        EXPECT_EQ(container->nodeNames(), QStringList());

        auto receiver = std::make_unique<Receiver>();
        ASSERT_TRUE(QObject::connect(&facade, property.notifySignal(), receiver.get(), receiver->slot()));
        EXPECT_FALSE(container->nodeNames().isEmpty());
        EXPECT_EQ(property.read(&facade), unwatched);

        // The last receiver going away lets the state go.
        receiver.reset();
        settle();
        EXPECT_EQ(container->nodeNames(), QStringList());
        EXPECT_EQ(property.read(&facade), unwatched);
    }
}

TEST_F(FacadeTest, theFirstConnectionHearsChangesAndTheLastDisconnectionReleasesTheState)
{
    struct Case
    {
        const char *property;
        void (AppStateFacade::*changed)();
        std::function<bool()> alive;
        std::function<void(AppStateFacade &)> change;
        QVariant expected;
    };
    const models::AppState initialAppState = state.appState();
    const models::Config initialConfig = state.config();
    const QVariantList hosts{QVariant(QVariantList{u"a.test"_s, u"10.0.0.1"_s})};
    const std::vector<Case> cases{
        {"loading", &AppStateFacade::loadingChanged, [this] { return container->exists(loadingProvider); },
         [this](AppStateFacade &) { notifier(loadingProvider)->setValue(true); }, true},
        {"localIp", &AppStateFacade::localIpChanged, [this] { return container->exists(localIpProvider); },
         [this](AppStateFacade &) { notifier(localIpProvider)->setValue(u"10.1.1.1"_s); }, u"10.1.1.1"_s},
        {"coreStatus", &AppStateFacade::coreStatusChanged, [this] { return container->exists(coreStatusProvider); },
         [this](AppStateFacade &) { notifier(coreStatusProvider)->setValue(CoreStatus::connected); }, u"connected"_s},
        {"overrideDns", &AppStateFacade::overrideDnsChanged, [this] { return container->exists(overrideDnsProvider); },
         [](AppStateFacade &facade) { facade.setOverrideDns(true); }, true},
        // Two properties on one signal, read from one state.
        {"patchHosts", &AppStateFacade::patchClashConfigChanged,
         [this] { return container->exists(patchClashConfigProvider); },
         [&hosts](AppStateFacade &facade) { EXPECT_TRUE(facade.setPatchHosts(hosts)); }, hosts},
        // Derived states, with the slices they read.
        {"isStart", &AppStateFacade::isStartChanged,
         [this] { return container->exists(isStartProvider) || container->exists(runTimeProvider); },
         [this](AppStateFacade &) { notifier(runTimeProvider)->setValue(1000); }, true},
        {"isMobileView", &AppStateFacade::isMobileViewChanged,
         [this] { return container->exists(isMobileViewProvider) || container->exists(viewSizeProvider); },
         [this](AppStateFacade &) { notifier(viewSizeProvider)->setValue(QSizeF(1000, 700)); }, false},
        {"contentWidth", &AppStateFacade::contentWidthChanged,
         [this] { return container->exists(contentWidthProvider) || container->exists(sideWidthProvider); },
         [](AppStateFacade &facade) { facade.setSideWidth(200); }, -200.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        // Each case starts from the state the test began with.
        state.setAppState(initialAppState);
        state.setConfig(initialConfig);
        AppStateFacade facade(*container);
        settle();
        EXPECT_FALSE(c.alive());

        auto first = std::make_unique<QObject>();
        int heard = 0;
        QObject::connect(&facade, c.changed, first.get(), [&heard] { ++heard; });
        EXPECT_TRUE(c.alive());
        c.change(facade);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(facade.property(c.property), c.expected);

        // A receiver destroyed while another stays keeps the state.
        const QMetaObject::Connection second = QObject::connect(&facade, c.changed, [] {});
        first.reset();
        settle();
        EXPECT_TRUE(c.alive());
        QObject::disconnect(second);
        settle();
        EXPECT_FALSE(c.alive());
        // Read again, the value is the state's.
        EXPECT_EQ(facade.property(c.property), c.expected);
        settle();
        EXPECT_FALSE(c.alive());
    }
}

#include "app_state_facade_test.moc"

/*
 * Checks the facade from the side of its views: each test builds an AppStateFacade over the
 * fixture's container, changes slices through notifiers or the facade's own setters, and compares
 * properties, signals and the mirrors held in `state`. States exist only while something listens,
 * and the container drops them when the event loop runs, so settle() has to come before a check
 * that a state is gone. The last two tests walk through that life cycle, first for each property
 * the facade declares and then, with real changes, for chosen ones.
 */
#include "providers/app_state_facade.h"

#include <functional>
#include <memory>
#include <optional>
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
    // The connection has no context object and its lambda captures `this`, so the counter must
    // stay at its address and live until the last emission of the object.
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
    // It has to be declared as a slot: the meta object lists it only then, and slot() finds it by
    // its signature.
    void hit() { ++hits; }

public:
    // The text must match the normalized signature. For an unknown one indexOfSlot() gives -1 and
    // the method is invalid, so the connect() that uses it fails.
    [[nodiscard]] QMetaMethod slot() const { return metaObject()->method(metaObject()->indexOfSlot("hit()")); }
    int hits = 0;
};

} // namespace

TEST_F(FacadeTest, aPropertyFollowsItsSliceAfterTheMirrorIsWritten)
{
    AppStateFacade facade(*container);
    bool mirrorSeen = false;
    // Evaluated inside the signal: both the mirror and the property must already hold the new
    // value when a view is told, since a view reads them at that moment.
    QObject::connect(&facade, &AppStateFacade::loadingChanged,
                     [&] { mirrorSeen = state.appState().loading() && facade.loading(); });
    // Widens the view before the counter is attached, so that the write to 1000 isn't counted and
    // the next crossing is from wide to mobile.
    notifier(viewSizeProvider)->setValue(QSizeF(1000, 400));
    SignalCount mobile(&facade, &AppStateFacade::isMobileViewChanged);

    notifier(loadingProvider)->start();
    EXPECT_TRUE(mirrorSeen);
    notifier(viewSizeProvider)->setValue(QSizeF(500, 400));
    EXPECT_TRUE(facade.isMobileView());
    // 500 and 550 are both mobile widths. The first flips the property and emits, the second
    // computes the same `true` and stays silent, hence a count of 1.
    notifier(viewSizeProvider)->setValue(QSizeF(550, 400));
    EXPECT_EQ(mobile.count(), 1);
    EXPECT_EQ(facade.viewMode(), u"mobile"_s);
}

TEST_F(FacadeTest, propertiesCannotBeWritten)
{
    AppStateFacade facade(*container);
    // QObject::setProperty() also returns false for an undeclared name, which it stores as a
    // dynamic property, so the name here must be that of the declared property. The mirror check
    // that follows shows that nothing was written.
    EXPECT_FALSE(facade.setProperty("overrideDns", true));
    EXPECT_FALSE(state.config().overrideDns());
    // The setter is the way in for views, and its result can be read back through the property at
    // once.
    facade.setOverrideDns(true);
    EXPECT_TRUE(facade.overrideDns());
}

TEST_F(FacadeTest, profilesScriptsAndTheBackupAccount)
{
    AppStateFacade facade(*container);
    EXPECT_TRUE(facade.setProfile({{u"id"_s, u"p1"_s}, {u"label"_s, u"Home"_s}, {u"autoUpdateDuration"_s, 0}}));
    // A map without an id is refused and the return value says so.
    EXPECT_FALSE(facade.setProfile({{u"label"_s, u"no id"_s}}));
    facade.setCurrentProfileId(u"p1"_s);
    EXPECT_EQ(facade.currentProfile().toMap().value(u"label"_s).toString(), u"Home"_s);
    // An empty string stands for "no profile": the setter turns it into an unset optional, and
    // currentProfile() then gives an invalid QVariant, not an empty map.
    facade.setCurrentProfileId(QString());
    EXPECT_FALSE(state.config().currentProfileId().has_value());
    EXPECT_FALSE(facade.currentProfile().isValid());

    EXPECT_TRUE(facade.setScript({{u"id"_s, u"s1"_s}, {u"label"_s, u"one"_s}, {u"content"_s, u"x"_s}}));
    // The label is looked up among the stored scripts, so this must come before the script is
    // deleted.
    EXPECT_TRUE(facade.isScriptLabelUsed(u"one"_s));
    facade.deleteScript(u"s1"_s);
    EXPECT_TRUE(facade.scripts().isEmpty());

    notifier(appDAVSettingProvider)
        ->setValue(models::DAV::fromJson({{"uri", "https://dav.example"}, {"user", "u"}, {"password", "secret"}}));
    const QVariantMap dav = facade.appDAVSetting().toMap();
    EXPECT_EQ(dav.value(u"user"_s).toString(), u"u"_s);
    // The map given to views leaves the password out, although the slice itself was set with one.
    EXPECT_FALSE(dav.contains(u"password"_s));
}

TEST_F(FacadeTest, aFamilyMemberObjectFollowsItsStateAndReleasesItWhenGone)
{
    AppStateFacade facade(*container);
    notifier(groupsProvider)
        ->setValue(models::ImmutableList<models::Group>{
            models::Group(GroupType::Selector, u"G"_s,
                          {.all = models::ImmutableList<models::Proxy>{models::Proxy(u"HK"_s, u"ss"_s)}})});
    // The caller owns the object it gets, and the object keeps the family member alive. Until a
    // delay is stored its value is an invalid QVariant.
    std::unique_ptr<StateVariant> delay(facade.delay(u"HK"_s));
    ASSERT_TRUE(delay);
    EXPECT_FALSE(delay->value().isValid());
    SignalCount changed(delay.get(), &StateVariant::valueChanged);

    // Delays are stored by proxy name and test URL. The URL is the one a missing argument resolves
    // to, because facade.delay() was asked for the name alone; under another URL the object would
    // not change.
    notifier(delayDataSourceProvider)
        ->setDelay(models::Delay(u"HK"_s, read(getRealTestUrlProvider(std::nullopt)), {.value = 120}));
    EXPECT_EQ(delay->value().toLongLong(), 120);
    EXPECT_EQ(changed.count(), 1);

    EXPECT_TRUE(facade.setQuery(u"proxies"_s, u"hk"_s));
    // An unknown query name is refused by the setter, and query() answers it with a null pointer.
    EXPECT_FALSE(facade.setQuery(u"nowhere"_s, u"hk"_s));
    std::unique_ptr<StateVariant> query(facade.query(u"proxies"_s));
    EXPECT_EQ(query->value().toString(), u"hk"_s);
    EXPECT_EQ(facade.query(u"nowhere"_s), nullptr);

    // Destroying the object ends its hold on the state, but the state goes only once the event
    // loop has run, so settle() must follow.
    delay.reset();
    settle();
    EXPECT_FALSE(container->exists(getDelayProvider({u"HK"_s, std::nullopt})));
}

TEST_F(FacadeTest, theNavigationAndTheColourSchemeForTheViews)
{
    AppStateFacade facade(*container);
    notifier(viewSizeProvider)->setValue(QSizeF(1000, 700));
    const models::NavigationState navigation = read(navigationStateProvider);
    EXPECT_EQ(navigation.viewMode(), ViewMode::desktop);
    const auto &items = navigation.navigationItems();
    // With no groups and nobody signed in, the entries are dashboard, purchase, userInfo and
    // tools.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].label(), PageLabel::dashboard);

    // The seed is given as text without an alpha part and is taken as opaque: #336699 becomes
    // 0xFF336699.
    std::unique_ptr<StateVariant> scheme(facade.colorScheme(u"dark"_s, u"#336699"_s));
    const QVariantMap roles = scheme->value().toMap();
    EXPECT_EQ(roles.value(u"brightness"_s).toString(), u"dark"_s);
    // The settings and the theme code have separate enums for the variant, matched by name. A name
    // without a counterpart gives an empty optional, which must not be dereferenced below.
    const auto variant = theme::schemeVariantFromName(enumNameView(state.config().themeProps().schemeVariant()));
    ASSERT_TRUE(variant.has_value());
    const theme::ColorScheme expected = theme::colorSchemeFromSeed(0xFF336699u, theme::Brightness::dark, *variant);
    // Roles are written as '#' and eight upper-case hex digits, alpha first, so 0xFF336699 would
    // read #FF336699. The padding restores leading zeros that QString::number() drops.
    EXPECT_EQ(roles.value(u"primary"_s).toString(),
              QString(u'#' + QString::number(expected.primary, 16).toUpper().rightJustified(8, u'0')));
}

TEST_F(FacadeTest, theDnsResetRestoresTheDefaultSectionAndKeepsEverythingElse)
{
    AppStateFacade facade(*container);
    facade.setOverrideDns(true);
    // Changes the DNS section at three depths, namely a plain field, a map entry and a field of
    // the nested filter, plus two fields outside it that the reset has to leave alone.
    notifier(patchClashConfigProvider)->updateState([](const models::ClashConfig &config) {
        const models::Dns &dns = config.dns();
        return std::optional<models::ClashConfig>(config.copyWith(
            {.mixedPort = 7000,
             .dns = dns.copyWith(
                 {.listen = u"127.0.0.1:53"_s,
                  .nameserverPolicy = models::ImmutableMap<QString, QString>{{u"added.test"_s, u"9.9.9.9"_s}},
                  .fallbackFilter = dns.fallbackFilter().copyWith({.geoip = false})}),
             .hosts = models::ImmutableMap<QString, QString>{{u"h.test"_s, u"10.0.0.1"_s}}}));
    });
    // Makes sure the edits arrived; otherwise the comparison with the default section after the
    // reset would prove nothing.
    ASSERT_NE(state.config().patchClashConfig().dns(), models::Dns());

    facade.resetPatchDns();
    const models::ClashConfig &patch = state.config().patchClashConfig();
    EXPECT_EQ(patch.dns(), models::Dns());
    // A reset that merged the defaults into the current section would leave this added key behind,
    // so the whole map has to be replaced.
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
    // Starting at propertyOffset() skips what QObject declares, such as objectName. A property
    // added to the facade is covered without touching this test.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        SCOPED_TRACE(property.name());
        // A read with nothing connected gives the value and keeps nothing.
        const QVariant unwatched = property.read(&facade);
        // The read may create a state for its own use; it gets its chance to disappear here.
        settle();
        EXPECT_EQ(container->nodeNames(), QStringList());

        auto receiver = std::make_unique<Receiver>();
        // Connecting by meta methods is needed because the signal is known only at run time. It
        // also fails for a property without a notify signal, so each one must have it.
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
        // For a derived state this is true if either it or its slice exists, so expecting false
        // demands that both are gone.
        std::function<bool()> alive;
        std::function<void(AppStateFacade &)> change;
        QVariant expected;
    };
    const models::AppState initialAppState = state.appState();
    const models::Config initialConfig = state.config();
    // Each expected value must differ from the one the property starts with, or no signal would
    // come. For contentWidth the view has no width yet, so a side width of 200 gives 0 - 200 =
    // -200.
    const std::vector<Case> cases{
        {"loading", &AppStateFacade::loadingChanged, [this] { return container->exists(loadingProvider); },
         [this](AppStateFacade &) { notifier(loadingProvider)->setValue(true); }, true},
        {"localIp", &AppStateFacade::localIpChanged, [this] { return container->exists(localIpProvider); },
         [this](AppStateFacade &) { notifier(localIpProvider)->setValue(u"10.1.1.1"_s); }, u"10.1.1.1"_s},
        {"coreStatus", &AppStateFacade::coreStatusChanged, [this] { return container->exists(coreStatusProvider); },
         [this](AppStateFacade &) { notifier(coreStatusProvider)->setValue(CoreStatus::connected); }, u"connected"_s},
        {"overrideDns", &AppStateFacade::overrideDnsChanged, [this] { return container->exists(overrideDnsProvider); },
         [](AppStateFacade &facade) { facade.setOverrideDns(true); }, true},
        {"currentProfileId", &AppStateFacade::currentProfileIdChanged,
         [this] { return container->exists(currentProfileIdProvider); },
         [](AppStateFacade &facade) { facade.setCurrentProfileId(u"p1"_s); }, u"p1"_s},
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
        // The mirrors are restored before the facade is made: a state created later takes its
        // first value from them, and none is left over from the case before.
        state.setConfig(initialConfig);
        AppStateFacade facade(*container);
        settle();
        EXPECT_FALSE(c.alive());

        // Used as the context object of the connection, so destroying it is what disconnects the
        // lambda.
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
        // This connection has no context object, so its handle is the way to end it before the
        // facade goes.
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

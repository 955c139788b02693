#include <chrono>
#include <optional>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <nlohmann/json.hpp>

#include "app_state_test_support.h"
#include "common/credential_store.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "providers/config_save.h"
#include "providers/settings_providers.h"
#include "service_stack.h"
#include "task_runner.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace app_state_test;
using namespace providers;

namespace {

models::Profile profile(const QString &id, std::optional<QString> label = std::nullopt)
{
    return models::Profile(id, std::chrono::microseconds(0), {.label = std::move(label)});
}

std::vector<std::optional<QString>> labels(const models::ImmutableList<models::Profile> &profiles)
{
    std::vector<std::optional<QString>> result;
    for (const models::Profile &item : profiles) {
        result.push_back(item.label());
    }
    return result;
}

std::vector<QString> ids(const models::ImmutableList<models::Profile> &profiles)
{
    std::vector<QString> result;
    for (const models::Profile &item : profiles) {
        result.push_back(item.id());
    }
    return result;
}

using SettingsTest = AppStateTest;

} // namespace

TEST_F(SettingsTest, setProfileKeepsLabelsUnique)
{
    struct Case
    {
        const char *name;
        std::vector<models::Profile> existing;
        models::Profile added;
        std::optional<QString> expectedLabel;
    };
    const std::vector<Case> cases = {
        {"a used label gets (1)", {profile(u"a"_s, u"Home"_s)}, profile(u"b"_s, u"Home"_s), u"Home(1)"_s},
        {"the next one gets (2)",
         {profile(u"a"_s, u"Home"_s), profile(u"b"_s, u"Home(1)"_s)},
         profile(u"c"_s, u"Home"_s),
         u"Home(2)"_s},
        {"a profile is never compared with itself",
         {profile(u"a"_s, u"Home"_s)},
         profile(u"a"_s, u"Home"_s),
         u"Home"_s},
        {"no label stays none", {profile(u"a"_s, u"Home"_s)}, profile(u"b"_s), std::nullopt},
        {"no label but the id is another's label", {profile(u"a"_s, u"x"_s)}, profile(u"x"_s), u"x(1)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notifier(profilesProvider)->setValue(models::ImmutableList<models::Profile>(c.existing));
        notifier(profilesProvider)->setProfile(c.added);
        const auto stored = models::ProfilesExt::getProfile(state.config().profiles(), c.added.id());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->label(), c.expectedLabel);
    }
}

TEST_F(SettingsTest, setProfileReplacesInPlaceAppendsNewAndClearsUpdating)
{
    state.setConfig(state.config().copyWith(
        {.profiles = models::ImmutableList<models::Profile>{profile(u"a"_s, u"A"_s), profile(u"b"_s, u"B"_s)}}));
    Heard<models::ImmutableList<models::Profile>> heard;
    auto subscription = listen(profilesProvider, heard.callback());

    notifier(profilesProvider)->setProfile(profile(u"a"_s, u"A2"_s).copyWith({.isUpdating = true}));
    EXPECT_EQ(ids(state.config().profiles()), (std::vector<QString>{u"a"_s, u"b"_s}));
    EXPECT_EQ(labels(state.config().profiles()), (std::vector<std::optional<QString>>{u"A2"_s, u"B"_s}));
    EXPECT_FALSE(state.config().profiles()[0].isUpdating());

    notifier(profilesProvider)->setProfile(profile(u"c"_s, u"C"_s));
    EXPECT_EQ(ids(state.config().profiles()), (std::vector<QString>{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(heard.count(), 2u);
}

TEST_F(SettingsTest, scriptOperations)
{
    const models::Script first(u"s1"_s, u"one"_s, u"a"_s);
    state.setConfig(state.config().copyWith({.scripts = models::ImmutableList<models::Script>{first}}));
    Heard<models::ImmutableList<models::Script>> heard;
    auto subscription = listen(scriptsProvider, heard.callback());
    auto scripts = notifier(scriptsProvider);

    scripts->setScript(models::Script(u"s1"_s, u"uno"_s, u"b"_s));
    scripts->setScript(models::Script(u"s2"_s, u"two"_s, u"c"_s));
    ASSERT_EQ(state.config().scripts().size(), 2u);
    EXPECT_EQ(state.config().scripts()[0].label(), u"uno"_s);
    EXPECT_TRUE(scripts->isExits(u"two"_s));
    EXPECT_FALSE(scripts->isExits(u"one"_s));

    // Deleting an id that is not there still stores a new list: the
    // watchers hear of it.
    scripts->del(u"missing"_s);
    EXPECT_EQ(heard.count(), 3u);
    scripts->del(u"s1"_s);
    ASSERT_EQ(state.config().scripts().size(), 1u);
    EXPECT_EQ(state.config().scripts()[0].id(), u"s2"_s);
}

TEST_F(SettingsTest, patchBuilderReturningNoneChangesNothing)
{
    Heard<models::ClashConfig> heard;
    auto subscription = listen(patchClashConfigProvider, heard.callback());
    notifier(patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &) -> std::optional<models::ClashConfig> { return std::nullopt; });
    EXPECT_EQ(heard.count(), 0u);
    notifier(patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            return patch.copyWith({.mode = Mode::global});
        });
    EXPECT_EQ(heard.count(), 1u);
    EXPECT_EQ(state.config().patchClashConfig().mode(), Mode::global);
}

TEST_F(SettingsTest, aWriteAfterDisposalReachesTheMirrorOnlyAndShowsAtTheNextWatch)
{
    auto held = notifier(overrideDnsProvider);
    {
        Heard<bool> heard;
        auto subscription = listen(overrideDnsProvider, heard.callback());
        held->setValue(true);
        EXPECT_EQ(heard.count(), 1u);
    }
    settle();
    ASSERT_FALSE(container->exists(overrideDnsProvider));
    EXPECT_FALSE(held->isAttached());

    held->setValue(false);
    EXPECT_FALSE(state.config().overrideDns());
    // Watching again starts from the mirror and changes nothing there.
    const models::Config before = state.config();
    EXPECT_FALSE(read(overrideDnsProvider));
    EXPECT_TRUE(unchanged(before, state.config()));
}

// The save of a burst: real preferences in a temporary directory.
class ConfigSaveTest : public AppStateTest
{
protected:
    // The configuration document as stored under "config".
    nlohmann::json storedConfig()
    {
        QFile file(directory.filePath(u"preferences.json"_s));
        if (!file.open(QIODevice::ReadOnly)) {
            return nullptr;
        }
        const auto document = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!document.is_object() || !document.contains("config")) {
            return nullptr;
        }
        return nlohmann::json::parse(document["config"].get<std::string>());
    }

    QTemporaryDir directory;
    testing_support::StoredState stored{directory.path()};
    LogCapture logs;
};

TEST_F(ConfigSaveTest, tenQuickChangesGiveOneSaveThreeSecondsAfterTheLastHoldingAllTen)
{
    ConfigSaveListener saver;
    auto network = notifier(networkSettingProvider);
    auto app = notifier(appSettingProvider);
    // Nine changes of two records 250 ms apart, then a tenth of another slice.
    for (int i = 0; i < 9; ++i) {
        if (i % 2 == 0) {
            app->updateState([i](const models::AppSettingProps &props) {
                return props.copyWith({.testUrl = u"https://t/"_s + QString::number(i)});
            });
        } else {
            network->updateState([i](const models::NetworkProps &props) {
                return props.copyWith({.bypassDomain = models::ImmutableList<QString>{QString::number(i)}});
            });
        }
        time->advance(250ms);
    }
    notifier(overrideDnsProvider)->setValue(true);

    time->advance(2999ms);
    EXPECT_EQ(logs.count(u"save preferences"_s), 0);
    time->advance(1ms);
    EXPECT_EQ(logs.count(u"save preferences"_s), 1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !storedConfig().is_null(); }));
    const nlohmann::json stored = storedConfig();
    EXPECT_EQ(stored["appSetting"]["testUrl"], "https://t/8");
    EXPECT_EQ(stored["networkProps"]["bypassDomain"], nlohmann::json::array({"7"}));
    EXPECT_EQ(stored["overrideDns"], true);

    time->advance(10s);
    EXPECT_EQ(logs.count(u"save preferences"_s), 1);
}

TEST_F(ConfigSaveTest, equalRecordsAndEqualListsAreNotSaved)
{
    int requests = 0;
    ConfigSaveListener saver([&] { ++requests; });
    Heard<models::ImmutableList<models::Profile>> profilesHeard;
    auto subscription = listen(profilesProvider, profilesHeard.callback());
    const models::Config before = state.config();

    // A freshly built equal record: nobody hears, the mirror stays.
    notifier(appSettingProvider)->setValue(models::AppSettingProps::fromJson(state.config().appSetting().toJson()));
    EXPECT_TRUE(unchanged(before, state.config()));

    // A new list with the same contents: the list's watchers hear of it,
    // the assembled configuration is equal, so no save.
    notifier(profilesProvider)->deleteProfileById(u"absent"_s);
    EXPECT_EQ(profilesHeard.count(), 1u);
    EXPECT_EQ(requests, 0);

    notifier(currentProfileIdProvider)->setValue(u"p1"_s);
    EXPECT_EQ(requests, 1);
    notifier(currentProfileIdProvider)->setValue(std::nullopt);
    EXPECT_EQ(requests, 2);
    EXPECT_FALSE(state.config().currentProfileId().has_value());
}

// One table over the slices: what a write does to the watchers and to the
// mirror in the process-wide state.
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app_state_test_support.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;
using namespace app_state_test;
using namespace providers;

namespace {

struct Row
{
    const char *name;
    // Listens to the slice, counting what it hears.
    std::function<Subscription(int &heard)> watch;
    std::function<void()> write;
    bool notifies;
    bool mirrorChanges;
    // Puts the slice's starting value through the slice itself.
    std::function<void()> arrange = [] {};
    // Leaves the slice so that later rows compare plain values.
    std::function<void()> cleanup = [] {};
};

template<typename P>
std::function<Subscription(int &)> watching(const P &provider)
{
    // Family members are temporaries: keep a copy.
    return [source = SourceHolder<P>(provider)](int &heard) {
        return listen(source, [&heard](const auto &, const auto &) { ++heard; });
    };
}

models::Log logLine(const QString &text)
{
    return models::Log(u"2026-01-01 00:00:00"_s, {.payload = text});
}

models::ExternalProvider externalProvider(const QString &name, qint64 count)
{
    return models::ExternalProvider(name, u"Proxy"_s, count, u"HTTP"_s, models::DateTime());
}

const QString sameSelectionKey = u"rules"_s;

std::vector<Row> rows()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto twoProfiles = models::ImmutableList<models::Profile>{
        models::Profile(u"a"_s, std::chrono::microseconds(0)), models::Profile(u"b"_s, std::chrono::microseconds(0))};
    const auto oneGroup = models::ImmutableList<models::Group>{models::Group(GroupType::Selector, u"G"_s)};
    const auto selection = models::ImmutableSet<QString>{u"r1"_s};
    return {
        // Records: field by field.
        {"app settings: an equal record", watching(appSettingProvider),
         [] {
        notifier(appSettingProvider)
            ->setValue(models::AppSettingProps::fromJson(core::globalState().config().appSetting().toJson()));
         },
         false, false},
        {"app settings: one field", watching(appSettingProvider),
         [] {
        notifier(appSettingProvider)->updateState([](const models::AppSettingProps &props) {
            return props.copyWith({.autoRun = !props.autoRun()});
        });
         },
         true, true},
        {"patch: a builder giving none", watching(patchClashConfigProvider),
         [] {
        notifier(patchClashConfigProvider)
            ->updateState(
                [](const models::ClashConfig &) -> std::optional<models::ClashConfig> { return std::nullopt; });
         },
         false, false},
        {"total traffic: an equal sample", watching(totalTrafficProvider),
         [] { notifier(totalTrafficProvider)->setValue(models::Traffic({.up = 0, .down = 0})); }, false, false},
        {"view size: an equal size", watching(viewSizeProvider),
         [] { notifier(viewSizeProvider)->setValue(QSizeF(800, 600)); }, false, false,
         [] { notifier(viewSizeProvider)->setValue(QSizeF(800, 600)); }},
        {"view size: a hair past the mobile width", watching(viewSizeProvider),
         [] { notifier(viewSizeProvider)->setValue(QSizeF(600.0000000001, 600)); }, true, true,
         [] { notifier(viewSizeProvider)->setValue(QSizeF(600, 600)); }},
        // Flags, numbers, texts.
        {"core status: the same value", watching(coreStatusProvider),
         [] { notifier(coreStatusProvider)->setValue(CoreStatus::connecting); }, false, false},
        {"core status: another value", watching(coreStatusProvider),
         [] { notifier(coreStatusProvider)->setValue(CoreStatus::connected); }, true, true},
        {"run time: the same number", watching(runTimeProvider), [] { notifier(runTimeProvider)->setValue(1000); },
         false, false, [] { notifier(runTimeProvider)->setValue(1000); }},
        {"run time: back to none", watching(runTimeProvider), [] { notifier(runTimeProvider)->setValue(std::nullopt); },
         true, true, [] { notifier(runTimeProvider)->setValue(1000); }},
        {"side width: NaN again", watching(sideWidthProvider), [nan] { notifier(sideWidthProvider)->setValue(nan); },
         true, true, [nan] { notifier(sideWidthProvider)->setValue(nan); },
         [] { notifier(sideWidthProvider)->setValue(0.0); }},
        {"current profile id: none", watching(currentProfileIdProvider),
         [] { notifier(currentProfileIdProvider)->setValue(std::nullopt); }, true, true,
         [] { notifier(currentProfileIdProvider)->setValue(u"a"_s); }},
        {"counter: add", watching(sortNumProvider), [] { Q_UNUSED(notifier(sortNumProvider)->add()); }, true, true},
        // Bounded lists: every new list object.
        {"logs: a line appended", watching(logsProvider), [] { notifier(logsProvider)->addLog(logLine(u"x"_s)); }, true,
         true},
        {"traffics: cleared while empty", watching(trafficsProvider), [] { notifier(trafficsProvider)->clear(); }, true,
         true},
        // Collections: a new object notifies even with equal contents.
        {"profiles: a new list of the same profiles", watching(profilesProvider),
         [twoProfiles] {
        notifier(profilesProvider)->setValue(models::ImmutableList<models::Profile>(twoProfiles.toVector()));
         },
         true, true, [twoProfiles] { notifier(profilesProvider)->setValue(twoProfiles); }},
        {"profiles: the same list object", watching(profilesProvider),
         [] { notifier(profilesProvider)->setValue(core::globalState().config().profiles()); }, false, false,
         [twoProfiles] { notifier(profilesProvider)->setValue(twoProfiles); }},
        {"profiles: delete an absent id", watching(profilesProvider),
         [] { notifier(profilesProvider)->deleteProfileById(u"absent"_s); }, true, true,
         [twoProfiles] { notifier(profilesProvider)->setValue(twoProfiles); }},
        {"groups: a new list of equal groups", watching(groupsProvider),
         [oneGroup] { notifier(groupsProvider)->setValue(models::ImmutableList<models::Group>(oneGroup.toVector())); },
         true, true, [oneGroup] { notifier(groupsProvider)->setValue(oneGroup); }},
        {"delays: the value already stored", watching(delayDataSourceProvider),
         [] { notifier(delayDataSourceProvider)->setDelay(models::Delay(u"HK"_s, u"T"_s, {.value = 80})); }, false,
         false, [] { notifier(delayDataSourceProvider)->setDelay(models::Delay(u"HK"_s, u"T"_s, {.value = 80})); }},
        {"delays: a failure where none was stored", watching(delayDataSourceProvider),
         [] { notifier(delayDataSourceProvider)->setDelay(models::Delay(u"HK"_s, u"T"_s)); }, false, false,
         [] { notifier(delayDataSourceProvider)->setValue(models::DelayMap()); }},
        {"providers: a name not in the list", watching(providersProvider),
         [] { notifier(providersProvider)->setProvider(externalProvider(u"other"_s, 2)); }, false, false,
         [] {
        notifier(providersProvider)
            ->setValue(models::ImmutableList<models::ExternalProvider>{externalProvider(u"p"_s, 1)});
         }},
        {"providers: a known name", watching(providersProvider),
         [] { notifier(providersProvider)->setProvider(externalProvider(u"p"_s, 2)); }, true, true,
         [] {
        notifier(providersProvider)
            ->setValue(models::ImmutableList<models::ExternalProvider>{externalProvider(u"p"_s, 1)});
         }},
        // Families: one entry of a map.
        {"query: the same text", watching(queryProvider(QueryTag::proxies)),
         [] { notifier(queryProvider(QueryTag::proxies))->setValue(u"hk"_s); }, false, false,
         [] { notifier(queryProvider(QueryTag::proxies))->setValue(u"hk"_s); }},
        {"selected items: the same set object", watching(selectedItemsProvider(sameSelectionKey)),
         [] {
        notifier(selectedItemsProvider(sameSelectionKey))
            ->setValue(core::globalState().appState().selectedItemsMap().value(sameSelectionKey).value());
         },
         false, false, [selection] { notifier(selectedItemsProvider(sameSelectionKey))->setValue(selection); }},
        {"selected items: a new equal set", watching(selectedItemsProvider(sameSelectionKey)),
         [] { notifier(selectedItemsProvider(sameSelectionKey))->setValue(models::ImmutableSet<QString>{u"r1"_s}); },
         true, true, [selection] { notifier(selectedItemsProvider(sameSelectionKey))->setValue(selection); }},
        };
}

using SliceTableTest = AppStateTest;

} // namespace

TEST_F(SliceTableTest, aWriteNotifiesAndChangesTheMirrorExactlyOnARealChange)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        row.arrange();
        int heard = 0;
        Subscription subscription = row.watch(heard);
        const models::Config config = state.config();
        const models::AppState appState = state.appState();

        row.write();

        EXPECT_EQ(heard > 0, row.notifies);
        const bool mirrorChanged = !unchanged(config, state.config()) || !unchanged(appState, state.appState());
        EXPECT_EQ(mirrorChanged, row.mirrorChanges);
        subscription.close();
        row.cleanup();
        settle();
    }
}

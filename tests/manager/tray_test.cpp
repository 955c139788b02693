/*
 * Checks what a Tray hands to the status-bar item and how clicks come back from it. A recording
 * status item keeps the last values it was given and plays the user by notifying its listeners,
 * while the fixture supplies actions that mostly write to a log. State enters as a TrayState,
 * built by hand or read from the providers, and comes out as a returned menu or as recorded
 * fields. Some tests add a TrayManager, which ties provider changes and clicks to the tray; it is
 * given a pointer to the tray and so is declared after it.
 */
#include "manager/tray.h"

#include <vector>

#include <gtest/gtest.h>

#include "app_state_test_support.h"
#include "common/process_instance.h"
#include "common/window.h"
#include "l10n/l10n.h"
#include "l10n/localization_runtime.h"
#include "manager/tray_manager.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using manager::Tray;
using manager::TrayMenuItem;
using namespace providers;
using namespace Qt::StringLiterals;

namespace {

using Type = TrayMenuItem::Type;

// The status-bar item as a record of what it was given.
class RecordingStatusItem final : public manager::StatusItemService
{
public:
    void setIcon(const QString &assetPath) override { icon = assetPath; }
    void setToolTip(const QString &text) override { toolTip = text; }
    void setContextMenu(std::vector<TrayMenuItem> items) override
    {
        // Each call replaces the whole menu, so this holds just the last build; the counter tells
        // a rebuild from an update that touches only the title.
        menu = std::move(items);
        ++menuBuilds;
    }
    void setTitle(const QString &text) override
    {
        title = text;
        ++titleSets;
    }
    void popUpContextMenu() override { ++popUps; }

    void pressPrimary()
    {
        notify([](manager::StatusItemListener &listener) { listener.onTrayIconMouseDown(); });
    }
    void pressSecondary()
    {
        notify([](manager::StatusItemListener &listener) { listener.onTrayIconRightMouseDown(); });
    }
    void choose(const TrayMenuItem &entry)
    {
        // The action runs before listeners hear of the click. The entry is held by reference
        // across both steps, so an action that replaced item.menu would pull away an entry taken
        // from it.
        entry.action();
        notify([&entry](manager::StatusItemListener &listener) { listener.onTrayMenuItemClick(entry); });
    }

    QString icon;
    QString toolTip;
    QString title;
    std::vector<TrayMenuItem> menu;
    int menuBuilds = 0;
    int titleSets = 0;
    int popUps = 0;
};

// One entry as the tables write it: type, label, checked.
struct Entry
{
    Type type;
    QString label;
    bool checked = false;

    bool operator==(const Entry &) const = default;
};

// GoogleTest prints failed comparisons through this operator; without it an entry would appear as
// raw bytes. The type is shown as its number.
std::ostream &operator<<(std::ostream &out, const Entry &entry)
{
    return out << int(entry.type) << ' ' << entry.label.toStdString() << (entry.checked ? " [x]" : "");
}

// Reduces a menu to what the tables compare. Ids, actions and submenu contents are left out, so a
// submenu matches by type and label alone and its entries need a comparison of their own.
std::vector<Entry> entries(const std::vector<TrayMenuItem> &menu)
{
    std::vector<Entry> result;
    for (const TrayMenuItem &item : menu) {
        result.push_back({item.type, item.label, item.checked});
    }
    return result;
}

const Entry separator{Type::separator, {}};

// An empty now becomes no value, so the group reports no current member rather than one with an
// empty name.
models::Group group(GroupType type, const QString &name, const QStringList &members, const QString &now = {})
{
    std::vector<models::Proxy> proxies;
    for (const QString &member : members) {
        proxies.emplace_back(member, u"Shadowsocks"_s);
    }
    return models::Group(type, name,
                         {.all = models::ImmutableList<models::Proxy>(proxies),
                          .now = now.isEmpty() ? std::nullopt : std::optional<QString>(now),
                          .hidden = false});
}

class TrayTest : public app_state_test::AppStateTest
{
protected:
    // The texts of the English catalogue.
    TrayTest() { l10n::AppLocalizations::load(l10n::LocaleTag{u"en"_s, {}, {}}); }

    // Declared before textsInstalled, which is built from it: members are destroyed in reverse
    // order, so the installed instance goes while the texts still exist.
    l10n::LocalizationRuntime texts;
    // Actions that log what they were asked; the selection is the real one.
    manager::TrayActions actions()
    {
        // Designated initializers have to follow the order in which TrayActions declares its
        // members. The logging lambdas hold this, so a tray using them must not outlive the
        // fixture; the trays here are locals of the test bodies.
        return manager::TrayActions{
            .showWindow = [this] { done.append(u"show"_s); },
            .updateStart = [this] { done.append(u"start"_s); },
            .updateSpeedStatistics = [this] { done.append(u"speed"_s); },
            .changeMode = [this](Mode mode) { done.append(u"mode "_s + enumName(mode)); },
            .updateTun = [this] { done.append(u"tun"_s); },
            .updateSystemProxy = [this] { done.append(u"systemProxy"_s); },
            .updateAutoLaunch = [this] { done.append(u"autoLaunch"_s); },
            .copyText = [this](const QString &text) { done.append(u"copy "_s + text); },
            .exit = [this] { done.append(u"exit"_s); },
            .selectProxy =
                [this](const QString &groupName, const QString &proxyName) {
            done.append(u"select "_s + groupName + u"/"_s + proxyName);
            },
            .selectedProxyName =
                [](const QString &groupName) {
            return read(getSelectedProxyNameProvider(groupName)).value_or(QString());
            },
            };
    }

    RecordingStatusItem item;
    QStringList done;
    common::ScopedInstance<l10n::LocalizationRuntime> textsInstalled{texts};
};

} // namespace

TEST_F(TrayTest, menuFollowsRunningStateAndGroups)
{
    const models::ImmutableList<models::Group> groups({group(GroupType::Selector, u"Proxy"_s, {u"a"_s, u"b"_s})});
    struct Row
    {
        const char *name;
        models::TrayState state;
        std::vector<Entry> expected;
    };
    // Stopped, no groups, mode rule: nothing between the two mode separators.
    const std::vector<Entry> stopped{{Type::normal, u"Show"_s},
                                     {Type::checkbox, u"Start"_s},
                                     {Type::checkbox, u"Speed statistics"_s},
                                     separator,
                                     {Type::checkbox, u"Smart"_s, true},
                                     {Type::checkbox, u"Global"_s},
                                     separator,
                                     {Type::checkbox, u"Auto launch"_s},
                                     {Type::normal, u"Copying environment variables"_s},
                                     separator,
                                     {Type::normal, u"Exit"_s}};
    // The direct mode has no entry: neither mode is checked.
    std::vector<Entry> direct = stopped;
    // Index 4 is Smart: Show, Start, Speed statistics and a separator take 0 to 3. An entry
    // inserted before it in stopped shifts this number.
    direct.at(4).checked = false;
    const std::vector<Row> rows{
        {"stoppedWithoutGroups", models::TrayState({.mode = Mode::rule, .port = 7890}), stopped},
        {"runningWithGroups",
         models::TrayState({.mode = Mode::global,
                            .port = 7890,
                            .autoLaunch = true,
                            .systemProxy = true,
                            .isStart = true,
                            .groups = groups,
                            .showTrayTitle = true}),
         {{Type::normal, u"Show"_s},
          {Type::checkbox, u"Stop"_s},
          {Type::checkbox, u"Speed statistics"_s, true},
          separator,
          {Type::checkbox, u"Smart"_s},
          {Type::checkbox, u"Global"_s, true},
          separator,
          {Type::submenu, u"Proxy"_s},
          separator,
          {Type::checkbox, u"TUN"_s},
          {Type::checkbox, u"System proxy"_s, true},
          separator,
          {Type::checkbox, u"Auto launch"_s, true},
          {Type::normal, u"Copying environment variables"_s},
          separator,
          {Type::normal, u"Exit"_s}}},
        {"directModeHasNoItem", models::TrayState({.mode = Mode::direct}), direct},
    };
    Tray tray(item, actions());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(entries(tray.buildMenu(row.state)), row.expected);
    }
}

TEST_F(TrayTest, groupSubmenusCheckTheEffectiveSelectionAndSelectOnClick)
{
    // The URLTest group checks the core's current member, whatever was
    // chosen; the selector checks the member the profile chose.
    notifier(groupsProvider)
        ->setValue(models::ImmutableList<models::Group>({
            group(GroupType::URLTest, u"Auto"_s, {u"a"_s, u"b"_s}, u"b"_s),
            group(GroupType::Selector, u"Proxy"_s, {u"a"_s, u"b"_s, u"c"_s}, u"a"_s),
        }));
    const models::TrayState state({.groups = read(currentGroupsStateProvider).value()});
    Tray tray(item, actions());
    const std::vector<TrayMenuItem> menu = tray.buildMenu(state);
    // The entries 0 to 6 are three commands, a separator, two modes and a separator. The groups
    // follow from 7 in their given order, and the separator at 9 closes them. A wrong type ends
    // the test here, before the submenus are read.
    ASSERT_EQ(menu.at(7).type, Type::submenu);
    ASSERT_EQ(menu.at(8).type, Type::submenu);
    EXPECT_EQ(entries(menu.at(7).submenu),
              (std::vector<Entry>{{Type::checkbox, u"a"_s}, {Type::checkbox, u"b"_s, true}}));
    EXPECT_EQ(entries(menu.at(8).submenu),
              (std::vector<Entry>{{Type::checkbox, u"a"_s, true}, {Type::checkbox, u"b"_s}, {Type::checkbox, u"c"_s}}));
    EXPECT_EQ(menu.at(9).type, Type::separator);

    // Entry 2 is c. The action only logs here, so what is checked is the pair of names a click
    // passes on.
    menu.at(8).submenu.at(2).action();
    EXPECT_EQ(done, QStringList{u"select Proxy/c"_s});
}

TEST_F(TrayTest, entriesRunTheirActionsAndIdsAreFreshOnEveryBuild)
{
    Tray tray(item, actions());
    const models::TrayState state({.mode = Mode::rule, .port = 7890, .isStart = true});
    const std::vector<TrayMenuItem> first = tray.buildMenu(state);
    const std::vector<TrayMenuItem> second = tray.buildMenu(state);
    // Both menus come from one tray, whose ids go on rising between builds: the new menu starts
    // above the last id of the old one.
    EXPECT_GT(second.front().id, first.back().id);

    // The first menu's entries run although a second menu has been built since, so their actions
    // must not depend on belonging to the latest build.
    for (const TrayMenuItem &entry : first) {
        if (entry.type != Type::separator) {
            entry.action();
        }
    }
    // The log follows the menu from top to bottom. The entry labelled Smart asks for the rule
    // mode, and port 7890 from the state ends up in the copied text.
    EXPECT_EQ(done, QStringList({u"show"_s, u"start"_s, u"speed"_s, u"mode rule"_s, u"mode global"_s, u"tun"_s,
                                 u"systemProxy"_s, u"autoLaunch"_s, u"copy export all_proxy=http://127.0.0.1:7890"_s,
                                 u"exit"_s}));
}

TEST_F(TrayTest, titleShowsTheNewestSampleOnlyWhileSwitchedOn)
{
    // The third argument supplies the sample that update shows. 12 * 1024 bytes read as 12 KB/s
    // and 3 * 1024 * 1024 as 3 MB/s, up on the first line and down on the second.
    Tray tray(item, actions(), [] { return models::Traffic({.up = 12 * 1024, .down = 3 * 1024 * 1024}); });
    tray.update(models::TrayState({.showTrayTitle = true}));
    EXPECT_EQ(item.icon, u"assets/images/icon/status_1.png"_s);
    EXPECT_EQ(item.toolTip, u"Qel"_s);
    EXPECT_EQ(item.title, u"12 KB/s \n 3 MB/s"_s);

    // Called directly, the title takes the sample passed in, not the callback's. A zero sample
    // still gives a text; it is the false switch that empties the title, even with 5000 bytes each
    // way.
    tray.updateTrayTitle(true, models::Traffic());
    EXPECT_EQ(item.title, u"0 B/s \n 0 B/s"_s);
    tray.updateTrayTitle(false, models::Traffic({.up = 5000, .down = 5000}));
    EXPECT_EQ(item.title, QString());
}

TEST_F(TrayTest, trafficAloneSetsTheTitleAndLeavesTheMenu)
{
    // The newest sample is the last one. The empty case comes first because size() - 1 would then
    // be no valid index.
    Tray tray(item, actions(), [] {
        const auto traffics = read(trafficsProvider);
        return traffics.isEmpty() ? models::Traffic() : traffics.at(traffics.size() - 1);
    });
    // The callback rebuilds from the current provider state, so menuBuilds counts how often the
    // manager asks for it.
    manager::TrayManager manager(&tray, [&] { tray.update(read(trayStateProvider)); });
    // The title is on by default; switching it off rebuilds the menu once.
    notifier(appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showTrayTitle = false});
    });
    EXPECT_EQ(item.menuBuilds, 1);
    notifier(trafficsProvider)->addTraffic(models::Traffic({.up = 4096, .down = 4096}));
    EXPECT_EQ(item.title, QString());

    notifier(appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showTrayTitle = true});
    });
    // Off and on make two builds. The 4096-byte sample that arrived while the title was off was
    // still stored, which is why switching on can show 4 KB/s. The count is kept to prove that the
    // next sample adds no build.
    const int builds = item.menuBuilds;
    EXPECT_EQ(builds, 2);
    // Turning it on shows the newest sample at once.
    EXPECT_EQ(item.title, u"4 KB/s \n 4 KB/s"_s);

    notifier(trafficsProvider)->addTraffic(models::Traffic({.up = 2048, .down = 1024}));
    EXPECT_EQ(item.menuBuilds, builds);
    EXPECT_EQ(item.title, u"2 KB/s \n 1 KB/s"_s);
}

// The main window as the tray sees it: whether it is shown and whether its
// frames flow.
class FramesOfAWindow final : public common::WindowService
{
public:
    void show() override { shown = true; }
    void hide() override { shown = false; }
    void focus() override { }
    [[nodiscard]] std::optional<bool> isVisible() const override { return shown; }
    void setSkipTaskbar(bool) override { }
    [[nodiscard]] QPoint position() const override { return {}; }
    [[nodiscard]] QSize size() const override { return {}; }
    [[nodiscard]] bool isMaximized() const override { return false; }
    void maximize() override { }
    void unmaximize() override { }
    void startDragging() override { }
    void stopFrames() override { framesFlow = false; }
    void startFrames() override { framesFlow = true; }

    bool shown = false;
    bool framesFlow = true;
};

TEST_F(TrayTest, clicksShowTheWindowAndAChosenEntryLetsAHiddenWindowCatchUp)
{
    // Each object here is built on ones above it; destruction in reverse order keeps the
    // references between them valid.
    FramesOfAWindow service;
    common::Render render(service);
    common::Window window(service, &render, {});
    const common::ScopedInstance renderInstalled{render};
    const common::ScopedInstance windowInstalled{window};
    Tray tray(item, actions());
    {
        // The rebuild callback is empty because the test calls tray.update itself. The inner block
        // ends the manager's life while tray and item go on, which the last press relies on.
        manager::TrayManager manager(&tray, [] {});
        item.pressSecondary();
        EXPECT_EQ(item.popUps, 1);

        // Hidden for long: the frames stopped.
        window.hide();
        time->advance(std::chrono::seconds(5));
        EXPECT_FALSE(service.framesFlow);
        // A chosen entry runs, the frames flow again and stop 5 s later.
        tray.update(models::TrayState());
        // The update above filled item.menu, where entry 2 is Speed statistics. Its action only
        // logs, so the frames start because of the click report that follows. The window itself
        // stays hidden, which is why they stop again.
        item.choose(item.menu.at(2));
        EXPECT_EQ(done, QStringList{u"speed"_s});
        EXPECT_TRUE(service.framesFlow);
        time->advance(std::chrono::seconds(5));
        EXPECT_FALSE(service.framesFlow);

        // The primary button shows the window at once.
        item.pressPrimary();
        EXPECT_TRUE(service.shown);
        EXPECT_TRUE(service.framesFlow);
    }
    // Gone: clicks reach nobody.
    item.pressSecondary();
    // The count is still 1, so the manager took itself off the item's listeners when it was
    // destroyed.
    EXPECT_EQ(item.popUps, 1);
}

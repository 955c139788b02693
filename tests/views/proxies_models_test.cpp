// The proxies page's numbers as tables (card and header heights, the
// selected row, the list items and offsets, the pinned header, the jumps,
// the delay look) and its list models over the real state container.
#include <algorithm>
#include <set>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "common/process_instance.h"
#include "core/global_state.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "views/proxies/proxies_layout.h"
#include "views/proxies/proxies_list_model.h"
#include "views/proxies/proxies_tab_model.h"
#include "views/proxies/proxy_card_roles.h"
#include "views/proxies/proxy_group_model.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace app;

namespace {

// Round line heights that differ from each other, so the expected sizes below can be worked out by
// hand. The list header, for one, comes to 22 + 20 + 4 + 20 + 2 = 68.
const TextHeights heights{.bodyMedium = 20, .bodySmall = 16, .labelSmall = 14, .titleMedium = 22};

// The number in a name is the proxy's position, so tests can tell a row from the name alone: p9 of
// ten proxies is index 9. A prefix keeps the names of different groups apart where a card is
// looked up by name.
models::ImmutableList<models::Proxy> proxiesNamed(int count, const QString &prefix = u"p"_s)
{
    std::vector<models::Proxy> proxies;
    for (int i = 0; i < count; ++i) {
        proxies.emplace_back(prefix + QString::number(i), u"Shadowsocks"_s);
    }
    return models::ImmutableList<models::Proxy>(std::move(proxies));
}

// A group without a testUrl has its delays looked up under the settings' test URL, while one with
// its own uses that. The delay tests rely on this difference.
models::Group group(GroupType type, const QString &name, models::ImmutableList<models::Proxy> proxies,
                    std::optional<QString> now = std::nullopt, std::optional<QString> testUrl = std::nullopt)
{
    return models::Group(type, name,
                         {.all = std::move(proxies), .now = std::move(now), .hidden = false, .testUrl = testUrl});
}

// A long list: `count` selector groups G0, G1, … of 40 proxies each.
std::vector<models::Group> numberedGroups(int count)
{
    // The 40 proxies count towards the layout only in an unfolded group. Tests that set no profile
    // get headers alone.
    std::vector<models::Group> groups;
    for (int i = 0; i < count; ++i) {
        groups.push_back(group(GroupType::Selector, u"G"_s + QString::number(i), proxiesNamed(40)));
    }
    return groups;
}

TEST(ProxiesRules, cardHeightsFollowTheTextMeasures)
{
    EXPECT_EQ(getItemHeight(ProxyCardType::expand, heights), 104);
    EXPECT_EQ(getItemHeight(ProxyCardType::shrink, heights), 84);
    EXPECT_EQ(getItemHeight(ProxyCardType::min, heights), 64);
    EXPECT_EQ(listHeaderHeight(heights), 22 + 20 + 4 + 20 + 2);
}

// The expected offset is row * 100 + (row - 1) * 8, where row is the index divided by the columns,
// rounded down. With 4 columns p9 lies in row 2, giving 208, and p4 in row 1, giving 100. Row 0
// gives -8, and a missing name or no selection counts as row 0.
TEST(ProxiesRules, theSelectedRowOffsetCountsWholeRows)
{
    const auto proxies = proxiesNamed(10);
    const struct
    {
        const char *name;
        std::optional<QString> selected;
        qint64 columns;
        double offset;
    } rows[] = {
        {"first row", u"p3"_s, 4, -8},         {"last row", u"p9"_s, 4, 2 * 100 + 8},
        {"middle row", u"p4"_s, 4, 100},       {"missing name", u"gone"_s, 4, -8},
        {"no selection", std::nullopt, 4, -8}, {"one column", u"p9"_s, 1, 9 * 100 + 8 * 8},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(getScrollToSelectedOffset(proxies, row.selected, row.columns, 100), row.offset) << row.name;
    }
}

// Each header and each row is followed by a gap of 8. A starts at 0 and its three rows at 68, 176
// and 284, so the folded B starts at 384 + 8 = 392. B takes only 60 + 8, which puts C at 460.
TEST(ProxiesRules, listItemsFollowTheFoldsAndCutProxiesIntoRows)
{
    const models::ImmutableList<models::Group> groups{group(GroupType::Selector, u"A"_s, proxiesNamed(5)),
                                                      group(GroupType::Selector, u"B"_s, proxiesNamed(3)),
                                                      group(GroupType::Selector, u"C"_s, proxiesNamed(1))};
    const ListLayout layout =
        buildListLayout(groups, {u"A"_s, u"C"_s}, {.columns = 2, .itemHeight = 100, .headerHeight = 60});
    using K = ListItem::Kind;
    std::vector<std::pair<K, double>> shape;
    for (const ListItem &item : layout.items) {
        shape.emplace_back(item.kind, item.offset);
    }
    // A: header, gap, 3 rows (2 + 2 + 1) each followed by a gap; B folded; C one row.
    const std::vector<std::pair<K, double>> expected{
        {K::header, 0}, {K::gap, 60},     {K::row, 68},  {K::gap, 168},    {K::row, 176}, {K::gap, 276}, {K::row, 284},
        {K::gap, 384},  {K::header, 392}, {K::gap, 452}, {K::header, 460}, {K::gap, 520}, {K::row, 528}, {K::gap, 628}};
    EXPECT_EQ(shape, expected);
    EXPECT_EQ(layout.headerOffsets, (QList<double>{0, 392, 460}));
    // The gap after the last row counts as well: it starts at 628 and is 8 high, so the total is
    // 636.
    EXPECT_EQ(layout.totalHeight, 636);
    // Item 6 is A's third row. Five proxies in two columns leave one for it, the proxy at index 4.
    EXPECT_EQ(layout.items[6].firstProxy, 4u);
    EXPECT_EQ(layout.items[6].proxyCount, 1u);
}

// The first number of a state is how far the pinned header is pushed up, the second the index of
// the pinned group, -1 above the first header. At scroll 350 the push is 350 - 324 = 26. At 392
// the next header takes over and the push returns to 0.
TEST(ProxiesRules, thePinnedHeaderIsPushedOnlyInsideItsZone)
{
    // Headers 60 high; the next header at 392 starts pushing at 392 - 60 - 8.
    const QList<double> offsets{0, 392, 460};
    const struct
    {
        const char *name;
        double scroll;
        HeaderSelectorState state;
    } rows[] = {
        {"above the first", -10, {0, -1}}, {"at the top", 0, {0, 0}},           {"before the zone", 324, {0, 0}},
        {"inside the zone", 350, {26, 0}}, {"at the next header", 392, {0, 1}}, {"after the last header", 900, {0, 2}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(headerSelectorState(offsets, row.scroll, 60), row.state) << row.name;
    }
}

// A header that begins above the viewport is brought to its top edge, so the target is its own
// start. One that ends below is brought to the bottom edge with 24 to spare: start 1700 ends at
// 1760, and 1760 - 500 + 24 = 1284. A fully visible header gives no target, which means no
// scrolling.
TEST(ProxiesRules, aHeaderIsBroughtIntoViewByTheShorterJump)
{
    // Viewport 500 high at scroll 1000; header 60 high; scroll range 0..5000.
    const struct
    {
        const char *name;
        double start;
        std::optional<double> target;
    } rows[] = {
        {"visible", 1100, std::nullopt},
        {"above", 800, 800},
        {"below", 1700, 1760 - 500 + 24},
        {"cut at the top, mostly hidden", 970, 970},
        {"cut at the bottom, mostly hidden", 1480, 1540 - 500 + 24},
        {"cut at the top, mostly shown", 990, 990},
    };
    // The arguments after the start are the header height, the current scroll, the viewport height
    // and the largest scroll offset.
    for (const auto &row : rows) {
        EXPECT_EQ(scrollToMakeVisible(row.start, 60, 1000, 500, 5000), row.target) << row.name;
    }
    // Limited to the scroll range.
    EXPECT_EQ(scrollToMakeVisible(4900, 60, 1000, 500, 4000), 4000.0);
    // The second header lies at 392, but the last argument limits the result to a largest scroll
    // of 0. In the next check index -1 falls back to the first header's offset, 10.
    EXPECT_EQ(groupOffset({0, 392}, 1, 0), 0) << "a list that cannot scroll";
    EXPECT_EQ(groupOffset({10, 392}, -1, 100), 10) << "a group not displayed";
}

// A delay carries its state in its value: none is untested, 0 is a test in progress and a negative
// number is a timeout. 599 and 600 stand on either side of the change of colour.
TEST(ProxiesRules, delaysShowAsTheirRangeSays)
{
    using K = DelayLook::Kind;
    const struct
    {
        std::optional<qint64> delay;
        DelayLook look;
    } rows[] = {
        {std::nullopt, {K::untested, {}, {}}},
        {0, {K::testing, {}, {}}},
        {599, {K::value, u"599 ms"_s, QColor::fromRgba(0xFF4CAF50)}},
        {600, {K::value, u"600 ms"_s, QColor::fromRgba(0xFFC57F0A)}},
        {-1, {K::timeout, u"Timeout"_s, QColor::fromRgba(0xFFF44336)}},
    };
    for (const auto &row : rows) {
        // The -99 only labels the row without a delay in a failure message, since -1 is already
        // the timeout row.
        EXPECT_EQ(delayLook(row.delay), row.look) << row.delay.value_or(-99);
    }
}

class ProxiesModelTest : public ::testing::Test
{
protected:
    // The members exist by the time this body runs, so the notifiers write into this test's own
    // container. Delays stored under the URL set here belong to the groups that have none of their
    // own.
    ProxiesModelTest()
    {
        providers::notifier(providers::viewSizeProvider)->setValue(QSizeF(1000, 700));
        providers::notifier(providers::appSettingProvider)->update([](const models::AppSettingProps &props) {
            return props.copyWith({.testUrl = u"http://t.test/204"_s});
        });
    }

    static void setGroups(std::vector<models::Group> groups)
    {
        providers::notifier(providers::groupsProvider)
            ->setValue(models::ImmutableList<models::Group>(std::move(groups)));
    }

    // Replaces the whole profile list with one profile and makes it current. A call that changes
    // only the selection must therefore pass the unfolded groups again, or they fold.
    static void useProfile(models::ImmutableMap<QString, QString> selectedMap, models::ImmutableSet<QString> unfoldSet)
    {
        providers::notifier(providers::profilesProvider)
            ->setValue(models::ImmutableList<models::Profile>{
                models::Profile(u"p1"_s, std::chrono::microseconds(0),
                                {.selectedMap = std::move(selectedMap), .unfoldSet = std::move(unfoldSet)})});
        providers::notifier(providers::currentProfileIdProvider)->setValue(u"p1"_s);
    }

    // The order of these members matters: the state must exist before it is installed, and the
    // container is built last and destroyed first, while the state and the virtual time still
    // exist.
    testing_support::ScopedVirtualTime time;
    core::GlobalState state;
    common::ScopedInstance<core::GlobalState> stateInstalled{state};
    providers::ScopedContainer container;
};

// The rows of the data changes a spy caught, in order.
std::vector<int> changedRows(const QSignalSpy &spy)
{
    // One signal may cover a range of rows, so each range is spread out. A row reported twice
    // appears twice, which lets the comparisons catch needless repeats as well as wrong rows.
    std::vector<int> rows;
    for (const QList<QVariant> &signal : spy) {
        const auto top = signal[0].value<QModelIndex>().row();
        const auto bottom = signal[1].value<QModelIndex>().row();
        for (int row = top; row <= bottom; ++row) {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST_F(ProxiesModelTest, oneDelayResultChangesOnlyTheCardsResolvingToIt)
{
    // "Auto" is a URLTest group whose current proxy is a; its card in
    // "Proxy" shows a's delay under Auto's own URL.
    models::ImmutableList<models::Proxy> members{
        {u"a"_s, u"Socks5"_s}, {u"b"_s, u"Socks5"_s}, {u"Auto"_s, u"URLTest"_s}, {u"c"_s, u"Socks5"_s}};
    // In the group Proxy the rows are a = 0, b = 1, Auto = 2 and c = 3. Auto's current proxy is a,
    // so a result for a can concern row 0 or row 2, depending on the URL it was measured under.
    setGroups({group(GroupType::Selector, u"Proxy"_s, members),
               group(GroupType::URLTest, u"Auto"_s, {{u"a"_s, u"Socks5"_s}, {u"c"_s, u"Socks5"_s}}, u"a"_s,
                     u"http://auto.test/204"_s)});
    ProxyGroupModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setGroupName(u"Proxy"_s);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(2), DescRole).toString(), u"URLTest(a)"_s);
    // Every card shown, as a view drawing all four does.
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.data(model.index(row), DelayKindRole).toInt(), static_cast<int>(DelayLook::Kind::untested));
    }

    // Created after the set-up and the first reads, so it catches only what the delays cause.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    auto *delays = providers::notifier(providers::delayDataSourceProvider).get();
    // Under the settings' URL: only the plain card of a.
    delays->setDelay(models::Delay(u"a"_s, u"http://t.test/204"_s, {.value = 120}));
    // Replaces the 120 within the same frame. The end of the frame must report row 0 once, with
    // the later value of 130.
    delays->setDelay(models::Delay(u"a"_s, u"http://t.test/204"_s, {.value = 130}));
    EXPECT_TRUE(changes.isEmpty()) << "coalesced until the frame ends";
    time->advance(CardStates::frame);
    EXPECT_EQ(changedRows(changes), (std::vector<int>{0}));
    EXPECT_EQ(model.data(model.index(0), DelayTextRole).toString(), u"130 ms"_s);
    // Only the three delay roles are named, so a view need not read the rest of the card again.
    EXPECT_EQ(changes.first()[2].value<QList<int>>(), (QList<int>{DelayKindRole, DelayTextRole, DelayColorRole}));

    // Under Auto's URL: the group card only.
    changes.clear();
    delays->setDelay(models::Delay(u"a"_s, u"http://auto.test/204"_s, {.value = 0}));
    time->advance(CardStates::frame);
    EXPECT_EQ(changedRows(changes), (std::vector<int>{2}));
    EXPECT_EQ(model.data(model.index(2), DelayKindRole).toInt(), static_cast<int>(DelayLook::Kind::testing));

    // Another proxy's result reaches nobody else.
    changes.clear();
    // Auto contains c too, but its current proxy is a and its URL is another one, so row 2 stays
    // as it is.
    delays->setDelay(models::Delay(u"c"_s, u"http://t.test/204"_s, {.value = -1}));
    time->advance(CardStates::frame);
    EXPECT_EQ(changedRows(changes), (std::vector<int>{3}));
    EXPECT_EQ(model.data(model.index(3), DelayTextRole).toString(), u"Timeout"_s);
}

// The row drawing the card of that proxy, -1 for none.
int rowOf(const ProxiesListModel &model, const QString &proxy)
{
    // Rows number only the entries drawn at present, so a row found here holds until the next
    // scroll or change of groups. Callers look it up again after either.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row), NameRole).toString() == proxy) {
            return row;
        }
    }
    return -1;
}

TEST_F(ProxiesModelTest, cardsDrawnLateShowTheResultsChoicesAndGroupsThatCameBefore)
{
    std::vector<models::Group> groups;
    std::vector<QString> names;
    for (int i = 0; i < 50; ++i) {
        names.push_back(u"G"_s + QString::number(i));
        // Card names carry their group's name, such as G40-3, so that a search by name finds one
        // card in one group.
        groups.push_back(group(GroupType::Selector, names.back(), proxiesNamed(40, names.back() + u"-"_s)));
    }
    setGroups(groups);
    useProfile({}, models::ImmutableSet<QString>(names));
    ProxiesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTextHeights(heights);
    model.setViewportHeight(600);
    // Puts the group's header at the top of the viewport, which brings its first cards into the
    // 600 below it. The cards looked for are therefore early ones, numbers 3 and 5.
    const auto scrollTo = [&model](int group) { model.setViewportY(model.layout().headerOffsets[group]); };
    const auto delayText = [&model](const QString &proxy) {
        const int row = rowOf(model, proxy);
        return row < 0 ? u"not drawn"_s : model.data(model.index(row), DelayTextRole).toString();
    };
    // Preconditions for what follows: a card of the first group is drawn and one of group 40 is
    // not. Without the second, the late drawing would not be tested.
    ASSERT_GE(rowOf(model, u"G0-5"_s), 0);
    ASSERT_EQ(rowOf(model, u"G40-3"_s), -1);
    auto *delays = providers::notifier(providers::delayDataSourceProvider).get();
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // A result for a card not drawn yet: nothing to tell now, shown once drawn.
    delays->setDelay(models::Delay(u"G40-3"_s, u"http://t.test/204"_s, {.value = 150}));
    time->advance(CardStates::frame);
    EXPECT_TRUE(changes.isEmpty());
    scrollTo(40);
    EXPECT_EQ(delayText(u"G40-3"_s), u"150 ms"_s);

    // A card drawn while its result waits for the end of the frame gets it then.
    delays->setDelay(models::Delay(u"G45-3"_s, u"http://t.test/204"_s, {.value = 160}));
    scrollTo(45);
    // The card is drawn, since a missing one would read "not drawn", but its result is still held
    // back until the frame ends.
    EXPECT_EQ(delayText(u"G45-3"_s), QString());
    // Drops whatever the scroll itself reported, so that the next check sees only the change made
    // at the end of the frame.
    changes.clear();
    time->advance(CardStates::frame);
    EXPECT_EQ(delayText(u"G45-3"_s), u"160 ms"_s);
    EXPECT_EQ(changedRows(changes), (std::vector<int>{rowOf(model, u"G45-3"_s)}));

    // A choice made while a drawn card is scrolled away shows when it comes back.
    scrollTo(0);
    const int g0card5 = rowOf(model, u"G0-5"_s);
    EXPECT_FALSE(model.data(model.index(g0card5), SelectedRole).toBool());
    scrollTo(20);
    // The choice arrives while the first group is out of view. The card must show it when drawn
    // again, not the unselected state read before.
    useProfile({{u"G0"_s, u"G0-5"_s}}, models::ImmutableSet<QString>(names));
    scrollTo(0);
    EXPECT_TRUE(model.data(model.index(rowOf(model, u"G0-5"_s)), SelectedRole).toBool());

    // New groups: the cards drawn show the new proxies and their states.
    groups[0] = group(GroupType::Selector, u"G0"_s, proxiesNamed(40, u"H-"_s));
    setGroups(groups);
    EXPECT_EQ(rowOf(model, u"G0-5"_s), -1);
    ASSERT_GE(rowOf(model, u"H-5"_s), 0);
    EXPECT_FALSE(model.data(model.index(rowOf(model, u"H-5"_s)), SelectedRole).toBool());
}

TEST_F(ProxiesModelTest, theListDrawsOnlyTheEntriesMeetingTheViewportAtTheirOffsets)
{
    setGroups(numberedGroups(300));
    ProxiesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTextHeights(heights);
    model.setViewportHeight(600);
    // All folded: headers only, every 60 + 8 + ... apart.
    const double header = listHeaderHeight(heights);
    ASSERT_EQ(model.layout().headerOffsets.size(), 300);
    // A folded group takes its header of 68 and a gap of 8, so 300 groups make 300 * 76 = 22800.
    EXPECT_EQ(model.contentHeight(), 300 * (header + 8));
    const int shown = model.rowCount();
    EXPECT_GT(shown, 0);
    // A viewport of 600 meets about nine entries 76 apart. The loose limit of 20 leaves room for a
    // few more but fails if the model draws the whole list.
    EXPECT_LT(shown, 20);

    // A jump to the far end draws the last headers at their offsets.
    model.setViewportY(model.maxExtent());
    ASSERT_GT(model.rowCount(), 0);
    const QModelIndex last = model.index(model.rowCount() - 1);
    EXPECT_EQ(model.data(last, ProxiesListModel::GroupNameRole).toString(), u"G299"_s);
    EXPECT_EQ(model.data(last, ProxiesListModel::YRole).toDouble(), model.layout().headerOffsets.last());
    // The group numbers match their positions, so name and index can be checked against each other
    // without knowing which header is pinned.
    EXPECT_EQ(model.pinnedName(), u"G"_s + QString::number(model.pinnedIndex()));
}

TEST_F(ProxiesModelTest, scrollingHandsTheSlotsThatLeaveTheViewToTheEntriesComingIn)
{
    setGroups(numberedGroups(300));
    ProxiesListModel model;
    model.setTextHeights(heights);
    model.setViewportHeight(600);
    DelegateSlots &slots = *model.headerSlots();
    QAbstractItemModelTester tester(&slots, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_GT(slots.rowCount(), 0);
    std::size_t mostDrawn = 0;
    QSignalSpy changes(&slots, &QAbstractItemModel::dataChanged);

    // Every header drawn has one slot showing it at its offset, and the
    // pool holds no more slots than the most headers drawn at once.
    for (double y = 0; y <= model.maxExtent(); y += 40) {
        // Steps of 40 are shorter than the 76 between headers, so headers enter and leave one
        // after another and slots change hands many times on the way down.
        model.setViewportY(y);
        std::set<QString> shown;
        for (int slot = 0; slot < slots.rowCount(); ++slot) {
            const QModelIndex at = slots.index(slot);
            // A slot that shows nothing at the moment stays in the pool, so only the used ones are
            // compared with the entries drawn.
            if (slots.data(at, DelegateSlots::UsedRole).toBool()) {
                const auto entry = static_cast<std::size_t>(slots.entryOf(slot));
                EXPECT_EQ(slots.data(at, ProxiesListModel::YRole).toDouble(), model.entry(entry).y);
                // An insert that fails means two slots show the same header.
                EXPECT_TRUE(shown.insert(slots.data(at, ProxiesListModel::GroupNameRole).toString()).second);
            }
        }
        std::set<QString> drawn;
        for (int row = 0; row < model.rowCount(); ++row) {
            drawn.insert(model.data(model.index(row), ProxiesListModel::GroupNameRole).toString());
        }
        ASSERT_EQ(shown, drawn) << "at " << y;
        mostDrawn = std::max(mostDrawn, drawn.size());
    }
    // The pool grows to the largest number drawn at once and no further. More slots would mean
    // that new ones were made while free ones could have been reused.
    EXPECT_EQ(static_cast<std::size_t>(slots.rowCount()), mostDrawn);
    // Handing a slot over says so around the new data.
    const auto handedOver = std::count_if(changes.begin(), changes.end(), [](const QList<QVariant> &change) {
        return change[2].value<QList<int>>() == QList<int>{DelegateSlots::MovingRole};
    });
    EXPECT_GT(handedOver, 0);
}

TEST_F(ProxiesModelTest, theTabsChangeOnlyWithTheNamesAndMissingCurrentGroupsSelectTheFirst)
{
    setGroups(
        {group(GroupType::Selector, u"A"_s, proxiesNamed(2)), group(GroupType::Selector, u"B"_s, proxiesNamed(2))});
    ProxiesTabModel tabs;
    QSignalSpy namesChanged(&tabs, &ProxiesTabModel::namesChanged);
    EXPECT_EQ(tabs.names(), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(tabs.currentIndex(), 0);
    // The same names with other proxies: no new tab list.
    setGroups(
        {group(GroupType::Selector, u"A"_s, proxiesNamed(3)), group(GroupType::Selector, u"B"_s, proxiesNamed(2))});
    EXPECT_TRUE(namesChanged.isEmpty());
    // A search that hides A moves to B.
    setGroups({group(GroupType::Selector, u"A"_s, proxiesNamed(3)),
               group(GroupType::Selector, u"B"_s, proxiesNamed(2, u"x"_s))});
    EXPECT_TRUE(namesChanged.isEmpty());
    providers::notifier(providers::queryProvider(QueryTag::proxies))->setValue(u"x"_s);
    EXPECT_EQ(tabs.names(), (QStringList{u"B"_s}));
    // A was current and is gone, so the first remaining tab, B, is selected. The index is 0 as
    // before but now means another group.
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(namesChanged.size(), 1);
    // A group hidden by the search cannot be selected, and the call says so by returning false.
    EXPECT_FALSE(tabs.selectGroup(u"A"_s));
}

} // namespace

// The runtime state: view modes and the identity of its bounded lists.
#include "models/state.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using models::AppState;

namespace {

TEST(RuntimeState, ViewModeFollowsTheContentWidth)
{
    struct Case
    {
        double width;
        ViewMode mode;
    };
    for (const Case &c : {Case{0, ViewMode::mobile}, Case{600, ViewMode::mobile}, Case{600.5, ViewMode::laptop},
                          Case{840, ViewMode::laptop}, Case{840.5, ViewMode::desktop}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AppState({.viewSize = QSizeF(c.width, 500)}).viewMode(), c.mode);
    }
    EXPECT_EQ(AppState().viewMode(), ViewMode::mobile);
}

TEST(RuntimeState, SizesCompareTheirNumbersExactly)
{
    // A width a hair past the mobile boundary is another view mode, so it is
    // another state; equal sizes give equal states with equal hashes.
    // (Copies of one state, so that they share their bounded lists.)
    const AppState onTheLine({.viewSize = QSizeF(600, 500)});
    const AppState pastIt = onTheLine.copyWith({.viewSize = QSizeF(600.0000000001, 500)});
    EXPECT_NE(onTheLine.viewMode(), pastIt.viewMode());
    EXPECT_NE(onTheLine, pastIt);
    const AppState again = pastIt.copyWith({.viewSize = QSizeF(600, 500)});
    EXPECT_EQ(onTheLine, again);
    EXPECT_EQ(onTheLine.hash(), again.hash());
}

TEST(RuntimeState, StartsStoppedAndConnectingWithBoundedLists)
{
    const AppState state({.version = 14});
    EXPECT_FALSE(state.runTime());
    EXPECT_EQ(state.coreStatus(), CoreStatus::connecting);
    EXPECT_EQ(state.pageLabel(), PageLabel::dashboard);
    EXPECT_EQ(state.requests().maxLength(), 1000);
    EXPECT_EQ(state.logs().maxLength(), 1000);
    EXPECT_EQ(state.traffics().maxLength(), 30);
}

TEST(RuntimeState, BoundedListsCompareByIdentityOtherCollectionsByContent)
{
    const AppState state;
    EXPECT_EQ(state.copyWith({.sortNum = 0}), state);

    // Same (empty) contents, other list objects: unequal.
    EXPECT_NE(state.copyWith({.logs = common::FixedList<models::Log>(1000)}), state);

    // An appended item publishes a new list object over the same items.
    common::FixedList<models::Log> logs = state.logs();
    logs.add(models::Log::app(u"started"_s));
    const AppState appended = state.copyWith({.logs = logs.copyWith()});
    EXPECT_NE(appended, state);
    EXPECT_EQ(state.logs().size(), 1); // the previous value sees the item too

    const AppState a = state.copyWith({.queryMap = {{QueryTag::proxies, u"hk"_s}, {QueryTag::logs, u"err"_s}}});
    const AppState b = state.copyWith({.queryMap = {{QueryTag::logs, u"err"_s}, {QueryTag::proxies, u"hk"_s}}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

} // namespace

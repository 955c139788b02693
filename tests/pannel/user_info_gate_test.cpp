// The account entry's gate: which screen the account state gives, the
// creation steps (cache, then a sync when signed in), the sync that runs
// once at a time, and the half-hourly timer that stops for good once a
// tick finds the user signed out.
#include <memory>

#include "account_entry_fixture.h"
#include "common/constants.h"
#include "pannel/account_content_model.h"
#include "pannel/user_info_page_model.h"
#include "pannel/user_state.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Screen = pannel::UserInfoPageModel::Screen;
namespace keys = common::preference_keys;

namespace {

constexpr char infoPath[] = "/api/v1/user/info";
constexpr char subscribePath[] = "/api/v1/user/getSubscribe";

class UserInfoGateTest : public pannel_testing::AccountEntryTest
{
protected:
    void signIn()
    {
        store(keys::accessToken, u"access-1"_s);
        state.login(u"access-1"_s);
    }

    // The record of the fixture, as the cache keeps it.
    static QString cachedUserInfo()
    {
        const QByteArray envelope = testing_support::FakePanel::fixture(u"user_info.json"_s);
        const auto json = pannel::Json::parse(envelope.constData(), envelope.constData() + envelope.size());
        return QString::fromStdString(pannel::UserInfo::fromJson(json["data"]).toJson().dump());
    }

    std::unique_ptr<pannel::UserInfoPageModel> openPage()
    {
        auto model = std::make_unique<pannel::UserInfoPageModel>();
        run(model->startTask());
        return model;
    }

    qsizetype syncs() { return panel.requestsTo(subscribePath).size(); }
};

TEST_F(UserInfoGateTest, theScreenFollowsTheAccountState)
{
    pannel::UserInfoPageModel model;
    auto info = providers::notifier(pannel::userInfoProvider);
    EXPECT_EQ(model.screen(), Screen::SignIn);
    info->setValue({.userInfo = std::nullopt, .isLoading = true});
    EXPECT_EQ(model.screen(), Screen::Loading);
    info->setValue({.userInfo = pannel::UserInfo{.email = u"a@example.com"_s}, .isLoading = true});
    // A record but signed out: the form.
    EXPECT_EQ(model.screen(), Screen::SignIn);
    state.login(u"access-1"_s);
    EXPECT_EQ(model.screen(), Screen::Account);
    info->clearUserInfo();
    EXPECT_EQ(model.screen(), Screen::Loading);
    info->setValue({});
    EXPECT_EQ(model.screen(), Screen::SignIn);
}

TEST_F(UserInfoGateTest, signedOutTheCacheIsLoadedAndNothingFetched)
{
    store(keys::userInfo, cachedUserInfo());
    auto model = openPage();
    EXPECT_EQ(providers::notifier(pannel::userInfoProvider)->state().userInfo->email, u"user@example.com"_s);
    EXPECT_EQ(model->screen(), Screen::SignIn);
    EXPECT_TRUE(panel.requestsTo(infoPath).isEmpty());
    EXPECT_EQ(syncs(), 0);
}

TEST_F(UserInfoGateTest, signedInTheCreationSyncsAndAddsTheProfile)
{
    store(keys::userInfo, u"not json"_s);
    signIn();
    auto model = openPage();
    EXPECT_EQ(panel.requestsTo(infoPath).size(), 1);
    EXPECT_EQ(syncs(), 1);
    EXPECT_EQ(model->screen(), Screen::Account);
    EXPECT_FALSE(model->isSyncing());
    EXPECT_EQ(controller.added, 1);
}

TEST_F(UserInfoGateTest, overlappingSyncsRunOnce)
{
    signIn();
    auto model = openPage();
    panel.delay("GET", subscribePath, 1s);
    auto first = testing_support::watch(model->syncUserDataFromRemote());
    EXPECT_TRUE(model->isSyncing());
    run(model->syncUserDataFromRemote());
    ASSERT_TRUE(testing_support::waitUntil([&] { return syncs() == 2; }));
    time->advance(1s);
    settle([&] { return first.done(); });
    EXPECT_EQ(syncs(), 2);
    EXPECT_FALSE(model->isSyncing());
}

TEST_F(UserInfoGateTest, theTimerSyncsEveryHalfHourUntilATickFindsTheUserSignedOut)
{
    signIn();
    auto model = openPage();
    ASSERT_EQ(syncs(), 1);
    time->advance(1800s);
    settle([&] { return syncs() == 2 && !model->isSyncing(); });

    state.logout();
    time->advance(1800s);
    EXPECT_FALSE(model->isTimerArmed());
    // Signed in again on the same page: the timer stays off.
    signIn();
    time->advance(3600s);
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(syncs(), 2);

    // A new page arms its own.
    model = openPage();
    EXPECT_TRUE(model->isTimerArmed());
    EXPECT_EQ(syncs(), 3);
}

TEST_F(UserInfoGateTest, theContentRefreshesThroughTheGatesOneSync)
{
    signIn();
    auto model = openPage();
    ASSERT_EQ(syncs(), 1);
    // The content as the entry makes it: on the gate's sync, attached and
    // started, which asks for nothing more.
    pannel::AccountContentModel content;
    content.setAccountSync(model->accountSync());
    content.attach(seams(), {});
    run(content.load());
    EXPECT_EQ(syncs(), 1);

    time->advance(1800s);
    settle([&] { return syncs() == 2 && !model->isSyncing(); });
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_EQ(syncs(), 2) << "one tick, one sync";
    EXPECT_EQ(panel.requestsTo(infoPath).size(), 2);

    // A pull while the gate syncs joins nothing and sends nothing.
    panel.delay("GET", subscribePath, 1s);
    auto running = testing_support::watch(model->syncUserDataFromRemote());
    EXPECT_TRUE(content.syncing());
    run(content.sync());
    // The held reply's second runs from its arrival: the clock moves once it is there.
    settle([&] { return syncs() == 3; });
    time->advance(1s);
    settle([&] { return running.done(); });
    EXPECT_EQ(syncs(), 3);
    EXPECT_FALSE(content.syncing());
}

} // namespace

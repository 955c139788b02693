// The unread dot: the rule, checks against the ticket desk only in the
// foreground, markSeen that never goes back, and the sign-out that clears.
#include "common/constants.h"
#include "support_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::support::isUnread;
using pannel::support::SupportTicket;
using testing_support::waitUntil;
namespace keys = common::preference_keys;

namespace {

TEST(SupportUnreadRule, table)
{
    const auto ticket = [](bool mine, std::optional<qint64> last) {
        SupportTicket t;
        t.lastReplyIsMe = mine;
        t.lastMessageAt = last;
        return std::optional<SupportTicket>(t);
    };
    struct Case
    {
        const char *name;
        std::optional<SupportTicket> newest;
        qint64 seen;
        bool unread;
    };
    const Case cases[] = {
        {"no ticket", std::nullopt, 0, false},
        {"support wrote, nothing seen", ticket(false, 100), 0, true},
        {"support wrote, seen before", ticket(false, 100), 99, true},
        {"equal times count as seen", ticket(false, 100), 100, false},
        {"seen later", ticket(false, 100), 200, false},
        {"own last message", ticket(true, 100), 0, false},
        {"no last message time", ticket(false, std::nullopt), 0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isUnread(c.newest, c.seen), c.unread) << c.name;
    }
}

class UnreadTest : public support_testing::SupportTest
{ };

TEST_F(UnreadTest, checksEveryMinuteInTheForegroundOnly)
{
    const qint64 id = desk.addTicket(u"Help"_s, {u"hi"_s});
    desk.supportReplies(id, u"answer"_s);
    unread()->start();
    ASSERT_TRUE(waitUntil([&] { return unread()->state(); }));
    EXPECT_EQ(listRequests(), 1);

    foreground = false;
    advance(60s);
    EXPECT_EQ(listRequests(), 1);
    foreground = true;
    advance(60s);
    EXPECT_EQ(listRequests(), 2);

    unread()->stop();
    advance(120s);
    EXPECT_EQ(listRequests(), 2);
    EXPECT_TRUE(unread()->state());
}

TEST_F(UnreadTest, markSeenClearsTheDotAndNeverGoesBack)
{
    const qint64 id = desk.addTicket(u"Help"_s, {u"hi"_s});
    desk.supportReplies(id, u"answer"_s);
    run(unread()->check());
    ASSERT_TRUE(unread()->state());

    const qint64 last = desk.ticket(id)->messages.last().createdAt;
    run(unread()->markSeen(last));
    EXPECT_FALSE(unread()->state());
    EXPECT_EQ(stored(keys::supportLastSeen), QString::number(last));
    run(unread()->markSeen(last - 50));
    EXPECT_EQ(stored(keys::supportLastSeen), QString::number(last));

    advance(10s);
    desk.supportReplies(id, u"more"_s);
    run(unread()->check());
    EXPECT_TRUE(unread()->state());
}

TEST_F(UnreadTest, aStoredTextThatIsNoNumberReadsZero)
{
    store(keys::supportLastSeen, u"soon"_s);
    const qint64 id = desk.addTicket(u"Help"_s, {u"hi"_s});
    desk.supportReplies(id, u"answer"_s);
    run(unread()->check());
    EXPECT_TRUE(unread()->state());
}

TEST_F(UnreadTest, signOutClearsTheDotAndTheStoredTime)
{
    const qint64 id = desk.addTicket(u"Help"_s, {u"hi"_s});
    desk.supportReplies(id, u"answer"_s);
    run(unread()->markSeen(5));
    run(unread()->check());
    ASSERT_TRUE(unread()->state());

    // A check in flight from the signed-out user publishes nothing.
    desk.failNext(testing_support::FakeSupportDesk::fetchPath, [&] {
        auto response = testing_support::FakeResponse::json(
            R"({"status":"success","data":[{"id":1,"last_reply_is_me":false,"last_message_at":9999999999}]})");
        response.delay = 1s;
        return response;
    }());
    run(unread()->markSeen(desk.now()));
    auto late = testing_support::watch(unread()->check());
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 2; }));
    run(unread()->clear());
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return late.done(); }));
    EXPECT_FALSE(unread()->state());
    EXPECT_EQ(stored(keys::supportLastSeen), std::nullopt);
}

} // namespace

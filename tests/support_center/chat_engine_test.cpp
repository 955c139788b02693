// The chat engine on virtual time against the ticket desk: the cached ticket,
// the poll schedule with its back-off, foreground-only ticks, history,
// ending a conversation, the sign-out in the middle of a refresh, and the
// timeline.
#include "common/constants.h"
#include "support_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::support::MessageItem;
using pannel::support::PendingItem;
using pannel::support::SessionEndedItem;
using pannel::support::SupportHeaderStatus;
using pannel::support::SupportMessage;
using pannel::support::SupportTicket;
using pannel::support::TimeLabelItem;
using testing_support::FakeResponse;
using testing_support::FakeSupportDesk;
using testing_support::waitUntil;
namespace keys = common::preference_keys;

namespace {

// Runs the support chat engine against a fake ticket desk that queues prepared answers, with a
// clock that stands still until a test moves it. Most tests open the chat, advance by exact
// intervals, then compare the desk's request counts, the published state and the stored
// preferences. Tests of an unfinished refresh start open() through watch(), wait for the request
// to arrive, act, and then let the delayed answer through. The last part needs no engine: it feeds
// hand-made tickets to buildTimeline() and compares the resulting rows as short texts.
class ChatEngineTest : public support_testing::SupportTest
{
protected:
    // Opens the chat and lets follow-up work finish, so that request counts and stored values read
    // afterwards belong to a completed open.
    void openChat()
    {
        run(chat()->open());
        settle();
    }

    // An HTML body with status 503, so neither the status nor the body passes for the desk's JSON
    // envelope.
    FakeResponse failure() { return FakeResponse::text("<html>down</html>", 503); }

    // The desk's list as it is now, answered after `delay`.
    FakeResponse slowList(std::chrono::milliseconds delay)
    {
        // The list is a snapshot taken when this helper is called, not when the answer goes out; a
        // ticket added later is missing from it. Reverse iteration puts the ticket added last
        // first.
        FakeSupportDesk::Json list = FakeSupportDesk::Json::array();
        for (auto it = desk.tickets().crbegin(); it != desk.tickets().crend(); ++it) {
            list.push_back(FakeSupportDesk::ticketJson(*it, false));
        }
        const FakeSupportDesk::Json envelope = {{"status", "success"}, {"data", list}};
        auto response = FakeResponse::json(QByteArray::fromStdString(envelope.dump()));
        response.delay = delay;
        return response;
    }
};

TEST_F(ChatEngineTest, firstOpenWithNothingAnywhere)
{
    // The stored value is valid JSON but an array, not a ticket object, so the engine must treat
    // it as having no cached ticket.
    store(keys::supportChatCache, u"[1, 2]"_s);
    desk.failNext(FakeSupportDesk::fetchPath, slowList(1s));
    auto opening = testing_support::watch(chat()->open());
    // The request has arrived but its answer is held for 1 s, which is the moment when
    // initialLoading can be seen as true.
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; }));
    EXPECT_TRUE(chat()->state().initialLoading);
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return opening.done(); }));
    EXPECT_FALSE(chat()->state().initialLoading);
    EXPECT_TRUE(chat()->state().ticketsAsc.isEmpty());
    EXPECT_EQ(chat()->state().header(), SupportHeaderStatus::none);
    settle();
    // The unusable cache entry is removed once the desk has answered with no tickets; it would
    // otherwise be read again at the next open.
    EXPECT_EQ(stored(keys::supportChatCache), std::nullopt);
}

TEST_F(ChatEngineTest, cachedTicketIsShownAtOnceThenReplaced)
{
    // A ticket in the form the engine itself stores, with an empty message list set explicitly.
    SupportTicket cached;
    cached.id = 1;
    cached.subject = u"old"_s;
    cached.message = QList<SupportMessage>{};
    store(keys::supportChatCache, QString::fromStdString(cached.toJson().dump()));
    const qint64 id = desk.addTicket(u"fresh"_s, {u"hello"_s});

    desk.failNext(FakeSupportDesk::fetchPath, slowList(2s));
    auto opening = testing_support::watch(chat()->open());
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; }));
    // The list answer is still 2 s away, so this ticket can only come from the cache. Having
    // something to show also keeps initialLoading false.
    ASSERT_EQ(chat()->state().ticketsAsc.size(), 1);
    EXPECT_EQ(chat()->state().ticketsAsc.first().subject, u"old");
    EXPECT_FALSE(chat()->state().initialLoading);

    advance(2s);
    ASSERT_TRUE(waitUntil([&] { return opening.done(); }));
    // The size stays 1: the desk's ticket takes the place of the cached one instead of being added
    // beside it.
    ASSERT_EQ(chat()->state().ticketsAsc.size(), 1);
    EXPECT_EQ(chat()->state().ticketsAsc.first().id, id);
    settle();
    EXPECT_TRUE(stored(keys::supportChatCache).value_or(QString()).contains(u"fresh"_s));
}

TEST_F(ChatEngineTest, backOffFiveTenThirtySixtyThenBackToFive)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    // Four failures cover the open and the three polls of the loop below, at 10, 40 and 100 s
    // after it. The poll at 160 s is the first to get a real answer.
    desk.failNext(FakeSupportDesk::fetchPath, failure(), 4);
    openChat();
    EXPECT_TRUE(chat()->state().offline);
    const qsizetype afterOpen = desk.requests(FakeSupportDesk::fetchPath).size();

    const std::chrono::seconds delays[] = {10s, 30s, 60s};
    qsizetype expected = afterOpen;
    for (const auto delay : delays) {
        // Each delay is checked from both sides: one second short there is no new request, and the
        // last second brings exactly one.
        advance(delay - 1s);
        EXPECT_EQ(desk.requests(FakeSupportDesk::fetchPath).size(), expected) << delay.count();
        advance(1s);
        ++expected;
        EXPECT_EQ(desk.requests(FakeSupportDesk::fetchPath).size(), expected) << delay.count();
    }
    // The fourth failure keeps 60 s; then the desk answers.
    advance(60s);
    ASSERT_TRUE(waitUntil([&] { return !chat()->state().offline; }));
    const qsizetype recovered = desk.requests(FakeSupportDesk::fetchPath).size();
    advance(4s);
    EXPECT_EQ(desk.requests(FakeSupportDesk::fetchPath).size(), recovered);
    advance(1s);
    // Greater than, not plus one: what matters is that polling has returned to 5 s, not how many
    // requests the tick makes.
    EXPECT_GT(desk.requests(FakeSupportDesk::fetchPath).size(), recovered);
}

TEST_F(ChatEngineTest, ticksOneToFiveFetchTheDetailTickSixTheList)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    // Opening costs one list and one detail request; the counts below build on these.
    ASSERT_EQ(listRequests(), 1);
    ASSERT_EQ(detailRequests(), 1);
    for (int tick = 1; tick <= 5; ++tick) {
        advance(5s);
        EXPECT_EQ(listRequests(), 1) << tick;
        EXPECT_EQ(detailRequests(), 1 + tick) << tick;
    }
    // Background ticks neither fetch nor count.
    foreground = false;
    advance(5s);
    advance(5s);
    EXPECT_EQ(listRequests(), 1);
    EXPECT_EQ(detailRequests(), 6);
    foreground = true;
    // This is the sixth counted tick, so list requests go from 1 to 2 and detail requests from 6
    // to 7. Had the two background ticks counted, it would be the eighth, and the list would have
    // been due while in the background.
    advance(5s);
    EXPECT_EQ(listRequests(), 2);
    EXPECT_EQ(detailRequests(), 7);
}

TEST_F(ChatEngineTest, pollPicksUpSupportRepliesAndReportsThemSeen)
{
    const qint64 id = desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    desk.supportReplies(id, u"answer"_s);
    advance(5s);
    // The opening message plus the reply. The first tick fetches the detail, so the reply shows up
    // without a new list request.
    ASSERT_EQ(chat()->state().latest()->message->size(), 2);
    EXPECT_EQ(chat()->state().header(), SupportHeaderStatus::replied);
    settle();
    // What is stored is the creation time of the newest message as decimal text, taken from the
    // desk's own copy here.
    EXPECT_EQ(stored(keys::supportLastSeen), QString::number(desk.ticket(id)->messages.last().createdAt));
}

// A new page over an unchanged conversation takes the timeline built
// before; a reply or the sign-out never leaves the old one in place.
TEST_F(ChatEngineTest, theBuiltTimelineIsSharedUntilTheConversationChanges)
{
    const qint64 id = desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    // Keeps just the message texts, in timeline order; time labels and other rows are skipped.
    const auto texts = [](const pannel::support::SharedTimeline &timeline) {
        QStringList found;
        for (const auto &item : timeline.items) {
            if (const auto *message = std::get_if<MessageItem>(&item)) {
                found.append(message->message.message);
            }
        }
        return found;
    };
    const auto built = chat()->state().sharedTimeline();
    EXPECT_EQ(texts(*built), QStringList{u"hello"_s});

    // A failed poll publishes a changed state, since offline flips, while the conversation stays
    // the same. The comparison below is with the very object built earlier, not with its texts.
    desk.failNext(FakeSupportDesk::fetchPath, failure());
    advance(5s);
    ASSERT_TRUE(chat()->state().offline);
    EXPECT_EQ(chat()->state().sharedTimeline(), built);

    desk.supportReplies(id, u"answer"_s);
    // One failure has lengthened the poll delay from 5 to 10 s, so the reply arrives with the tick
    // at 10 s.
    advance(10s);
    ASSERT_TRUE(waitUntil([&] { return !chat()->state().offline; }));
    EXPECT_EQ(texts(*chat()->state().sharedTimeline()), (QStringList{u"hello"_s, u"answer"_s}));

    chat()->reset();
    EXPECT_TRUE(chat()->state().sharedTimeline()->items.empty());
}

TEST_F(ChatEngineTest, pauseStopsPollingAndResumeTicksAtOnce)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    chat()->pause();
    advance(60s);
    // The list and detail requests of the open; 60 s would otherwise have brought more polls.
    EXPECT_EQ(desk.requests(FakeSupportDesk::fetchPath).size(), 2);
    chat()->resume();
    settle();
    // Time has not been advanced since resume(), so this request comes from the resume itself and
    // not from a 5 s wait.
    EXPECT_EQ(desk.requests(FakeSupportDesk::fetchPath).size(), 3);
}

TEST_F(ChatEngineTest, historyLoadsOlderTicketsOneByOne)
{
    // Three tickets, 10 s apart. Opening loads just the newest, and each loadOlder() puts the next
    // older one at the front of ticketsAsc: first "two", then "one".
    const qint64 first = desk.addTicket(u"one"_s, {u"a"_s}, false);
    advance(10s);
    const qint64 second = desk.addTicket(u"two"_s, {u"b"_s}, false);
    advance(10s);
    desk.addTicket(u"three"_s, {u"c"_s});
    openChat();
    EXPECT_TRUE(chat()->state().hasMoreHistory);

    run(chat()->loadOlder());
    EXPECT_EQ(chat()->state().ticketsAsc.first().id, second);
    run(chat()->loadOlder());
    EXPECT_EQ(chat()->state().ticketsAsc.first().id, first);
    EXPECT_FALSE(chat()->state().hasMoreHistory);
    EXPECT_FALSE(chat()->state().loadingHistory);

    const qsizetype before = desk.requests(FakeSupportDesk::fetchPath).size();
    // With hasMoreHistory false, a further call returns without asking the desk.
    run(chat()->loadOlder());
    EXPECT_EQ(desk.requests(FakeSupportDesk::fetchPath).size(), before);
}

TEST_F(ChatEngineTest, endSessionClosesTheOpenTicketOnly)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    run(chat()->endSession());
    EXPECT_EQ(chat()->state().header(), SupportHeaderStatus::ended);
    // The conversation has already ended, so the second call must not send another close request.
    run(chat()->endSession());
    EXPECT_EQ(desk.requests(FakeSupportDesk::closePath).size(), 1);
}

TEST_F(ChatEngineTest, signOutDuringARefreshPublishesAndCachesNothing)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    desk.failNext(FakeSupportDesk::fetchPath, slowList(3s));
    auto opening = testing_support::watch(chat()->open());
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; }));
    // The reset falls while the list request is unanswered. The late answer must then be dropped:
    // open() still finishes, but no ticket appears, no detail is fetched, nothing is cached and no
    // poll follows within 60 s.
    chat()->reset();
    advance(3s);
    ASSERT_TRUE(waitUntil([&] { return opening.done(); }));
    settle();
    EXPECT_TRUE(chat()->state().ticketsAsc.isEmpty());
    EXPECT_EQ(detailRequests(), 0);
    EXPECT_EQ(stored(keys::supportChatCache), std::nullopt);
    advance(60s);
    EXPECT_EQ(listRequests(), 1);
}

// Sets only the id and the time, in seconds, which are what the row texts and the label rule need.
SupportMessage message(qint64 id, qint64 at)
{
    SupportMessage m;
    m.id = id;
    m.createdAt = at;
    return m;
}

SupportTicket ticket(qint64 id, QList<SupportMessage> messages, bool open = true, qint64 closedAt = 0)
{
    SupportTicket t;
    t.id = id;
    t.status = open ? 0 : 1;
    // For a closed ticket updatedAt serves as the closing time, and it becomes the time of the "E"
    // row.
    t.updatedAt = closedAt;
    t.message = std::move(messages);
    return t;
}

// The rows as short texts: "L<at>", "M<id>", "E<at>", "P<createdAt>".
QStringList rows(const std::vector<pannel::support::TimelineItem> &items)
{
    QStringList out;
    for (const auto &item : items) {
        std::visit(
            [&](const auto &row) {
            using Row = std::decay_t<decltype(row)>;
            if constexpr (std::is_same_v<Row, TimeLabelItem>) {
                out << u"L"_s + QString::number(row.at);
            } else if constexpr (std::is_same_v<Row, MessageItem>) {
                out << u"M"_s + QString::number(row.message.id);
            } else if constexpr (std::is_same_v<Row, SessionEndedItem>) {
                out << u"E"_s + QString::number(row.at);
            } else {
                // The remaining row type is the pending one. A new row type without
                // pending->createdAt would stop compiling here instead of being printed wrongly.
                out << u"P"_s + QString::number(row.pending->createdAt);
            }
            },
            item);
    }
    return out;
}

TEST(SupportTimeline, table)
{
    const auto pending = [](qint64 at) {
        auto message = std::make_shared<pannel::support::PendingMessage>();
        message->createdAt = at;
        return message;
    };
    struct Case
    {
        const char *name;
        QList<SupportTicket> tickets;
        QList<pannel::support::PendingMessagePtr> pending;
        QStringList rows;
    };
    // A label appears when the gap exceeds 300 s: 1000 and 1300 share one, 1301 gets its own. A
    // divider also forces a label, so 1050 is labelled after E1100 though it is just 50 s after
    // 1000. An empty ticket closed at 900 yields no row at all.
    const Case cases[] = {
        {"300 s share a label", {ticket(1, {message(1, 1000), message(2, 1300)})}, {}, {u"L1000"_s, u"M1"_s, u"M2"_s}},
        {"301 s get two",
         {ticket(1, {message(1, 1000), message(2, 1301)})},
         {},
         {u"L1000"_s, u"M1"_s, u"L1301"_s, u"M2"_s}},
        {"label after a divider",
         {ticket(1, {message(1, 1000)}, false, 1100), ticket(2, {message(2, 1050)})},
         {},
         {u"L1000"_s, u"M1"_s, u"E1100"_s, u"L1050"_s, u"M2"_s}},
        {"ticket without messages gives nothing, not even its divider",
         {ticket(1, {}, false, 900), ticket(3, {message(3, 1000)})},
         {},
         {u"L1000"_s, u"M3"_s}},
        {"pending ten minutes later gets its own label",
         {ticket(1, {message(1, 1000)})},
         {pending(1100), pending(1700)},
         {u"L1000"_s, u"M1"_s, u"P1100"_s, u"L1700"_s, u"P1700"_s}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rows(pannel::support::buildTimeline(c.tickets, c.pending)), c.rows) << c.name;
    }
}

} // namespace

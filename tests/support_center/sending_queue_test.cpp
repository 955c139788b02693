// The sending queue against the ticket desk: order, one request at a time,
// a lost create that is found instead of posted again (also with the local
// clock 30 s fast or slow), failures that hold the queue, discard, retry of
// only the failed upload, a stalled upload, and the subject rule.
#include <QtCore/QTemporaryDir>

#include "support_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::support::PendingState;
using pannel::support::PickedFile;
using testing_support::FakeResponse;
using testing_support::FakeSupportDesk;
using testing_support::waitUntil;

namespace {

// Each test drives the chat notifier from send() through the uploads to the fake desk, then
// compares two views of the outcome: the notifier's pending list and the tickets and requests the
// desk recorded. Tickets are seeded first and then loaded with openChat(), and a fault is queued
// on the desk before the call that should meet it. run() waits for a call to end; watch() is used
// where the answer depends on virtual time, which the test must still advance. The subject test at
// the end needs none of this and calls buildSubject() directly.
class SendingQueueTest : public support_testing::SupportTest
{
protected:
    // Waits for requests still in flight after open(), so that they do not mix with those a test
    // provokes and counts.
    void openChat()
    {
        run(chat()->open());
        settle();
    }

    // Puts a real file on disk, since the upload reads it by path. QFile closes when the function
    // returns, so the bytes are written out before the caller uses the result.
    PickedFile pick(const QString &name, const QByteArray &bytes = "data")
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return PickedFile{path, name, bytes.size()};
    }

    // The texts of the user's messages in every ticket, oldest ticket first.
    QStringList postedTexts() const
    {
        // Messages seeded through addTicket() count as the user's too, which is why the expected
        // lists below begin with "hello".
        QStringList texts;
        for (const auto &ticket : desk.tickets()) {
            for (const auto &message : ticket.messages) {
                if (message.isMe) {
                    texts << message.text;
                }
            }
        }
        return texts;
    }

    // The states in queue order, head first. Comparing the whole list checks the number of waiting
    // messages along with their states.
    [[nodiscard]] QList<PendingState> pendingStates()
    {
        QList<PendingState> states;
        for (const auto &message : chat()->state().pending) {
            states << message->state;
        }
        return states;
    }

    // Must live as long as the test: an upload or a retry may read a file long after pick() has
    // returned.
    QTemporaryDir files;
};

TEST_F(SendingQueueTest, blankTextWithoutAttachmentsSendsNothing)
{
    openChat();
    run(chat()->send(u"   "_s));
    EXPECT_TRUE(chat()->state().pending.isEmpty());
    // Without a ticket a message would go out as a create, so the save path is the one that must
    // stay unused.
    EXPECT_TRUE(desk.requests(FakeSupportDesk::savePath).isEmpty());
}

TEST_F(SendingQueueTest, threeQuickSendsGoOutInOrderOneAtATime)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    chat()->pause();
    // Holds each answer for one second of virtual time, so that the test can look at the queue
    // while exactly one reply is out.
    desk.delayAnswers(FakeSupportDesk::replyPath, 1s);
    const auto replies = [&] { return desk.requests(FakeSupportDesk::replyPath).size(); };
    auto first = testing_support::watch(chat()->send(u"one"_s));
    auto second = testing_support::watch(chat()->send(u"two"_s));
    auto third = testing_support::watch(chat()->send(u"three"_s));
    EXPECT_EQ(chat()->state().pending.size(), 3);
    // The later calls only add their message and return, while the first one's delivery works
    // through the queue. A finished send() is therefore no proof of delivery: all three messages
    // are still pending here.
    EXPECT_TRUE(second.done());
    EXPECT_TRUE(third.done());
    // In round 1 one reply reaches the desk, settle() gives a second the chance to slip out, and
    // the count must still be 1. Advancing one second releases the answer, which lets the next
    // reply start for round 2.
    for (qsizetype sent = 1; sent <= 3; ++sent) {
        ASSERT_TRUE(waitUntil([&] { return replies() == sent; }));
        settle();
        EXPECT_EQ(replies(), sent);
        advance(1s);
    }
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    EXPECT_EQ(postedTexts(), (QStringList{u"hello"_s, u"one"_s, u"two"_s, u"three"_s}));
    EXPECT_TRUE(chat()->state().pending.isEmpty());
    // The seeded message and the three replies, all present in the notifier's own copy of the
    // ticket.
    EXPECT_EQ(chat()->state().latest()->message->size(), 4);
}

TEST_F(SendingQueueTest, withoutAnOpenTicketANewOneIsCreated)
{
    // The last argument adds the ticket closed, so a send has no ticket to reply to.
    desk.addTicket(u"t"_s, {u"hello"_s}, false);
    openChat();
    run(chat()->send(u"  new question  "_s));
    ASSERT_EQ(desk.tickets().size(), 2);
    // The subject is built from the trimmed text; the spaces around it are gone.
    EXPECT_EQ(desk.tickets().last().subject, u"new question");
    EXPECT_EQ(chat()->state().latest()->id, desk.tickets().last().id);
}

TEST_F(SendingQueueTest, lostCreateIsFoundNotPostedTwiceWhateverTheClock)
{
    for (const qint64 skew : {qint64(0), qint64(-30), qint64(30)}) {
        SCOPED_TRACE(skew);
        // Drops what the previous round loaded, so that openChat() starts from an empty state
        // under the new skew.
        chat()->reset();
        // The desk's own clock moves on between the rounds.
        advance(60s);
        desk.setClockSkew(skew);
        const qsizetype ticketsBefore = desk.tickets().size();
        // An older identical message, already loaded, is not mistaken for it.
        if (ticketsBefore == 0) {
            desk.addTicket(u"old"_s, {u"same text"_s}, false);
        }
        openChat();
        // The desk stores the ticket but its answer never arrives, so the client must look for the
        // ticket to learn its id.
        desk.loseNextAnswer(FakeSupportDesk::savePath);
        run(chat()->send(u"same text"_s));
        EXPECT_TRUE(chat()->state().pending.isEmpty());
        const auto &newest = desk.tickets().last();
        EXPECT_EQ(newest.messages.size(), 1);
        // The first round starts with 0 tickets, adds the old one and ends with 2. The second
        // starts with 2 and ends with 3, the third with 4. A create posted twice would give one
        // more.
        EXPECT_EQ(desk.tickets().size(), std::max<qsizetype>(ticketsBefore, 1) + 1);
        EXPECT_EQ(chat()->state().latest()->id, newest.id);
        // Closed so that the next round's send creates a ticket again instead of replying to this
        // one. It also leaves one more older message with the same text.
        desk.closeTicket(newest.id);
    }
}

TEST_F(SendingQueueTest, anOlderIdenticalMessageIsNotTakenForTheNewOne)
{
    const qint64 id = desk.addTicket(u"t"_s, {u"same"_s});
    openChat();
    desk.loseNextAnswer(FakeSupportDesk::replyPath);
    run(chat()->send(u"same"_s));
    // Unlike the lost create, a lost reply is not settled within send(): the message stays in the
    // queue as failed until it is retried.
    ASSERT_EQ(pendingStates(), QList<PendingState>{PendingState::failed});
    // The reply did reach the desk: the retry finds it instead of posting it again.
    run(chat()->retry(chat()->state().pending.first()->localId));
    EXPECT_TRUE(chat()->state().pending.isEmpty());
    // The seeded message and the one reply. Posting again would make it three, and taking the
    // seeded one for the reply would leave the message undetected by this count, so the next part
    // covers that case.
    EXPECT_EQ(desk.ticket(id)->messages.size(), 2);

    // Lost before it reached the desk: the older "same" does not count.
    desk.failNext(FakeSupportDesk::replyPath, FakeResponse::text("<html>down</html>", 502));
    run(chat()->send(u"same"_s));
    ASSERT_EQ(pendingStates(), QList<PendingState>{PendingState::failed});
    run(chat()->retry(chat()->state().pending.first()->localId));
    EXPECT_TRUE(chat()->state().pending.isEmpty());
    // Two from before and the one the retry had to post, because this time the desk had stored
    // nothing.
    EXPECT_EQ(desk.ticket(id)->messages.size(), 3);
}

TEST_F(SendingQueueTest, lostCreateWithTheNewestTicketClosedFails)
{
    desk.addTicket(u"t"_s, {u"hello"_s}, false);
    openChat();
    // The desk answers 502 without storing a ticket. The closed one stays the newest and must not
    // be taken for the result.
    desk.failNext(FakeSupportDesk::savePath, FakeResponse::text("<html>down</html>", 502));
    run(chat()->send(u"question"_s));
    EXPECT_EQ(pendingStates(), QList<PendingState>{PendingState::failed});
    // The fault covers a single request, so a second create sent on its own would have succeeded
    // and made this 2.
    EXPECT_EQ(desk.tickets().size(), 1);
}

TEST_F(SendingQueueTest, aFailedHeadHoldsTheQueueUntilDiscarded)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    desk.failNext(FakeSupportDesk::replyPath, FakeResponse::text("<html>down</html>", 502));
    run(chat()->send(u"first"_s));
    run(chat()->send(u"second"_s));
    // The second message is shown as sending although no request for it has gone out; the state
    // also covers waiting behind a failed head.
    EXPECT_EQ(pendingStates(), (QList<PendingState>{PendingState::failed, PendingState::sending}));
    EXPECT_EQ(postedTexts(), QStringList{u"hello"_s});

    // Removing the failed head is enough to set the queue going again; no further send or retry is
    // needed. The delivery runs on its own, so the test waits for the list to empty.
    chat()->discard(chat()->state().pending.first()->localId);
    ASSERT_TRUE(waitUntil([&] { return chat()->state().pending.isEmpty(); }));
    EXPECT_EQ(postedTexts(), (QStringList{u"hello"_s, u"second"_s}));
}

TEST_F(SendingQueueTest, retryRestartsOnlyTheFailedUpload)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    chat()->addAttachment(pick(u"a.png"_s));
    // The first upload must be complete before the fault is queued, or the fault could hit a.png
    // instead of b.txt.
    ASSERT_TRUE(waitUntil([&] { return chat()->state().draftAttachments.first()->uploadedId.has_value(); }));
    desk.failNextUpload(FakeResponse::text("denied", 403));
    chat()->addAttachment(pick(u"b.txt"_s));
    ASSERT_TRUE(waitUntil([&] { return bool(chat()->state().draftAttachments.last()->error); }));
    const qsizetype uploads = desk.requests(FakeSupportDesk::storePath).size();

    run(chat()->send(u"files"_s));
    // A failed attachment fails the whole message, so the text is not posted without its file.
    ASSERT_EQ(pendingStates(), QList<PendingState>{PendingState::failed});

    auto retried = testing_support::watch(chat()->retry(chat()->state().pending.first()->localId));
    ASSERT_TRUE(waitUntil([&] { return chat()->state().pending.isEmpty(); }));
    // One more PUT, for b.txt alone. Uploading both files again would give uploads + 2.
    EXPECT_EQ(desk.requests(FakeSupportDesk::storePath).size(), uploads + 1);
    const auto &posted = desk.tickets().last().messages.last();
    EXPECT_EQ(posted.text, u"files");
    // The id a.png received before the failure is used together with the new one of b.txt.
    EXPECT_EQ(posted.attachmentCount, 2);
}

TEST_F(SendingQueueTest, aStalledUploadFailsTheMessageAndRetryDelivers)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    chat()->pause();
    FakeResponse stall;
    stall.stall = true;
    desk.failNextUpload(stall);
    chat()->addAttachment(pick(u"clip.mp4"_s));
    // Empty text is accepted here because a draft attachment exists. The call cannot be awaited
    // with run(), since it hangs on the upload until time moves.
    auto sending = testing_support::watch(chat()->send(QString()));
    ASSERT_TRUE(waitUntil([&] { return desk.requests(FakeSupportDesk::storePath).size() == 1; }));
    EXPECT_EQ(pendingStates(), QList<PendingState>{PendingState::uploading});
    // Thirty seconds without progress is the stall limit of the upload, reached here in virtual
    // time.
    advance(30s);
    ASSERT_TRUE(waitUntil([&] { return pendingStates() == QList<PendingState>{PendingState::failed}; }));

    // The stall was queued for one upload only, so the PUT of the retry goes through.
    run(chat()->retry(chat()->state().pending.first()->localId));
    ASSERT_TRUE(waitUntil([&] { return chat()->state().pending.isEmpty(); }));
    EXPECT_EQ(desk.tickets().last().messages.last().attachmentCount, 1);
}

TEST_F(SendingQueueTest, attachmentsOnlyGiveTheSubjectOfTheFirstKind)
{
    openChat();
    chat()->addAttachment(pick(u"clip.mov"_s));
    chat()->addAttachment(pick(u"shot.png"_s));
    run(chat()->send(QString()));
    ASSERT_TRUE(waitUntil([&] { return chat()->state().pending.isEmpty(); }));
    // The order of picking decides: the clip came first, so the later picture has no say in the
    // label.
    EXPECT_EQ(desk.tickets().last().subject, u"[video]");
    // The label serves as subject only; the message itself stays empty.
    EXPECT_EQ(desk.tickets().last().messages.last().text, QString());
}

TEST_F(SendingQueueTest, removedDraftIsNotSent)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    chat()->addAttachment(pick(u"a.png"_s));
    chat()->removeDraftAttachment(chat()->state().draftAttachments.first()->localId);
    EXPECT_TRUE(chat()->state().draftAttachments.isEmpty());
    run(chat()->send(u"text"_s));
    EXPECT_EQ(desk.tickets().last().messages.last().attachmentCount, 0);
    // The slot of a file picked while the ticket is open names it.
    settle();
    const auto slot = pannel::Json::parse(desk.requests(FakeSupportDesk::uploadUrlPath).last().body.toStdString());
    EXPECT_EQ(slot.at("ticket_id"), desk.tickets().last().id);
}

TEST_F(SendingQueueTest, signOutDuringADeliveryPublishesNothing)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    openChat();
    desk.failNext(FakeSupportDesk::replyPath, [] {
        auto slow = FakeResponse::json(R"({"status":"success","data":true})");
        slow.delay = 2s;
        return slow;
    }());
    auto sending = testing_support::watch(chat()->send(u"late"_s));
    // The reply must have reached the desk before the reset, or the test would not cover a
    // delivery under way.
    ASSERT_TRUE(waitUntil([&] { return desk.requests(FakeSupportDesk::replyPath).size() == 1; }));
    chat()->reset();
    advance(2s);
    // The abandoned send() still has to end once its answer comes in, but that answer must leave
    // the cleared state empty.
    ASSERT_TRUE(waitUntil([&] { return sending.done(); }));
    EXPECT_TRUE(chat()->state().pending.isEmpty());
    EXPECT_TRUE(chat()->state().ticketsAsc.isEmpty());

    // The next user's queue starts a fresh runner.
    openChat();
    // Shows that the interrupted delivery does not leave the queue marked as busy, which would
    // keep this message pending.
    run(chat()->send(u"next"_s));
    EXPECT_TRUE(chat()->state().pending.isEmpty());
    EXPECT_EQ(desk.tickets().last().messages.last().text, u"next");
}

TEST(SupportSubject, graphemesAndLabels)
{
    // Three emoji held together by two joiners: 8 UTF-16 units, but one character to the reader.
    const QString family = u"👨‍👩‍👧"_s;
    const QString fortyFive = QString(45, u'a');
    struct Case
    {
        const char *name;
        QString text;
        QString subject;
    };
    // The limit is 30 graphemes, not code units. 29 letters and the family make 30 graphemes in 37
    // units and are kept whole, while "tail" is cut. The accented letter is two units, so that
    // subject has 31.
    const Case cases[] = {
        {"45 characters give 30", fortyFive, QString(30, u'a')},
        {"an emoji at the cut counts as one", QString(29, u'b') + family + u"tail"_s, QString(29, u'b') + family},
        {"a letter with its accent is one", QString(29, u'c') + u"e\u0301xyz"_s, QString(29, u'c') + u"e\u0301"_s},
        {"short text whole", u"  hi  "_s, u"hi"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pannel::support::buildSubject(c.text, {}, {}), c.subject) << c.name;
    }
    // With neither text nor attachments to build from, the subject falls back to the general
    // label.
    EXPECT_EQ(pannel::support::buildSubject(u" "_s, {}, {}), u"[file]");
}

} // namespace

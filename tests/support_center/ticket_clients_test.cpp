// The ticket and attachment clients against the loopback ticket desk: what
// each call sends, how replies of the wrong shape fail, and the PUT to the
// object storage with its own headers and its stall limit.
#include <QtCore/QTemporaryDir>

#include "common/exceptions.h"
#include "pannel/support/ticket_attachment_service.h"
#include "pannel/support/ticket_service.h"
#include "support_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::Json;
using pannel::support::TicketAttachmentService;
using pannel::support::TicketService;
using testing_support::FakeResponse;
using testing_support::FakeSupportDesk;
using testing_support::waitUntil;

namespace {

// The tests call the ticket and attachment clients directly, without the chat notifier, and read
// from the desk's recorded requests what went over the wire. An upload takes three steps that must
// follow in order: a slot from the panel, the PUT to the storage address in that slot, and a
// confirmation to the panel. Faults are queued before the call, with failNext() for a panel path
// and failNextUpload() for the PUT. run() returns an outcome that holds either the value or the
// error.
class TicketClientsTest : public support_testing::SupportTest
{
protected:
    // The file is closed on return, so an upload started with the path finds all the bytes on
    // disk.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    Json bodyOf(const testing_support::RecordedRequest &request) { return Json::parse(request.body.toStdString()); }

    QTemporaryDir files;
    TicketService tickets;
    TicketAttachmentService attachments;
};

TEST_F(TicketClientsTest, panelRequestsCarryTheFourHeadersInOrder)
{
    desk.addTicket(u"Hello"_s, {u"first"_s});
    const auto listed = run(tickets.list(u"tok"_s));
    ASSERT_TRUE(listed.value);
    ASSERT_EQ(listed.value->size(), 1);

    const auto request = desk.requests(FakeSupportDesk::fetchPath).first();
    QList<QByteArray> names;
    // Headers added by the HTTP layer are passed over, so only the order of these four counts.
    // Names are lowered first because HTTP ignores their case. A header sent twice would lengthen
    // the list and fail the comparison.
    for (const auto &[name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "authorization" || lower == "content-type" || lower == "user-agent" || lower == "app") {
            names.append(lower);
        }
    }
    EXPECT_EQ(names, (QList<QByteArray>{"authorization", "content-type", "user-agent", "app"}));
    // The token goes out exactly as given, with no scheme word in front.
    EXPECT_EQ(request.header("Authorization"), "tok");
    EXPECT_EQ(request.header("app"), "client");
    EXPECT_TRUE(request.header("User-Agent").startsWith("Qel/v"));
}

TEST_F(TicketClientsTest, pathsAndBodies)
{
    const qint64 id = desk.addTicket(u"Hello"_s, {u"first"_s});
    EXPECT_EQ(run(tickets.detail(u"tok"_s, id)).value->message->size(), 1);
    // The detail call shares its path with the list call; only the id in the query tells them
    // apart.
    EXPECT_EQ(desk.requests(FakeSupportDesk::fetchPath).last().target,
              "/api/v1/user/ticket/fetch?id=" + QByteArray::number(id));

    const auto created = run(tickets.create(u"tok"_s, {7, 8}, u"text"_s, u"subject"_s));
    ASSERT_TRUE(created.value);
    // Comparing the dumped text fixes the order of the keys as well as the values. The level is
    // added by the client, as the caller passes none.
    EXPECT_EQ(bodyOf(desk.requests(FakeSupportDesk::savePath).last()).dump(),
              R"({"subject":"subject","level":1,"message":"text","attachment_ids":[7,8]})");

    run(tickets.reply(u"tok"_s, id, {}, u"again"_s));
    // Without attachments the key is still sent, as an empty list.
    EXPECT_EQ(bodyOf(desk.requests(FakeSupportDesk::replyPath).last()).dump(),
              R"({"id":)" + std::to_string(id) + R"(,"message":"again","attachment_ids":[]})");

    run(tickets.close(u"tok"_s, id));
    EXPECT_EQ(bodyOf(desk.requests(FakeSupportDesk::closePath).last()).dump(), R"({"id":)" + std::to_string(id) + "}");
    EXPECT_EQ(desk.ticket(id)->status, 1);
}

TEST_F(TicketClientsTest, repliesOfTheWrongShapeFail)
{
    struct Case
    {
        const char *name;
        QByteArray path;
        QByteArray data;
        // Held as a function so that the request starts only when the loop calls it, after the
        // faulty answer has been queued.
        std::function<QCoro::Task<void>()> call;
        QString error;
    };
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine. The
    // table keeps a copy of each lambda until its run() has returned.
    const auto listCall = [this]() -> QCoro::Task<void> { co_await tickets.list(u"tok"_s); };
    const auto detailCall = [this]() -> QCoro::Task<void> { co_await tickets.detail(u"tok"_s, 1); };
    const auto createCall = [this]() -> QCoro::Task<void> { co_await tickets.create(u"tok"_s, {}, u"m"_s, u"s"_s); };
    const auto accessCall = [this]() -> QCoro::Task<void> { co_await attachments.accessUrl(u"tok"_s, 3); };
    // The id of a new ticket must be a real number: "12" is refused here, although the upload slot
    // accepts an attachment id as text.
    const Case cases[] = {
        {"list of an object", FakeSupportDesk::fetchPath, "{}", listCall, u"Unexpected ticket list response"_s},
        {"detail of a list", FakeSupportDesk::fetchPath, "[]", detailCall, u"Unexpected ticket detail response"_s},
        {"create with digits in a text", FakeSupportDesk::savePath, R"("12")", createCall,
         u"Panel did not return ticket id"_s},
        {"access address missing", FakeSupportDesk::accessUrlPath, "{}", accessCall,
         u"Unexpected string field in attachment response"_s},
    };
    for (const Case &c : cases) {
        // The envelope reports success, so only the check on the shape of its data can make the
        // call fail.
        desk.failNext(c.path, FakeResponse::json(R"({"status":"success","data":)" + c.data + "}"));
        const auto outcome = run(c.call());
        EXPECT_EQ(outcome.errorText(), c.error) << c.name;
    }
}

TEST_F(TicketClientsTest, rejectedSignInEndsTheSession)
{
    desk.failNext(FakeSupportDesk::fetchPath, FakeResponse::json(R"({"message":"Unauthenticated."})", 401));
    const auto outcome = run(tickets.list(u"tok"_s));
    EXPECT_THROW(pannel_testing::rethrow(outcome), common::ApiException);
    // The sign-out may follow the failed call a little later, so it is waited for. It must happen
    // exactly once.
    EXPECT_TRUE(waitUntil([&] { return signOuts == 1; }));
}

TEST_F(TicketClientsTest, uploadSendsSlotPutAndConfirmation)
{
    const QByteArray bytes(70000, 'x');
    const QString path = writeFile(u"shot.PNG"_s, bytes);
    std::vector<std::pair<qint64, qint64>> progress;
    // The display name differs from the name on disk in its first letter, which shows below that
    // the slot request uses the argument and not the path.
    const auto uploaded = run(attachments.upload(
        u"tok"_s, u"Shot.PNG"_s, path, [&](qint64 sent, qint64 total) { progress.emplace_back(sent, total); }, 42));
    ASSERT_TRUE(uploaded.value) << uploaded.errorText().toStdString();

    const Json slotBody = bodyOf(desk.requests(FakeSupportDesk::uploadUrlPath).last());
    // The size is that of the file on disk, and the MIME type comes from the extension in spite of
    // its capitals.
    EXPECT_EQ(slotBody.dump(), R"({"file_name":"Shot.PNG","file_size":70000,"mime_type":"image/png","ticket_id":42})");
    // The value returned is the attachment id, under which the desk keeps the bytes it received.
    EXPECT_EQ(desk.storedUploads().value(*uploaded.value), bytes);
    const auto put = desk.requests(FakeSupportDesk::storePath).last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.header("content-type"), "image/png");
    EXPECT_EQ(put.header("content-length"), "70000");
    // The storage is not the panel: the user's token and the client's own headers must not travel
    // with the PUT.
    EXPECT_TRUE(put.header("Authorization").isEmpty());
    EXPECT_TRUE(put.header("app").isEmpty());
    EXPECT_FALSE(put.header("User-Agent").startsWith("Qel/"));
    // The confirmation hands back both the id and the upload token from the slot; the desk forms
    // that token from the id.
    EXPECT_EQ(bodyOf(desk.requests(FakeSupportDesk::completePath).last()).dump(),
              R"({"attachment_id":)" + std::to_string(*uploaded.value) + R"(,"upload_token":"token-)"
                  + std::to_string(*uploaded.value) + R"("})");
    ASSERT_FALSE(progress.empty());
    // Only the final report is fixed, with everything sent. How many come before it depends on how
    // the body is split.
    EXPECT_EQ(progress.back(), std::make_pair(qint64(70000), qint64(70000)));

    run(attachments.upload(u"tok"_s, u"notes.txt"_s, writeFile(u"notes.txt"_s, "n"), {}, std::nullopt));
    const Json withoutTicket = bodyOf(desk.requests(FakeSupportDesk::uploadUrlPath).last());
    // Without a ticket the key is left out altogether, not sent as null. The empty progress
    // callback in this call is allowed as well.
    EXPECT_FALSE(withoutTicket.contains("ticket_id"));
}

TEST_F(TicketClientsTest, stalledPutFailsAfterThirtySecondsWithoutProgress)
{
    FakeResponse stall;
    stall.stall = true;
    desk.failNextUpload(stall);
    // Declared before the upload starts because the callback writes to it by reference until the
    // upload ends.
    qint64 sentBytes = 0;
    auto watched = testing_support::watch(attachments.upload(u"tok"_s, u"a.bin"_s, writeFile(u"a.bin"_s, "abc"),
                                                             [&](qint64 sent, qint64) { sentBytes = sent; }, {}));
    // The stall is counted from the last byte out, which the client may learn
    // of after the desk has the request.
    ASSERT_TRUE(waitUntil([&] { return desk.requests(FakeSupportDesk::storePath).size() == 1 && sentBytes == 3; }));
    // At 29 seconds the upload must still be waiting, and one more second reaches the limit of 30.
    // Checking both sides catches a limit that is too short as well as one that is too long.
    advance(29s);
    EXPECT_FALSE(watched.done());
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return watched.done(); }));
    // Caught by hand because the kind matters: a stall must be reported as a timeout, not as some
    // other network failure.
    try {
        pannel_testing::rethrow(watched.outcome());
        ADD_FAILURE() << "the stalled upload succeeded";
    } catch (const common::NetworkException &error) {
        EXPECT_EQ(error.kind(), common::NetworkException::Kind::timeout);
    }
    // An upload that did not finish must not be confirmed to the panel.
    EXPECT_TRUE(desk.requests(FakeSupportDesk::completePath).isEmpty());
}

TEST_F(TicketClientsTest, putOutsideTwoHundredsFails)
{
    desk.failNextUpload(FakeResponse::text("denied", 403));
    const auto outcome = run(attachments.upload(u"tok"_s, u"a.bin"_s, writeFile(u"a.bin"_s, "abc"), {}, {}));
    EXPECT_THROW(pannel_testing::rethrow(outcome), common::NetworkException);
    // A refusal by the storage says nothing about the session. Unlike the panel's 401 above, this
    // 403 leaves the user signed in.
    EXPECT_EQ(signOuts, 0);
}

TEST_F(TicketClientsTest, onlyWebAddressesOfTheObjectStorageAreUsed)
{
    // What the panel may hand out, with the panel reached over http and over https.
    const struct
    {
        const char *address;
        bool overHttp;
        bool overHttps;
    } rows[] = {
        {"https://store.example/up?sig=1", true, true},
        {"http://store.example/up", true, false},
        {"file:///etc/passwd", false, false},
        {"FILE:///tmp/x", false, false},
        {"ftp://store.example/up", false, false},
        {"http:///no-host", false, false},
        {"/relative/path", false, false},
        {"data:text/plain,hi", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        const QUrl url(QString::fromLatin1(row.address));
        for (const bool https : {false, true}) {
            // The primary and fallback origins are set alike, so the scheme under test holds
            // whichever of them is in use.
            useOrigin({.primaryOrigin = https ? u"https://panel.example"_s : panel.origin(),
                       .fallbackOrigin = https ? u"https://panel.example"_s : panel.origin(),
                       .endpointListUrl = pannel_testing::deadOrigin()});
            const bool allowed = https ? row.overHttps : row.overHttp;
            if (allowed) {
                EXPECT_NO_THROW(pannel::support::requireStorageAddress(url)) << https;
            } else {
                EXPECT_THROW(pannel::support::requireStorageAddress(url), common::Error) << https;
            }
        }
    }
}

TEST_F(TicketClientsTest, aLocalUploadAddressIsRefusedBeforeAnyFileIsTouched)
{
    const QByteArray kept = "a file the attachment must not overwrite";
    const QString victim = writeFile(u"victim.txt"_s, kept);
    // Everything in the slot is well formed except the kind of address, so the refusal can only
    // come from the address check.
    const Json slot = {{"attachment_id", 5},
                       {"upload_token", "t"},
                       {"upload_url", QUrl::fromLocalFile(victim).toString().toStdString()}};
    desk.failNext(FakeSupportDesk::uploadUrlPath,
                  FakeResponse::json(QByteArray::fromStdString(Json{{"status", "success"}, {"data", slot}}.dump())));
    const auto outcome =
        run(attachments.upload(u"tok"_s, u"a.txt"_s, writeFile(u"a.txt"_s, "attachment bytes"), {}, {}));
    EXPECT_THROW(pannel_testing::rethrow(outcome), common::Error);
    // The error alone would not show when the refusal came. The unchanged content proves that
    // nothing was written to the file first.
    QFile read(victim);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), kept);
    EXPECT_TRUE(desk.requests(FakeSupportDesk::completePath).isEmpty());
}

} // namespace

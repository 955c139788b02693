// One package request against a loopback server: range answers, statuses,
// a stalled body and cancellation, on virtual time.
#include <QtCore/QBuffer>

#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "fake_http_server.h"
#include "package_fixture.h"
#include "updater/package_downloader.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing_support::FakeFile;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using updater::HttpPackageDownloader;
using updater::PackageDownloadRequest;

namespace {

// Starts one download at a time against the loopback server and keeps what it wrote and reported.
// Time-outs run on the virtual clock, the transfers themselves in real time, so tests that move
// the clock by hand first wait until the expected bytes or requests have arrived.
class PackageRequestTest : public ::testing::Test
{
protected:
    struct Run
    {
        testing_support::TaskWatch<std::optional<QString>> watch;
        // The request holds only a bare pointer to this buffer, so the Run must be kept until the
        // download has ended.
        std::shared_ptr<QBuffer> sink;
        std::shared_ptr<QList<std::pair<qint64, qint64>>> progress;
    };

    Run start(qint64 resumeFrom, std::optional<QString> ifRange = std::nullopt, const QByteArray &path = "/p.zip",
              qint64 expectedSize = 0)
    {
        auto sink = std::make_shared<QBuffer>();
        sink->open(QIODevice::WriteOnly);
        auto progress = std::make_shared<QList<std::pair<qint64, qint64>>>();
        PackageDownloadRequest request;
        request.url = server.url(QString::fromLatin1(path)).toString();
        request.sink = sink.get();
        request.resumeFrom = resumeFrom;
        request.expectedSize = expectedSize;
        request.ifRangeEtag = std::move(ifRange);
        request.onReceive = [progress](qint64 received, qint64 total) { progress->append({received, total}); };
        // Reads the fixture's flag whenever it is asked, so a test can cancel a running download
        // by setting it.
        request.isCancelled = [this] { return cancelled; };
        return Run{testing_support::watch(HttpPackageDownloader::_download(std::move(request))), sink, progress};
    }

    // The count includes the bytes kept from before a resume; it is 0 until the first report.
    static qint64 received(const Run &run) { return run.progress->isEmpty() ? 0 : run.progress->last().first; }

    bool finish(Run &run)
    {
        // False when the download is still running after an hour of virtual time, the default
        // limit of driveVirtual().
        return updater_testing::driveVirtual(*time, [&] { return run.watch.done(); });
    }

    // The one-byte default body makes progress easy to predict: a resume from 1000 ends at 1001.
    // An empty `contentRange` leaves the header out.
    static FakeResponse partial(const char *contentRange, const QByteArray &body = "x")
    {
        FakeResponse response = FakeResponse::text(body, 206);
        if (*contentRange) {
            response.headers.append({QByteArrayLiteral("Content-Range"), QByteArray(contentRange)});
        }
        return response;
    }

    testing_support::ScopedVirtualTime time;
    FakeHttpServer server;
    bool cancelled = false;
};

} // namespace

TEST_F(PackageRequestTest, contentRangeMustContinueTheKeptBytes)
{
    struct Row
    {
        const char *name;
        qint64 from;
        const char *contentRange;
        std::optional<qint64> total; // none: RangeIgnoredException
    };
    // The range must start at the requested offset, and its last byte must lie below the length:
    // positions count from 0, so 2000 bytes end at 1999 and "1000-2000/2000" is refused. A length
    // of "*" is accepted and reported as total 0.
    const Row rows[] = {
        {"continues with a length", 1000, "bytes 1000-1999/2000", 2000},
        {"unknown length", 1000, "bytes 1000-1999/*", 0},
        {"case and spaces", 1000, "  BYTES   1000-1999/2000 ", 2000},
        {"starts at 0 for a resume", 1000, "bytes 0-1999/2000", std::nullopt},
        {"last byte at the length", 1000, "bytes 1000-2000/2000", std::nullopt},
        {"last before first", 1000, "bytes 1000-999/2000", std::nullopt},
        {"missing header", 1000, "", std::nullopt},
        {"full request, 206 from 0", 0, "bytes 0-0/1", 1},
        {"full request, 206 from 5", 0, "bytes 5-5/9", std::nullopt},
    };
    for (const auto &row : rows) {
        server.route("GET", "/p.zip", partial(row.contentRange));
        auto run = start(row.from);
        ASSERT_TRUE(finish(run)) << row.name;
        if (row.total) {
            EXPECT_FALSE(run.watch.outcome().error)
                << row.name << ": " << run.watch.outcome().errorText().toStdString();
            ASSERT_FALSE(run.progress->isEmpty()) << row.name;
            EXPECT_EQ(run.progress->last(), std::make_pair(row.from + 1, *row.total)) << row.name;
        } else {
            EXPECT_EQ(run.watch.outcome().errorText(), u"range ignored"_s) << row.name;
            // A refused answer must not touch the sink, or its bytes would be added to the kept
            // part at the wrong place.
            EXPECT_TRUE(run.sink->data().isEmpty()) << row.name;
        }
    }
}

TEST_F(PackageRequestTest, statusesOfARangedRequest)
{
    auto file = std::make_shared<FakeFile>(FakeFile{"0123456789", "\"e1\"", false, {}});
    server.fileRoute("/p.zip", file);

    auto resumed = start(4, u"\"e1\""_s);
    ASSERT_TRUE(finish(resumed));
    // The outer optional says that the task gave a value, the inner one is the validator of the
    // answer. Resuming at 4 in the ten-byte file brings the last six bytes.
    EXPECT_EQ(resumed.watch.outcome().value, std::optional<std::optional<QString>>(u"\"e1\""_s));
    EXPECT_EQ(resumed.sink->data(), "456789");
    const auto sent = server.requestsTo("/p.zip").last();
    EXPECT_EQ(sent.header("Range"), "bytes=4-");
    EXPECT_EQ(sent.header("If-Range"), "\"e1\"");

    // The validator changed: the whole file with 200, refused before a byte is written.
    auto changed = start(4, u"\"old\""_s);
    ASSERT_TRUE(finish(changed));
    EXPECT_EQ(changed.watch.outcome().errorText(), u"range ignored"_s);
    EXPECT_TRUE(changed.sink->data().isEmpty());

    // The ten bytes have positions 0 to 9, so offset 10 asks for a range past the end.
    auto beyond = start(10);
    ASSERT_TRUE(finish(beyond));
    EXPECT_EQ(beyond.watch.outcome().errorText(), u"range not satisfiable"_s);

    auto full = start(0);
    ASSERT_TRUE(finish(full));
    EXPECT_EQ(full.sink->data(), "0123456789");
    // A download from the start must send no Range header, so that a plain 200 is the expected
    // answer.
    EXPECT_TRUE(server.requestsTo("/p.zip").last().header("Range").isEmpty());

    server.route("GET", "/p.zip", FakeResponse::text("gone", 404));
    auto missing = start(0);
    ASSERT_TRUE(finish(missing));
    EXPECT_TRUE(missing.watch.outcome().error);
}

TEST_F(PackageRequestTest, bodyWithoutLengthReportsNoTotal)
{
    FakeResponse response = FakeResponse::text(updater_testing::patterned(5000));
    response.omitLength = true;
    server.route("GET", "/p.zip", response);
    auto run = start(0);
    ASSERT_TRUE(finish(run));
    EXPECT_FALSE(run.watch.outcome().error) << run.watch.outcome().errorText().toStdString();
    EXPECT_EQ(run.sink->data().size(), 5000);
    ASSERT_FALSE(run.progress->isEmpty());
    // A total of 0 stands for an unknown length; the received count still reaches the full 5000.
    EXPECT_EQ(run.progress->last(), std::make_pair(qint64(5000), qint64(0)));
}

TEST_F(PackageRequestTest, thirtySecondsOfSilenceStallsButTwentyNineDoNot)
{
    FakeResponse silent = FakeResponse::text(updater_testing::patterned(100));
    silent.stallAfterBytes = 0;
    server.route("GET", "/silent.zip", silent);
    auto stalled = start(0, std::nullopt, "/silent.zip");
    // Makes sure the request is at the server before virtual time moves, so the time-out measures
    // the silence of the answer.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo("/silent.zip").size() == 1; }));
    ASSERT_TRUE(finish(stalled));
    EXPECT_EQ(stalled.watch.outcome().errorText(), u"download stalled"_s);

    // Forty bytes in steps of ten have three gaps of 29 s, 87 s in all. The download can only
    // succeed if the 30 s limit starts anew with the bytes that arrive.
    FakeResponse slow = FakeResponse::text(updater_testing::patterned(40));
    slow.paceBytes = 10;
    slow.paceInterval = 29s;
    server.route("GET", "/slow.zip", slow);
    auto steady = start(0, std::nullopt, "/slow.zip");
    ASSERT_TRUE(testing_support::waitUntil([&] { return received(steady) == 10; }));
    for (qint64 expected : {20, 30, 40}) {
        time->advance(29s);
        // The bytes must be read before the clock moves again; otherwise the next 29 s would add
        // to the last gap and pass the limit.
        ASSERT_TRUE(testing_support::waitUntil([&] { return received(steady) == expected; })) << expected;
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return steady.watch.done(); }));
    EXPECT_FALSE(steady.watch.outcome().error) << steady.watch.outcome().errorText().toStdString();
}

TEST_F(PackageRequestTest, cancelWhileConnectingEndsWithinTheCancelPoll)
{
    server.route("GET", "/p.zip", FakeResponse{.stall = true});
    auto run = start(0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo("/p.zip").size() == 1; }));
    cancelled = true;
    // The server never answers, so only the check of the flag can end the download within these
    // 200 ms.
    time->advance(200ms);
    ASSERT_TRUE(testing_support::waitUntil([&] { return run.watch.done(); }));
    EXPECT_FALSE(run.watch.outcome().error);
    // Cancelling is no error: the task gives a value, and the validator inside it is empty.
    EXPECT_EQ(run.watch.outcome().value, std::optional<std::optional<QString>>(std::optional<QString>()));
}

// The flood is 400 times the release size. With a length or a range total the excess is known from
// the headers and nothing may be written; without one the download has to count the bytes as they
// come.
TEST_F(PackageRequestTest, noMoreThanTheReleaseSizeReachesTheDisk)
{
    constexpr qint64 size = 20'000;
    const QByteArray flood = updater_testing::patterned(8'000'000);
    FakeResponse announced = FakeResponse::text(flood);
    FakeResponse unannounced = FakeResponse::text(flood);
    unannounced.omitLength = true;
    FakeResponse resumed = FakeResponse::text(flood, 206);
    resumed.headers.append({QByteArrayLiteral("Content-Range"), QByteArrayLiteral("bytes 100-7999999/8000000")});
    const struct
    {
        const char *name;
        FakeResponse response;
        qint64 from;
        qint64 maxWritten;
    } rows[] = {
        {"a length beyond the size fails before the body", announced, 0, 0},
        {"a body without length stops at the size", unannounced, 0, size},
        {"a resumed range beyond the size fails before the body", resumed, 100, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        server.route("GET", "/big.zip", row.response);
        auto run = start(row.from, std::nullopt, "/big.zip", size);
        ASSERT_TRUE(finish(run));
        ASSERT_TRUE(run.watch.outcome().error);
        EXPECT_TRUE(run.watch.outcome().errorText().startsWith(u"the package is larger"_s))
            << run.watch.outcome().errorText().toStdString();
        // For the resumed row this reads: written + 100 <= max(0, 100), so nothing may be written.
        // The row without a length allows up to 20,000 bytes.
        EXPECT_LE(run.sink->data().size() + row.from, std::max(row.maxWritten, row.from));
        EXPECT_EQ(run.sink->data(), flood.left(run.sink->data().size()));
    }

    // The size itself is fine.
    server.route("GET", "/exact.zip", FakeResponse::text(flood.left(size)));
    // The boundary case: a body of exactly the expected size must pass, so the limit refuses only
    // what goes beyond it.
    auto exact = start(0, std::nullopt, "/exact.zip", size);
    ASSERT_TRUE(finish(exact));
    EXPECT_FALSE(exact.watch.outcome().error) << exact.watch.outcome().errorText().toStdString();
    EXPECT_EQ(exact.sink->data().size(), size);
}

// The gaps stay below the 30 s stall limit, so only the deadline for the whole transfer can end
// this download. The last check covers a large package: 200,000,000 / 16,384 gives 12,207 whole
// seconds, about 3.4 hours, as the least time allowed.
TEST_F(PackageRequestTest, aTrickleEndsAtADeadlineScaledToTheSize)
{
    // One byte every 29 s never stalls, but would take months.
    constexpr qint64 size = 20'000;
    FakeResponse trickle = FakeResponse::text(updater_testing::patterned(size));
    trickle.paceBytes = 1;
    trickle.paceInterval = 29s;
    server.route("GET", "/trickle.zip", trickle);
    const qint64 startedAt = time->nowMs();
    auto run = start(0, std::nullopt, "/trickle.zip", size);
    // finish() gives up after a virtual hour, so the deadline for this size has to fall within it.
    ASSERT_TRUE(finish(run));
    EXPECT_EQ(run.watch.outcome().errorText(), u"download took too long"_s);
    const qint64 allowed = updater::packageTransferDeadline(size).count();
    EXPECT_GE(time->nowMs() - startedAt, allowed);
    // Leaves room for one more interval between bytes after the deadline.
    EXPECT_LT(time->nowMs() - startedAt, allowed + 29'000);
    // A slow link still has time: 16 KiB a second over the whole package.
    EXPECT_GE(updater::packageTransferDeadline(200'000'000), std::chrono::milliseconds(200'000'000 / 16'384 * 1000));
}

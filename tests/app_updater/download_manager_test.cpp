// The verified, resumable download of a release against loopback servers:
// reuse, resume, mirrors, verification, disk space, the ceiling of a release
// without a size, and cancellation.
#include "updater/download_manager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "command_standins.h"
#include "fake_http_server.h"
#include "package_fixture.h"

using namespace Qt::StringLiterals;
using updater_testing::readAll;
using updater_testing::writeAll;
using namespace std::chrono_literals;
using testing_support::FakeFile;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using updater::AppUpdateInfo;
using updater::DownloadManager;
using updater::UpdateFailReason;
using updater::UpdateFlowState;
using updater_testing::patterned;
using updater_testing::releaseOf;

namespace {

// Fixture for fetches against a loopback server, run on virtual time with a scripted df and a
// temporary updates directory. Tests start a fetch with start() or run(), drive the clock until it
// is done, and then check the outcome, the files on disk and the requests the server saw.
class DownloadTest : public ::testing::Test
{
protected:
    // An empty df answer does not stop a download, so the disk check takes effect just where a
    // test scripts a table of its own.
    DownloadTest() { df.script(u"df"_s, {}); }

    // Managers made here share one directory, so a later one finds the partial and ready files an
    // earlier one left. The key set here is the one the packages are checked against.
    std::unique_ptr<DownloadManager> manager()
    {
        auto made = std::make_unique<DownloadManager>(dir.path());
        made->setPublicKey(updater_testing::SigningKey::instance().publicBase64());
        return made;
    }

    struct Fetch
    {
        testing_support::TaskWatch<UpdateFlowState> watch;
        // Shared with the listener, which keeps its own reference, so the list stays valid even if
        // the listener outlives this struct.
        std::shared_ptr<QList<UpdateFlowState>> states;
    };

    // Returns without waiting; the caller has to drive the clock. Whatever `also` captures by
    // reference must live until the fetch has ended.
    Fetch start(DownloadManager &m, const AppUpdateInfo &release,
                std::function<void(const UpdateFlowState &)> also = {})
    {
        auto states = std::make_shared<QList<UpdateFlowState>>();
        auto listener = [states, also](const UpdateFlowState &s) {
            // Recorded before `also` runs, so a callback that cancels the fetch finds its own
            // state already in the list.
            states->append(s);
            if (also) {
                also(s);
            }
        };
        return Fetch{testing_support::watch(m.fetchPackage(listener, release)), states};
    }

    UpdateFlowState run(DownloadManager &m, const AppUpdateInfo &release)
    {
        auto fetch = start(m, release);
        // EXPECT instead of ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(updater_testing::driveVirtual(*time, [&] { return fetch.watch.done(); }));
        // A fetch that ended without a value yields a default state, so the caller's comparison
        // decides instead of an empty optional being read.
        return fetch.watch.outcome().value.value_or(UpdateFlowState{});
    }

    QString url(const char *path) const { return server.url(QString::fromLatin1(path)).toString(); }
    // With the first test's release this gives download/20261122-App_2.zip.part; its metadata lies
    // beside it with .meta added.
    QString part(const AppUpdateInfo &r) const
    {
        return dir.filePath(u"download/"_s + DownloadManager::packageFileName(r) + u".part"_s);
    }
    QString ready(const AppUpdateInfo &r) const
    {
        return dir.filePath(u"ready/"_s + DownloadManager::packageFileName(r));
    }

    static UpdateFlowState failed(UpdateFailReason reason) { return updater::UpdateFlowFailed{reason}; }

    // Leaves the first `kept` bytes of `content` as a partial download with
    // matching metadata (and an ETag when given).
    void keepPartial(const AppUpdateInfo &r, const QByteArray &bytes, const char *etag = nullptr)
    {
        // The bytes are written as given, so a test can also leave too many or wrong ones.
        writeAll(part(r), bytes);
        // Build and digest tie the bytes to one release; if either differs, the manager starts
        // from the first byte.
        nlohmann::json meta = {{"schema", 1}, {"build", r.build}, {"sha256", r.package.sha256.toStdString()}};
        // Without an ETag the key is left out, and the partial file is still resumed, just without
        // a validator.
        if (etag) {
            meta["etag"] = etag;
        }
        writeAll(part(r) + u".meta"_s, QByteArray::fromStdString(meta.dump()));
    }

    // Members are destroyed in reverse order: the server and the directory go first, and virtual
    // time lasts until the end.
    testing_support::ScopedVirtualTime time;
    testing_support::CommandStandins df{{u"df"_s}};
    QTemporaryDir dir;
    FakeHttpServer server;
};

} // namespace

TEST_F(DownloadTest, freshDownloadIsVerifiedMovedAndRecorded)
{
    const QByteArray content = patterned(200000);
    server.fileRoute("/a/App%202.zip", std::make_shared<FakeFile>(FakeFile{content, "\"e\"", false, {}}));
    const auto release = releaseOf(content, 20261122, url("/a/App%202.zip?sig=secret"));
    // The build number goes in front, the query is dropped, and the encoded space of App%202.zip
    // becomes an underscore.
    EXPECT_EQ(DownloadManager::packageFileName(release), u"20261122-App_2.zip"_s);
    auto m = manager();
    auto fetch = start(*m, release);
    ASSERT_TRUE(updater_testing::driveVirtual(*time, [&] { return fetch.watch.done(); }));
    const auto result = fetch.watch.outcome().value.value_or(UpdateFlowState{});
    ASSERT_EQ(result, UpdateFlowState(updater::UpdateFlowReady{ready(release)}));
    EXPECT_EQ(readAll(ready(release)), content);
    EXPECT_FALSE(QFile::exists(part(release)));
    EXPECT_FALSE(QFile::exists(part(release) + u".meta"_s));
    // The sequence needs a downloading, a verifying and a final state; the check also keeps the
    // index size - 2 below valid.
    ASSERT_GE(fetch.states->size(), 3);
    EXPECT_TRUE(std::holds_alternative<updater::UpdateFlowDownloading>(fetch.states->first()));
    EXPECT_EQ(fetch.states->at(fetch.states->size() - 2), UpdateFlowState(updater::UpdateFlowVerifying{}));
    // The manager also records the outcome on disk, in state.json directly under its directory.
    const auto state = nlohmann::json::parse(readAll(dir.filePath(u"state.json"_s)).toStdString());
    EXPECT_EQ(state["state"], "READY");
    EXPECT_EQ(state["package_path"], ready(release).toStdString());
    EXPECT_EQ(state["to_build"], 20261122);
    // The trailing Z marks the time as UTC in ISO 8601.
    EXPECT_TRUE(QString::fromStdString(state["updated_at"]).endsWith(u'Z'));

    // Again: the ready file is reused without a request.
    server.clearRequests();
    EXPECT_EQ(run(*m, release), UpdateFlowState(updater::UpdateFlowReady{ready(release)}));
    EXPECT_TRUE(server.requests().isEmpty());

    // A damaged ready file is fetched again.
    writeAll(ready(release), "damaged");
    EXPECT_EQ(run(*m, release), UpdateFlowState(updater::UpdateFlowReady{ready(release)}));
    // The name of a ready file is not enough for reuse: its seven wrong bytes lead to one full
    // download that replaces them.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(readAll(ready(release)), content);
}

TEST_F(DownloadTest, resumesWithTheStoredValidatorAndCountsKeptBytes)
{
    const QByteArray content = patterned(5000);
    server.fileRoute("/p.zip", std::make_shared<FakeFile>(FakeFile{content, "\"v7\"", false, {}}));
    const auto release = releaseOf(content, 300, url("/p.zip"));
    // Keeps offsets 0 to 999 together with the ETag the server still reports, so the resume can
    // succeed.
    keepPartial(release, content.left(1000), "\"v7\"");
    auto m = manager();
    Fetch fetch = start(*m, release);
    ASSERT_TRUE(updater_testing::driveVirtual(*time, [&] { return fetch.watch.done(); }));
    EXPECT_EQ(*fetch.watch.outcome().value, UpdateFlowState(updater::UpdateFlowReady{ready(release)}));
    const auto sent = server.requestsTo("/p.zip");
    ASSERT_EQ(sent.size(), 1);
    // With 1000 bytes on disk the next offset is 1000; the open end asks for the remaining 4000.
    EXPECT_EQ(sent[0].header("Range"), "bytes=1000-");
    // If-Range makes the server send the rest just when the ETag still matches; otherwise it
    // answers with the whole file, and old and new bytes are not mixed.
    EXPECT_EQ(sent[0].header("If-Range"), "\"v7\"");
    const auto first = std::get<updater::UpdateFlowDownloading>(fetch.states->first());
    // Progress includes the kept bytes: the first report is 1000 plus what has just arrived, out
    // of 5000 and not out of the remaining 4000.
    EXPECT_GT(first.received, 1000);
    EXPECT_EQ(first.total, 5000);
}

TEST_F(DownloadTest, partialFilesThatCannotBeTrustedStartOver)
{
    const QByteArray content = patterned(5000);
    // Kept in a variable because the server reads the same object, so a row can change its
    // behaviour without a new route.
    auto file = std::make_shared<FakeFile>(FakeFile{content, "\"v\"", false, {}});
    server.fileRoute("/p.zip", file);
    const auto release = releaseOf(content, 300, url("/p.zip"));
    auto m = manager();

    struct Row
    {
        const char *name;
        std::function<void()> prepare;
        QList<QByteArray> ranges; // the Range headers sent, in order
    };
    // An empty entry stands for a request without a Range header: {""} is one full download, while
    // {"bytes=1000-", ""} is a resume attempt followed by a full one.
    const Row rows[] =
        {
            {"metadata of another build",
             [&] {
        keepPartial(release, content.left(1000));
        // Overwrites the matching metadata that keepPartial has just written, so the order of
        // these two calls matters.
        writeAll(part(release) + u".meta"_s,
                 R"({"schema":1,"build":299,"sha256":")" + release.package.sha256.toLatin1() + "\"}");
             },
             {""}},
            {"metadata of another digest",
             [&] {
        keepPartial(release, content.left(1000));
        // 64 hex digits keep the digest well formed; it simply belongs to other content.
        writeAll(part(release) + u".meta"_s, R"({"schema":1,"build":300,"sha256":")" + QByteArray(64, 'a') + "\"}");
             },
             {""}},
              {"longer than the package", [&] { keepPartial(release, content + "extra"); }, {""}},
              {"server ignores the range",
               [&] {
        // The setting outlives this row, so the next one has to switch it off again.
        file->ignoreRange = true;
        keepPartial(release, content.left(1000));
               },
               {"bytes=1000-", ""}},
        {"resumed bytes that do not match: one clean pass",
         [&] {
        file->ignoreRange = false;
        // Length and metadata fit, but the bytes come from another pattern. The resume itself
        // succeeds, and the mismatch shows in the digest of the whole file, after which one pass
        // from the start follows.
        keepPartial(release, patterned(1000, 7));
         },
         {"bytes=1000-", ""}},
        };
    for (const auto &row : rows) {
        // Without this the ready file of the previous row would be reused and no request sent.
        QFile::remove(ready(release));
        server.clearRequests();
        row.prepare();
        EXPECT_EQ(run(*m, release), UpdateFlowState(updater::UpdateFlowReady{ready(release)})) << row.name;
        QList<QByteArray> ranges;
        for (const auto &request : server.requestsTo("/p.zip")) {
            ranges.append(request.header("Range"));
        }
        // Comparing whole lists checks the number of requests as well as their order.
        EXPECT_EQ(ranges, row.ranges) << row.name;
        EXPECT_EQ(readAll(ready(release)), content) << row.name;
    }
}

TEST_F(DownloadTest, aMirrorContinuesTheBytesOfAStalledUrl)
{
    const QByteArray content = patterned(8000);
    FakeResponse stalling;
    // The connection stays open but goes quiet after 3000 of 8000 bytes, so virtual time has to
    // run until the manager gives up on this URL.
    stalling.stallAfterBytes = 3000;
    server.fileRoute("/main.zip", std::make_shared<FakeFile>(FakeFile{content, "\"m\"", false, stalling}));
    server.fileRoute("/mirror.zip", std::make_shared<FakeFile>(FakeFile{content, "\"m\"", false, {}}));
    // The empty first mirror must be passed over without ending the attempt.
    const auto release = releaseOf(content, 300, url("/main.zip"), {QString(), url("/mirror.zip")});
    auto m = manager();
    EXPECT_EQ(run(*m, release), UpdateFlowState(updater::UpdateFlowReady{ready(release)}));
    const auto mirror = server.requestsTo("/mirror.zip");
    ASSERT_EQ(mirror.size(), 1);
    // The 3000 bytes from the main URL are kept, so the mirror sends offsets 3000 to 7999.
    EXPECT_EQ(mirror[0].header("Range"), "bytes=3000-");
    // The validator learned from the main URL is sent to the mirror too; both serve the same ETag,
    // so the range is honoured.
    EXPECT_EQ(mirror[0].header("If-Range"), "\"m\"");
}

TEST_F(DownloadTest, verificationFailuresAndTheirFiles)
{
    const QByteArray content = patterned(4000);
    server.fileRoute("/p.zip", std::make_shared<FakeFile>(FakeFile{content, {}, false, {}}));
    auto m = manager();

    AppUpdateInfo wrongDigest = releaseOf(content, 300, url("/p.zip"));
    // A well-formed digest that this content does not have.
    wrongDigest.package.sha256 = QString(64, u'0');
    EXPECT_EQ(run(*m, wrongDigest), failed(UpdateFailReason::hashMismatch));
    // Resumed bytes get a second pass on a mismatch, since the kept part may be at fault; here
    // everything came fresh.
    EXPECT_EQ(server.requestsTo("/p.zip").size(), 1) << "a fresh pass gets no second one";
    // Rejected bytes are deleted, so a later attempt cannot resume from them.
    EXPECT_FALSE(QFile::exists(part(wrongDigest)));

    // Each case has its own build number and with it its own file names, so nothing left by one
    // can affect the next.
    AppUpdateInfo shortSignature = releaseOf(content, 301, url("/p.zip"));
    // Valid Base64 of 63 bytes: the digest still matches, so the failure comes from the signature.
    shortSignature.package.signature = QString::fromLatin1(QByteArray(63, 'x').toBase64());
    EXPECT_EQ(run(*m, shortSignature), failed(UpdateFailReason::signatureInvalid));

    AppUpdateInfo foreignKey = releaseOf(content, 302, url("/p.zip"));
    // Replaces the key in the shared manager, so this case has to stay last.
    m->setPublicKey(QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    EXPECT_EQ(run(*m, foreignKey), failed(UpdateFailReason::signatureInvalid));
    EXPECT_FALSE(QFile::exists(part(foreignKey)));
}

TEST_F(DownloadTest, lowFreeSpaceFailsBeforeAnyRequest)
{
    df.script(u"df"_s, "Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/x 100 99 7 99% /\n");
    const QByteArray content = patterned(8000);
    server.fileRoute("/p.zip", std::make_shared<FakeFile>(FakeFile{content, {}, false, {}}));
    const auto release = releaseOf(content, 300, url("/p.zip"));
    auto m = manager();
    // Available is 7 blocks of 1024 bytes, or 7168, which is less than the 8000 bytes of the
    // package.
    EXPECT_EQ(run(*m, release), failed(UpdateFailReason::diskFull));
    EXPECT_TRUE(server.requests().isEmpty());
    ASSERT_EQ(df.callsOf(u"df"_s).size(), 1);
    // -k fixes the unit at 1024 bytes, and the path makes df report the filesystem that holds the
    // downloads.
    EXPECT_EQ(df.callsOf(u"df"_s)[0].arguments, (QStringList{u"-k"_s, dir.path()}));
}

TEST_F(DownloadTest, aReleaseWithoutASizeIsHeldToTheCeiling)
{
    constexpr qint64 ceiling = 20'000;
    const QByteArray flood = patterned(8'000'000);
    const std::string overCeiling = "the package is larger than the 20000 bytes allowed without a stated size";
    FakeResponse unannounced = FakeResponse::text(flood);
    // Without a length there is nothing to refuse up front; the overrun shows by counting the
    // bytes as they arrive.
    unannounced.omitLength = true;
    // One byte every 29 s never stalls, but would take months.
    FakeResponse trickle = FakeResponse::text(flood.left(ceiling));
    // The body is exactly 20000 bytes long, so it stays within the ceiling and the time limit has
    // to end it.
    trickle.paceBytes = 1;
    trickle.paceInterval = 29s;
    const struct
    {
        const char *name;
        FakeResponse response;
        QByteArray content;
        std::string reason;
    } rows[] = {
        {"a length beyond the ceiling", FakeResponse::text(flood), flood, overCeiling},
        {"a body without length", unannounced, flood, overCeiling},
        {"a trickle within the ceiling", trickle, flood.left(ceiling), "download took too long"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        server.route("GET", "/unsized.zip", row.response);
        AppUpdateInfo release = releaseOf(row.content, 300, url("/unsized.zip"));
        // Size zero means that no size is stated, which is what brings the ceiling into play.
        release.package.size = 0;
        auto m = manager();
        m->setUnsizedPackageCeiling(ceiling);
        qint64 mostReceived = 0;
        const qint64 startedAt = time->nowMs();
        auto fetch = start(*m, release, [&](const UpdateFlowState &s) {
            if (const auto *downloading = std::get_if<updater::UpdateFlowDownloading>(&s)) {
                // Keeps the peak and not the last value, so a brief overrun would show even if a
                // later report were lower.
                mostReceived = std::max(mostReceived, downloading->received);
            }
        });
        ASSERT_TRUE(updater_testing::driveVirtual(*time, [&] { return fetch.watch.done(); }));
        EXPECT_EQ(*fetch.watch.outcome().value, failed(UpdateFailReason::network));
        EXPECT_LE(mostReceived, ceiling);
        // QFileInfo reports size 0 for a missing file, so this holds whether or not the partial
        // file was kept.
        EXPECT_LE(QFileInfo(part(release)).size(), ceiling);
        EXPECT_FALSE(QFile::exists(ready(release)));
        const auto state = nlohmann::json::parse(readAll(dir.filePath(u"state.json"_s)).toStdString());
        EXPECT_EQ(state["state"], "FAILED");
        // The rows share the network failure; the recorded reason tells which limit ended the
        // transfer.
        EXPECT_EQ(state["reason"], row.reason);
        // The extra 29000 ms are one pace interval, leaving room for an end that comes with the
        // next byte.
        EXPECT_LE(time->nowMs() - startedAt, updater::packageTransferDeadline(ceiling).count() + 29'000);
        // The rows share build 300 and so one file name; a leftover would be resumed by the next
        // row.
        QFile::remove(part(release));
    }

    // The free space that ceiling needs is checked before any request.
    df.script(u"df"_s, "Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/x 100 60 39 61% /\n");
    server.clearRequests();
    AppUpdateInfo release = releaseOf(flood, 301, url("/unsized.zip"));
    release.package.size = 0;
    auto m = manager();
    m->setUnsizedPackageCeiling(ceiling);
    // 39 free blocks are 39936 bytes, more than the ceiling of 20000 but less than twice that, so
    // room for the ceiling alone is not enough.
    EXPECT_EQ(run(*m, release), failed(UpdateFailReason::diskFull));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DownloadTest, cancelKeepsThePartialFileForANewManager)
{
    const QByteArray content = patterned(6000);
    auto file = std::make_shared<FakeFile>(FakeFile{content, "\"c\"", false, {}});
    server.fileRoute("/p.zip", file);
    const auto release = releaseOf(content, 300, url("/p.zip"));

    // Cancelled while verifying: the bytes stay for the next attempt.
    auto first = manager();
    auto fetch = start(*first, release, [&](const UpdateFlowState &s) {
        if (std::holds_alternative<updater::UpdateFlowVerifying>(s)) {
            // Cancels from inside the listener, so cancel() has to work while the manager is
            // reporting a state.
            first->cancel();
        }
    });
    ASSERT_TRUE(updater_testing::driveVirtual(*time, [&] { return fetch.watch.done(); }));
    EXPECT_EQ(*fetch.watch.outcome().value, failed(UpdateFailReason::cancelled));
    // Unlike a failed verification, a cancel deletes nothing: all 6000 bytes remain.
    EXPECT_EQ(readAll(part(release)), content);
    // A cancel is recorded as IDLE and not as FAILED.
    EXPECT_EQ(nlohmann::json::parse(readAll(dir.filePath(u"state.json"_s)).toStdString())["state"], "IDLE");

    // Cancelled during the transfer, then resumed by another manager.
    QFile::remove(part(release));
    // The complete partial file was removed above, so there is something to transfer again; the
    // server now stops after 2500 bytes.
    file->shape.stallAfterBytes = 2500;
    auto second = manager();
    auto stalled = start(*second, release);
    // The clock is not driven here, since moving it could let the stall time out before the
    // cancel.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        // The list is empty until the first report, and last() must not be called on an empty
        // list.
        const auto *last =
            stalled.states->isEmpty() ? nullptr : std::get_if<updater::UpdateFlowDownloading>(&stalled.states->last());
        return last && last->received == 2500;
    }));
    second->cancel();
    ASSERT_TRUE(updater_testing::driveVirtual(*time, [&] { return stalled.watch.done(); }));
    EXPECT_EQ(*stalled.watch.outcome().value, failed(UpdateFailReason::cancelled));

    file->shape.stallAfterBytes.reset();
    server.clearRequests();
    // Nothing is passed on in memory; the new manager learns of the 2500 bytes from the files.
    auto third = manager();
    EXPECT_EQ(run(*third, release), UpdateFlowState(updater::UpdateFlowReady{ready(release)}));
    EXPECT_EQ(server.requestsTo("/p.zip").at(0).header("Range"), "bytes=2500-");
}

TEST_F(DownloadTest, aFetchOfAnotherBuildGetsItsOwnPackage)
{
    const QByteArray a = patterned(3000, 1);
    const QByteArray b = patterned(3000, 2);
    FakeResponse slow;
    // 3000 bytes at 1000 per second keep the first fetch running while the other two are started.
    slow.paceBytes = 1000;
    slow.paceInterval = 1s;
    server.fileRoute("/a.zip", std::make_shared<FakeFile>(FakeFile{a, {}, false, slow}));
    server.fileRoute("/b.zip", std::make_shared<FakeFile>(FakeFile{b, {}, false, {}}));
    const auto releaseA = releaseOf(a, 300, url("/a.zip"));
    const auto releaseB = releaseOf(b, 301, url("/b.zip"));
    auto m = manager();
    auto first = start(*m, releaseA);
    // The same build again joins the running transfer; the single request for /a.zip checked at
    // the end shows it.
    auto joined = start(*m, releaseA);
    // Another build must not be handed the running fetch's result, though it is asked for on the
    // same manager.
    auto other = start(*m, releaseB);
    ASSERT_TRUE(updater_testing::driveVirtual(
        *time, [&] { return first.watch.done() && joined.watch.done() && other.watch.done(); }));
    EXPECT_EQ(*first.watch.outcome().value, UpdateFlowState(updater::UpdateFlowReady{ready(releaseA)}));
    EXPECT_EQ(*joined.watch.outcome().value, UpdateFlowState(updater::UpdateFlowReady{ready(releaseA)}));
    EXPECT_EQ(*other.watch.outcome().value, UpdateFlowState(updater::UpdateFlowReady{ready(releaseB)}));
    EXPECT_EQ(readAll(ready(releaseB)), b);
    EXPECT_EQ(server.requestsTo("/a.zip").size(), 1);
}

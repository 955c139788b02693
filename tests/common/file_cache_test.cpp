/*
 * Drives a disk cache of downloaded files through its public calls, against a local fake HTTP
 * server and a virtual clock. A fetch stores the reply under the hash of its key, beside an SQLite
 * index, and a lookup then gives back the path and the expiry. The fixture opens a cache in a new
 * temporary directory for each of its tests, and several tests close and reopen it to see what the
 * disk alone preserves. Results are judged by the returned entry, the requests the server recorded
 * and the file names left in the directory. The last test needs none of this and calls the
 * function that turns headers into an expiry.
 */
#include "common/file_cache.h"

#include <memory>
#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "fake_http_server.h"
#include "log_capture.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using common::FileCache;
using common::FileCacheEntry;
using common::FileCacheError;
using common::FileCacheOptions;
using common::NetworkException;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using testing_support::TaskOutcome;

namespace {

// The byte cap a fetch gets when a test names none: 2,097,152 bytes. Tests of the cap pass a
// smaller one or send one byte more than this.
constexpr qint64 iconLimit = 2 * 1024 * 1024;

// The given headers are added after those the text reply already carries, so they do not replace
// any of them.
FakeResponse reply(const QByteArray &body, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    FakeResponse response = FakeResponse::text(body);
    response.headers += headers;
    return response;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so a comparison with an expected body fails as
    // a plain mismatch.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The failure of a task as one word: the kind of its error.
template<typename T>
QString failureOf(const TaskOutcome<T> &outcome)
{
    // This has to come first: a task still running may hold no error yet and would otherwise be
    // reported as "none".
    if (!outcome.done) {
        return u"unfinished"_s;
    }
    if (!outcome.error) {
        return u"none"_s;
    }
    // The error is held as an exception pointer, so throwing it again is the way to find its type.
    try {
        std::rethrow_exception(outcome.error);
    } catch (const FileCacheError &error) {
        // Any other kind of this error is reported as "storage".
        return error.kind() == FileCacheError::Kind::unsupportedAddress ? u"unsupportedAddress"_s : u"storage"_s;
    } catch (const NetworkException &error) {
        // There is no default branch: a kind not listed leaves the handler and ends at "other"
        // below, as does any exception of another type.
        switch (error.kind()) {
        case NetworkException::Kind::connection:
            return u"connection"_s;
        case NetworkException::Kind::timeout:
            return u"timeout"_s;
        case NetworkException::Kind::cancelled:
            return u"cancelled"_s;
        case NetworkException::Kind::badResponse:
            return u"badResponse"_s;
        case NetworkException::Kind::tooLarge:
            return u"tooLarge"_s;
        }
    } catch (...) {
    }
    return u"other"_s;
}

// Owns the server, the clock, the log capture and the cache of one test. Members are built in the
// order they are declared, so the virtual clock is in place before the server is constructed.
class FileCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The request instance is installed before the cache opens and taken away after the cache
        // is gone, so the cache has one for its whole life.
        _requestInstalled.emplace(_request);
        open();
    }
    void TearDown() override
    {
        // The cache is declared before the temporary directory, so without this reset it would be
        // destroyed after that directory was removed.
        cache.reset();
        _requestInstalled.reset();
    }

    // The new cache is constructed before the pointer lets go of the old one. A test that reopens
    // the same directory therefore resets the pointer first, or two caches would be open on one
    // index.
    void open(FileCacheOptions options = {}) { cache = std::make_unique<FileCache>(directory(), options); }
    [[nodiscard]] QString directory() const { return _root.filePath(u"cache"_s); }
    [[nodiscard]] QString indexPath() const { return directory() + u"/index.sqlite"_s; }
    // A file of the user's that no fetch may read.
    [[nodiscard]] QString localFile() const
    {
        // The file lies next to the cache directory, not in it, so it does not show up in files().
        const QString path = _root.filePath(u"secret.txt"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("private");
        }
        return path;
    }
    [[nodiscard]] QStringList files() const
    {
        // Hidden names are listed too, so a temporary file left with a leading dot makes the
        // comparisons fail. Sorting by name lets tests compare with a fixed list.
        return QDir(directory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TaskOutcome<QString> fetch(const QUrl &url, const QString &key, qint64 maxBytes = iconLimit)
    {
        // The task is run to its outcome within this call. A test that must move the clock while a
        // fetch is under way uses watch() and waitUntil() instead.
        return testing_support::runTask(cache->fetch(url, key, maxBytes));
    }
    TaskOutcome<QString> fetch(const QString &path, const QString &key, qint64 maxBytes = iconLimit)
    {
        return fetch(server.url(path), key, maxBytes);
    }

    testing_support::ScopedVirtualTime time;
    testing_support::LogCapture logs;
    FakeHttpServer server;
    std::unique_ptr<FileCache> cache;

private:
    QTemporaryDir _root;
    common::Request _request;
    std::optional<common::ScopedInstance<common::Request>> _requestInstalled;
};

} // namespace

TEST_F(FileCacheTest, aSecondLookupSendsNothing)
{
    server.route("GET", "/icon.png", reply("PNG-1", {{"Cache-Control", "public, max-age=3600"}}));
    const QString key = server.url(u"/icon.png"_s).toString();
    EXPECT_EQ(cache->lookup(key), std::nullopt);

    const auto fetched = fetch(u"/icon.png"_s, key);
    ASSERT_EQ(failureOf(fetched), u"none");
    const QString file = *fetched.value;
    // The path follows from the key alone: the cache directory plus the hash of the key.
    EXPECT_EQ(file, directory() + u'/' + FileCache::keyHash(key));
    EXPECT_EQ(readAll(file), "PNG-1");

    // The second round shows that a lookup does not change the entry: file and expiry stay as the
    // fetch left them.
    for (int round = 0; round < 2; ++round) {
        const auto entry = cache->lookup(key);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->file, file);
        EXPECT_EQ(entry->expiry, time->now().addSecs(3600));
        EXPECT_TRUE(entry->isFreshAt(time->now()));
    }
    EXPECT_EQ(server.requests().size(), 1);
    // Five is the length of "PNG-1"; the size of the index is not counted.
    EXPECT_EQ(cache->totalBytes(), 5);
}

TEST_F(FileCacheTest, anExpiredEntryShowsTheOldFileThenTheNew)
{
    int served = 0;
    // The body carries the number of the request, so the text of a file tells which reply it came
    // from: "PNG-1" or "PNG-2".
    server.route("GET", "/icon.png", [&](const testing_support::RecordedRequest &) {
        served += 1;
        return reply("PNG-" + QByteArray::number(served), {{"Cache-Control", "max-age=60"}});
    });
    const QString key = u"group-icon"_s;
    ASSERT_EQ(failureOf(fetch(u"/icon.png"_s, key)), u"none");
    // One second past max-age=60, so the entry is stale while its file is still there.
    time->advance(61s);

    // What a view does: show what the cache has, and fetch again when stale.
    const auto stale = cache->lookup(key);
    ASSERT_TRUE(stale.has_value());
    EXPECT_FALSE(stale->isFreshAt(time->now()));
    EXPECT_EQ(readAll(stale->file), "PNG-1");

    const auto again = fetch(u"/icon.png"_s, key);
    ASSERT_EQ(failureOf(again), u"none");
    // The same key gives the same path, so a path taken from the stale entry leads to the new
    // content after the refresh.
    EXPECT_EQ(*again.value, stale->file);
    EXPECT_EQ(readAll(*again.value), "PNG-2");
    const auto fresh = cache->lookup(key);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->expiry, time->now().addSecs(60));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(FileCacheTest, twoFetchesOfOneKeyMakeOneRequest)
{
    FakeResponse slow = reply("JPEG");
    // The delay runs on the virtual clock, so the first fetch stays under way until the test
    // advances it. This leaves room for the second call to join.
    slow.delay = 2s;
    server.route("GET", "/att", slow);
    const QString key = u"ticket-att-7"_s;
    // The two addresses differ in their query, so only the shared key can make the cache treat
    // them as one download.
    auto first = testing_support::watch(cache->fetch(server.url(u"/att?sig=1"_s), key, iconLimit));
    auto second = testing_support::watch(cache->fetch(server.url(u"/att?sig=2"_s), key, iconLimit));
    // The request must have arrived before the clock moves; otherwise the delay could start after
    // the advance and not run out.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 1; }));
    time->advance(2s);
    ASSERT_TRUE(testing_support::waitUntil([&] { return first.done() && second.done(); }));
    ASSERT_EQ(failureOf(first.outcome()), u"none");
    ASSERT_EQ(failureOf(second.outcome()), u"none");
    EXPECT_EQ(*first.outcome().value, *second.outcome().value);
    EXPECT_EQ(server.requests().size(), 1);

    // Once it has ended, a fetch of the key goes out again.
    server.route("GET", "/att", reply("JPEG"));
    ASSERT_EQ(failureOf(fetch(u"/att"_s, key)), u"none");
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(FileCacheTest, aFailedFetchKeepsTheOldFile)
{
    // One way for a fetch to fail, with the word failureOf() gives for it. Only the last row
    // lowers the cap, so that 4096 bytes exceed 1024.
    struct Row
    {
        const char *name;
        FakeResponse response;
        QString failure;
        qint64 maxBytes = iconLimit;
    };
    FakeResponse dropped;
    dropped.drop = true;
    FakeResponse stalled;
    stalled.stall = true;
    const Row rows[] = {
        {"server error", FakeResponse::text("boom", 500), u"badResponse"_s},
        {"not found", FakeResponse::text("gone", 404), u"badResponse"_s},
        {"connection dropped", dropped, u"connection"_s},
        {"no answer within the time-out", stalled, u"timeout"_s},
        {"reply over the cap", reply(QByteArray(4096, 'x')), u"tooLarge"_s, 1024},
    };
    const QString key = u"https://cdn.example/icon.png"_s;
    server.route("GET", "/icon.png", reply("OLD", {{"Cache-Control", "max-age=10"}}));
    ASSERT_EQ(failureOf(fetch(u"/icon.png"_s, key)), u"none");
    // The whole entry is kept for comparison, so a failed fetch that altered the path or the
    // expiry would be noticed.
    const FileCacheEntry old = *cache->lookup(key);
    // Eleven seconds are past max-age=10: even a stale file has to survive a failed refresh.
    time->advance(11s);

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, so that the wait for a stalled request below sees the request of
        // this row and not an earlier one.
        server.clearRequests();
        server.route("GET", "/icon.png", row.response);
        auto watched = testing_support::watch(cache->fetch(server.url(u"/icon.png"_s), key, row.maxBytes));
        if (row.response.stall) {
            // The clock may move only once the server has the request, so that the 30 seconds are
            // counted from a download already under way.
            ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requests().isEmpty(); }));
            time->advance(30s); // a download that stalls gives up after 30 s
        }
        ASSERT_TRUE(testing_support::waitUntil([&] { return watched.done(); }));
        EXPECT_EQ(failureOf(watched.outcome()), row.failure);
        EXPECT_EQ(cache->lookup(key), old);
        EXPECT_EQ(readAll(old.file), "OLD");
        // Nothing but the stored file and the index remains, so a failed download leaves no
        // partial file behind, hidden or not.
        EXPECT_EQ(files(), QStringList({FileCache::keyHash(key), u"index.sqlite"_s}));
    }
}

TEST_F(FileCacheTest, onlyHttpAndHttpsAddressesReachTheNetwork)
{
    const QString secret = localFile();
    // Besides foreign schemes the list has an address without a scheme, one without a host and a
    // default-constructed one; all are refused with the same error. The ftp address uses the fake
    // server's own port, so a request sent there would appear in the count below.
    const QUrl addresses[] = {
        QUrl::fromLocalFile(secret),
        QUrl(u"file:///etc/hostname"_s),
        QUrl(u"ftp://127.0.0.1:"_s + QString::number(server.port()) + u"/icon.png"_s),
        QUrl(u"data:image/png;base64,iVBORw0KGgo="_s),
        QUrl(u"qrc:/icons/app.png"_s),
        QUrl(u"javascript:alert(1)"_s),
        QUrl(u"icon.png"_s),
        QUrl(u"http:///no-host"_s),
        QUrl(),
    };
    for (const QUrl &address : addresses) {
        SCOPED_TRACE(address.toString().toStdString());
        EXPECT_EQ(failureOf(fetch(address, address.toString())), u"unsupportedAddress");
        EXPECT_EQ(cache->lookup(address.toString()), std::nullopt);
    }
    // Nor does a redirect lead out of http.
    FakeResponse redirect = FakeResponse::text("", 302);
    // The redirect points at a file that exists and can be read, so the fetch cannot fail merely
    // because the target is missing.
    redirect.headers.append({"Location", QUrl::fromLocalFile(secret).toEncoded()});
    server.route("GET", "/moved", redirect);
    EXPECT_NE(failureOf(fetch(u"/moved"_s, u"moved"_s)), u"none");
    EXPECT_EQ(cache->lookup(u"moved"_s), std::nullopt);

    // The one request is the one for /moved; none of the listed addresses produced any.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(files(), QStringList({u"index.sqlite"_s}));
}

TEST_F(FileCacheTest, anOversizedReplyStoresNothing)
{
    // One byte over the default cap, which is the smallest reply that must be refused.
    server.route("GET", "/huge.png", reply(QByteArray(iconLimit + 1, 'x')));
    server.route("GET", "/exact.png", reply(QByteArray(1024, 'y')));
    EXPECT_EQ(failureOf(fetch(u"/huge.png"_s, u"huge"_s)), u"tooLarge");
    EXPECT_EQ(cache->lookup(u"huge"_s), std::nullopt);
    EXPECT_EQ(files(), QStringList({u"index.sqlite"_s}));
    EXPECT_EQ(cache->totalBytes(), 0);
    // A reply of exactly the cap is kept.
    EXPECT_EQ(failureOf(fetch(u"/exact.png"_s, u"exact"_s, 1024)), u"none");
    EXPECT_EQ(cache->totalBytes(), 1024);
}

TEST_F(FileCacheTest, neitherIndexNorLogHoldsTheKeyOrASignedQuery)
{
    server.route("GET", "/att/42", reply("JPEG"));
    const QString key = u"ticket-att-42"_s;
    const QUrl signedUrl = server.url(u"/att/42?X-Amz-Signature=s3cr3tsig&X-Amz-Credential=AKIDEXAMPLE"_s);
    ASSERT_EQ(failureOf(fetch(signedUrl, key)), u"none");
    // The same signed address now fails, so the log gets both kinds of line, the stored one and
    // the failed one, and both are checked for secrets.
    server.route("GET", "/att/42", FakeResponse::text("no", 500));
    EXPECT_EQ(failureOf(fetch(signedUrl, key)), u"badResponse");
    cache.reset(); // closes the index, so everything is on disk

    const QByteArray index = readAll(indexPath());
    // Finding the hash shows that the index was really read; an empty read would let the checks
    // for absent strings pass without meaning.
    EXPECT_TRUE(index.contains(FileCache::keyHash(key).toLatin1()));
    for (const QByteArray &secret : {QByteArray("s3cr3tsig"), QByteArray("AKIDEXAMPLE"), QByteArray("ticket-att-42")}) {
        EXPECT_FALSE(index.contains(secret)) << secret.constData();
        EXPECT_FALSE(logs.dump().contains(QString::fromLatin1(secret))) << logs.dump().toStdString();
    }
    const QString hash = FileCache::keyHash(key);
    // The log keeps the address up to the path and puts a fixed mark in place of the whole query.
    const QString address = server.url(u"/att/42"_s).toString() + u"?<redacted>"_s;
    EXPECT_TRUE(logs.contains(u"stored "_s + hash + u" from "_s + address)) << logs.dump().toStdString();
    EXPECT_TRUE(logs.contains(u"fetch of "_s + hash + u" from "_s + address + u" failed"_s))
        << logs.dump().toStdString();
}

TEST_F(FileCacheTest, theIndexSurvivesARestart)
{
    // Expires names an absolute time, so the expected expiry can be written out without reference
    // to the clock.
    server.route("GET", "/icon.png", reply("PNG", {{"Expires", "Thu, 01 Jan 2026 06:00:00 GMT"}}));
    ASSERT_EQ(failureOf(fetch(u"/icon.png"_s, u"icon"_s)), u"none");
    const FileCacheEntry before = *cache->lookup(u"icon"_s);
    EXPECT_EQ(before.expiry, QDateTime(QDate(2026, 1, 1), QTime(6, 0), Qt::UTC));

    cache.reset();
    open();
    // Equality covers the whole entry, so the expiry came back from the index as well as the path;
    // the count of one request rules out a new download.
    EXPECT_EQ(cache->lookup(u"icon"_s), before);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(FileCacheTest, aCacheOpenedOnFirstUseReadsItsIndexAtTheFirstLookupOrFetch)
{
    server.route("GET", "/icon.png", reply("PNG", {{"Cache-Control", "max-age=60"}}));
    ASSERT_EQ(failureOf(fetch(u"/icon.png"_s, u"icon"_s)), u"none");
    cache.reset();
    // With the index gone and the file still there, the next opening has to rebuild it. That
    // leaves a log line which shows when the opening happened.
    QFile::remove(indexPath());
    logs.clear();

    open(FileCacheOptions{.openOnFirstUse = true});
    // Constructing the cache with openOnFirstUse has not touched the disk yet; the lookup below
    // creates the index.
    EXPECT_FALSE(QFile::exists(indexPath()));
    EXPECT_FALSE(logs.contains(u"files into the index"_s)) << logs.dump().toStdString();
    const auto entry = cache->lookup(u"icon"_s);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(readAll(entry->file), "PNG");
    EXPECT_TRUE(logs.contains(u"took 1 files into the index"_s)) << logs.dump().toStdString();

    // A fetch is a first use too: the directory it writes into is made first.
    cache.reset();
    // Even the directory is gone now, so the fetch must create it before it can write the download
    // or the index.
    QDir(directory()).removeRecursively();
    open(FileCacheOptions{.openOnFirstUse = true});
    EXPECT_FALSE(QFile::exists(directory()));
    ASSERT_EQ(failureOf(fetch(u"/icon.png"_s, u"icon"_s)), u"none");
    EXPECT_EQ(files(), QStringList({FileCache::keyHash(u"icon"_s), u"index.sqlite"_s}));
}

TEST_F(FileCacheTest, aCorruptIndexIsRebuiltFromTheFiles)
{
    // One way to spoil the index file, applied while no cache has it open.
    struct Row
    {
        const char *name;
        std::function<void(const QString &path)> damage;
    };
    const Row rows[] =
        {
            {"garbage",
             [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray(4096, '\x5a'));
             }},
            {"truncated", [](const QString &path) { QFile::resize(path, 200); }},
            {"another layout",
             [](const QString &path) {
        QFile::remove(path);
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"damage"_s);
            database.setDatabaseName(path);
            database.open();
            QSqlQuery(database).exec(u"CREATE TABLE entries (url TEXT)"_s);
            database.close();
        }
        QSqlDatabase::removeDatabase(u"damage"_s);
             }},
              };
    server.route("GET", "/a.png", reply("AAAA", {{"Cache-Control", "max-age=86400"}}));
    server.route("GET", "/b.png", reply("BB"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(failureOf(fetch(u"/a.png"_s, u"a"_s)), u"none");
        ASSERT_EQ(failureOf(fetch(u"/b.png"_s, u"b"_s)), u"none");
        // The cache must close its index before the damage, so that the next opening meets the
        // damaged file.
        cache.reset();
        row.damage(indexPath());
        QFile::copy(indexPath(), directory() + u"/.index.sqlite.tmp-x1"_s); // a write cut short
        logs.clear();

        open();
        EXPECT_TRUE(logs.contains(u"took 2 files into the index"_s)) << logs.dump().toStdString();
        // The files stay usable, as stale entries that the next use refreshes.
        for (const auto &[key, body] : {std::pair{u"a"_s, QByteArray("AAAA")}, std::pair{u"b"_s, QByteArray("BB")}}) {
            const auto entry = cache->lookup(key);
            ASSERT_TRUE(entry.has_value()) << key.toStdString();
            EXPECT_EQ(readAll(entry->file), body);
            // An expiry is kept only in the index, so after a rebuild both files count as stale,
            // although one had a day to live and the other the default week.
            EXPECT_FALSE(entry->isFreshAt(time->now()));
        }
        // Four bytes of "AAAA" and two of "BB": the sizes are taken from the files again.
        EXPECT_EQ(cache->totalBytes(), 6);
        // Two files and the index make three, so the unfinished copy made above was removed and
        // not taken for a cached file.
        EXPECT_EQ(files().size(), 3) << files().join(u' ').toStdString();
        time->advance(1s);
    }
}

TEST_F(FileCacheTest, leastRecentlyUsedFilesGoPastTheCapacity)
{
    cache.reset();
    // Two files of 100 bytes fit into 250; the third brings the sum to 300, so one has to go and
    // 200 remain.
    open(FileCacheOptions{.capacityBytes = 250});
    for (const char *name : {"/a", "/b", "/c"}) {
        server.route("GET", name, reply(QByteArray(100, name[1])));
    }
    ASSERT_EQ(failureOf(fetch(u"/a"_s, u"a"_s)), u"none");
    // The steps of a second give each use a time of its own, so the order of use is never a tie.
    time->advance(1s);
    ASSERT_EQ(failureOf(fetch(u"/b"_s, u"b"_s)), u"none");
    time->advance(1s);
    ASSERT_TRUE(cache->lookup(u"a"_s).has_value()); // a is now used after b
    time->advance(1s);
    ASSERT_EQ(failureOf(fetch(u"/c"_s, u"c"_s)), u"none");

    EXPECT_EQ(cache->lookup(u"b"_s), std::nullopt);
    // Dropping an entry removes its file too, not just its row in the index.
    EXPECT_FALSE(QFile::exists(directory() + u'/' + FileCache::keyHash(u"b"_s)));
    EXPECT_TRUE(cache->lookup(u"a"_s).has_value());
    EXPECT_TRUE(cache->lookup(u"c"_s).has_value());
    EXPECT_EQ(cache->totalBytes(), 200);
}

TEST(FileCacheExpiry, headersGiveTheExpiry)
{
    // The Expires headers below name 01:00 on this same day, which is 3600 seconds later.
    const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    struct Row
    {
        const char *name;
        Headers headers;
        QDateTime expiry;
    };
    // Age is taken off max-age, so 120 less 20 leaves 100 seconds, while 10 less 50 stops at now
    // and does not go into the past. A value that cannot be read also means now; the default week
    // applies only when no header speaks of expiry.
    const Row rows[] = {
        {"no header: a week", {}, now.addDays(7)},
        {"max-age", {{"Cache-Control", "max-age=120"}}, now.addSecs(120)},
        {"max-age less the age", {{"cache-control", "public, max-age=\"120\""}, {"Age", "20"}}, now.addSecs(100)},
        {"age beyond max-age", {{"Cache-Control", "max-age=10"}, {"Age", "50"}}, now},
        {"no-cache", {{"Cache-Control", "no-cache"}}, now},
        {"no-store wins", {{"Cache-Control", "max-age=100, no-store"}}, now},
        {"unreadable max-age", {{"Cache-Control", "max-age=soon"}}, now},
        {"max-age wins over Expires",
         {{"Expires", "Thu, 01 Jan 2026 01:00:00 GMT"}, {"Cache-Control", "max-age=60"}},
         now.addSecs(60)},
        {"Expires", {{"Cache-Control", "public"}, {"Expires", "Thu, 01 Jan 2026 01:00:00 GMT"}}, now.addSecs(3600)},
        {"unreadable Expires", {{"Expires", "0"}}, now},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(common::cacheExpiry(row.headers, now, common::limits::fileCacheDefaultLifetime), row.expiry);
    }
}

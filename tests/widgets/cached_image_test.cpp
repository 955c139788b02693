// ImageCacheWidget's file, through the downloaded-file cache against a real
// HTTP server: one lookup, a download only when missing or stale, only for
// http and https, at most 2 MB.
#include "widgets/items/cached_image.h"

#include <memory>
#include <optional>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "common/file_cache.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "fake_http_server.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;

namespace {

// Runs CachedImage against a local HTTP server, with a request object and a file cache installed
// as the process-wide instances it loads through. A test usually fills the cache with one view,
// then creates a second for the same address and looks at its file and at the server's request
// count. Pictures made here stay fresh for 60 seconds, so moving virtual time on by 61 makes them
// stale without waiting.
FakeResponse picture(const QByteArray &body)
{
    FakeResponse response = FakeResponse::text(body);
    response.headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "max-age=60"));
    return response;
}

// A file that cannot be opened reads as empty, so the tests compare against non-empty bodies.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CachedImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _requestInstalled.emplace(_request);
        // The directory lies inside a temporary one made for this test, so each test starts with
        // an empty cache.
        _cache = std::make_unique<common::FileCache>(_root.filePath(u"cache"_s));
        _cacheInstalled.emplace(*_cache);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the cache is uninstalled before it is destroyed,
        // and the request object stays installed until the cache is gone.
        _cacheInstalled.reset();
        _cache.reset();
        _requestInstalled.reset();
    }

    // A view made for `url`, after its download (if any) has ended.
    std::unique_ptr<widgets::CachedImage> imageFor(const QString &url, qsizetype expectedRequests)
    {
        auto image = std::make_unique<widgets::CachedImage>();
        image->setUrl(url);
        // Called by hand because no QML engine creates the view; the address has to be set before
        // it.
        image->componentComplete();
        // expectedRequests is the server's running total, not this view's share. With 0 the wait
        // ends at once, and the flush below still lets queued work run.
        testing_support::waitUntil([&] { return server.requests().size() >= expectedRequests; });
        testing_support::VirtualScheduler::flushEvents();
        // The reply is read and stored after the request arrived.
        testing_support::waitUntil([&] { return !image->file().isEmpty() || expectedRequests == 0; }, 2s);
        return image;
    }

    testing_support::ScopedVirtualTime time;
    FakeHttpServer server;

private:
    QTemporaryDir _root;
    common::Request _request;
    std::unique_ptr<common::FileCache> _cache;
    std::optional<common::ScopedInstance<common::Request>> _requestInstalled;
    std::optional<common::ScopedInstance<common::FileCache>> _cacheInstalled;
};

} // namespace

TEST_F(CachedImageTest, aMissingPictureIsDownloadedOnceAndAFreshOneIsShownWithoutARequest)
{
    server.route("GET", "/a.png", picture("first"));
    const QString url = server.url(u"/a.png"_s).toString();
    const auto first = imageFor(url, 1);
    EXPECT_EQ(contents(first->file()), "first");

    // The total stays 1: the second view is served from the file the first one stored.
    const auto second = imageFor(url, 1);
    EXPECT_EQ(second->file(), first->file());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(CachedImageTest, aStalePictureIsShownAtOnceThenReplaced)
{
    server.route("GET", "/icon.png", picture("old"));
    const QString url = server.url(u"/icon.png"_s).toString();
    const QString file = imageFor(url, 1)->file();
    // One second past max-age=60, so the stored picture is now stale.
    time->advance(61s);
    server.route("GET", "/icon.png", picture("new"));

    // Built directly, since imageFor would wait for the reply and miss the moment when the old
    // picture is still shown.
    widgets::CachedImage image;
    image.setUrl(url);
    image.componentComplete();
    EXPECT_EQ(image.file(), file); // before any reply
    ASSERT_TRUE(testing_support::waitUntil([&] { return contents(image.file()) == "new"; }));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(CachedImageTest, aFailedOrOversizedDownloadKeepsWhatIsShown)
{
    struct Row
    {
        const char *name;
        // Each row has its own address, so the second starts without a cached picture from the
        // first.
        QByteArray path;
        FakeResponse reply;
    };
    // The second body is 2097153 bytes, one over the limit. It comes with status 200, so only its
    // size can make it fail.
    const QList<Row> rows{
        {"server error", "/failed.png", FakeResponse::text("gone", 500)},
        {"over 2 MB", "/oversized.png", picture(QByteArray(2 * 1024 * 1024 + 1, 'x'))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.route("GET", row.path, picture("kept"));
        const QString url = server.url(QString::fromLatin1(row.path)).toString();
        // Requests add up across the rows, and the extra fetch below may add one, so each row
        // counts from its own start.
        const qsizetype before = server.requests().size();
        const QString file = imageFor(url, before + 1)->file();
        ASSERT_EQ(contents(file), "kept");
        time->advance(61s);
        server.route("GET", row.path, row.reply);

        widgets::CachedImage image;
        image.setUrl(url);
        image.componentComplete();
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == before + 2; }));
        // A fetch of the same address joins the download in flight (or
        // follows it once it has ended): when it is back, the view has had
        // the outcome of its own.
        const auto same = testing_support::runTask(common::fileCache().fetch(QUrl(url), url, 2 * 1024 * 1024));
        ASSERT_TRUE(same.done);
        // The fetch has to fail as well; a success would mean that the bad reply had been accepted
        // into the cache.
        EXPECT_TRUE(same.error) << "the failed download stored nothing";
        // Both are checked, since the path could stay the same while the file behind it was
        // overwritten.
        EXPECT_EQ(image.file(), file);
        EXPECT_EQ(contents(image.file()), "kept");
    }
}

// The refused addresses include an empty one. A local file must not be shown directly either, so
// file() has to stay empty, not just the request list.
TEST_F(CachedImageTest, onlyHttpAndHttpsAreFetched)
{
    for (const QString &url : {u"file:///etc/passwd"_s, u"ftp://example.test/a.png"_s, u"data:,x"_s, QString()}) {
        EXPECT_TRUE(imageFor(url, 0)->file().isEmpty()) << url.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

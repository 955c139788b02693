// ImageCacheWidget's file: one lookup, a download only when missing or
// stale, only for http and https, at most 2 MB.
#include "widgets/items/cached_image.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include "common/file_cache.h"

using namespace Qt::StringLiterals;

namespace {

class RecordingCache : public common::FileCache
{
public:
    std::optional<common::CachedFile> lookup(const QString &key) override
    {
        lookups.append(key);
        return entry;
    }

    QCoro::Task<std::optional<QString>> fetch(QUrl url, QString key, qint64 maxBytes) override
    {
        fetches.append(url.toString());
        lastKey = key;
        lastMaxBytes = maxBytes;
        co_return downloaded;
    }

    std::optional<common::CachedFile> entry;
    std::optional<QString> downloaded;
    QStringList lookups;
    QStringList fetches;
    QString lastKey;
    qint64 lastMaxBytes = 0;
};

class CachedImageTest : public ::testing::Test
{
protected:
    void SetUp() override { common::FileCache::setInstance(&cache); }
    void TearDown() override { common::FileCache::setInstance(nullptr); }

    QString fileFor(const QString &url)
    {
        widgets::CachedImage image;
        image.setUrl(url);
        image.componentComplete();
        QCoreApplication::processEvents();
        return image.file();
    }

    RecordingCache cache;
};

} // namespace

TEST_F(CachedImageTest, aFreshEntryIsShownWithoutADownload)
{
    cache.entry = common::CachedFile{u"/cache/a.png"_s, QDateTime::currentDateTimeUtc().addDays(1)};
    EXPECT_EQ(fileFor(u"https://example.test/a.png"_s), u"/cache/a.png"_s);
    EXPECT_EQ(cache.lookups, QStringList{u"https://example.test/a.png"_s});
    EXPECT_TRUE(cache.fetches.isEmpty());
}

TEST_F(CachedImageTest, aStaleOrMissingEntryIsDownloadedUnderItsAddressAtMostTwoMegabytes)
{
    cache.entry = common::CachedFile{u"/cache/old.png"_s, QDateTime::currentDateTimeUtc().addDays(-1)};
    cache.downloaded = u"/cache/new.png"_s;
    EXPECT_EQ(fileFor(u"https://example.test/icon.png"_s), u"/cache/new.png"_s);
    EXPECT_EQ(cache.fetches.size(), 1);
    EXPECT_EQ(cache.lastKey, u"https://example.test/icon.png"_s);
    EXPECT_EQ(cache.lastMaxBytes, 2 * 1024 * 1024);
}

TEST_F(CachedImageTest, aFailedDownloadKeepsTheOldFile)
{
    cache.entry = common::CachedFile{u"/cache/old.png"_s, QDateTime::currentDateTimeUtc().addDays(-1)};
    EXPECT_EQ(fileFor(u"http://example.test/icon.png"_s), u"/cache/old.png"_s);
}

TEST_F(CachedImageTest, onlyHttpAndHttpsAreFetched)
{
    cache.downloaded = u"/cache/x"_s;
    for (const QString &url : {u"file:///etc/passwd"_s, u"ftp://example.test/a.png"_s, u"data:,x"_s, QString()}) {
        EXPECT_TRUE(fileFor(url).isEmpty()) << url.toStdString();
    }
    EXPECT_TRUE(cache.lookups.isEmpty());
    EXPECT_TRUE(cache.fetches.isEmpty());
}

// The update log: the line form, trimming at a line start, and the
// redaction of home paths and download addresses.
#include "updater/update_log.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "package_fixture.h"

using namespace Qt::StringLiterals;
using updater::redactPath;
using updater::redactUrl;
using updater::UpdateLog;
using updater_testing::readAll;
using updater_testing::writeAll;

namespace {

// Sets HOME and USERPROFILE for one test and restores them afterwards.
class HomeScope
{
public:
    // The initializers read the old values before the body changes them. The two flags are needed
    // because qgetenv returns an empty array both for an unset variable and for an empty one.
    HomeScope(const char *home, const char *profile)
        : _home(qgetenv("HOME")),
          _hadHome(qEnvironmentVariableIsSet("HOME")),
          _profile(qgetenv("USERPROFILE")),
          _hadProfile(qEnvironmentVariableIsSet("USERPROFILE"))
    {
        _set("HOME", home);
        _set("USERPROFILE", profile);
    }
    // Runs at the end of each pass of a table loop, so no row sees the values of the one before.
    ~HomeScope()
    {
        _hadHome ? qputenv("HOME", _home) : qunsetenv("HOME");
        _hadProfile ? qputenv("USERPROFILE", _profile) : qunsetenv("USERPROFILE");
    }

private:
    // A null value removes the variable, while an empty text sets it to empty. The path table
    // tests these as separate cases.
    static void _set(const char *name, const char *value) { value ? qputenv(name, value) : qunsetenv(name); }
    QByteArray _home;
    bool _hadHome;
    QByteArray _profile;
    bool _hadProfile;
};

} // namespace

TEST(UpdateLog, appendsApplicationLinesInWholeSecondsCreatingTheDirectory)
{
    QTemporaryDir dir;
    qint64 now = 1700000000999;
    // Neither level of a/updates exists, so the first write has to create both. The clock captures
    // now by reference, so changing it below moves the time of the next line.
    const UpdateLog log(dir.filePath(u"a/updates"_s), [&] { return now; });
    log.write(u"launch: build=5 version=1.0"_s);
    // One millisecond after the first line. Milliseconds are cut off, not rounded: 1700000000999
    // is logged as 1700000000 and this one as 1700000001.
    now = 1700000001000;
    log.write(u"check(auto) -> upToDate"_s);
    EXPECT_EQ(readAll(log.filePath()),
              "[1700000000] app: launch: build=5 version=1.0\n[1700000001] app: check(auto) -> upToDate\n");
}

TEST(UpdateLog, trimKeepsTheTailFromALineStart)
{
    QTemporaryDir dir;
    // Trimming doesn't look at the time, so a constant clock will do.
    const UpdateLog log(dir.path(), [] { return 0; });

    // 300000 bytes with a newline 10 bytes after the cut point.
    QByteArray big(300000, 'x');
    // The cut is at byte 168928, which leaves the last 131072 bytes. The newline sits at 168938,
    // so the file should start at 168939 and keep 131061 bytes. The piece of a line before it is
    // dropped.
    const qsizetype cut = 300000 - 131072;
    big[cut + 10] = '\n';
    writeAll(log.filePath(), big);
    log.trimIfNeeded();
    EXPECT_EQ(readAll(log.filePath()), big.mid(cut + 11));

    // Exactly at the limit: left alone.
    const QByteArray limit(262144, '\n');
    writeAll(log.filePath(), limit);
    log.trimIfNeeded();
    EXPECT_EQ(readAll(log.filePath()).size(), 262144);

    // No newline in the kept region: the file becomes empty.
    QByteArray noNewline(300000, 'y');
    // This newline lies before the cut at 168928 and is of no use. The kept region is a single
    // partial line, which is dropped whole.
    noNewline[100] = '\n';
    writeAll(log.filePath(), noNewline);
    log.trimIfNeeded();
    // Trimming empties the file but doesn't delete it.
    EXPECT_TRUE(QFile::exists(log.filePath()));
    EXPECT_EQ(readAll(log.filePath()), QByteArray());
}

TEST(UpdateLog, redactPathReplacesOnlyTheHomeDirectory)
{
    struct Row
    {
        const char *home;
        const char *profile;
        QString path;
        QString expected;
    };
    // A directory whose name merely begins like the home directory isn't inside it and stays as it
    // is. Slashes at the end of HOME are ignored, and USERPROFILE serves when HOME is unset. An
    // empty variable must not count as a home, since every path begins with an empty text.
    const Row rows[] = {
        {"/Users/alice", nullptr, u"/Users/alice/Library/x"_s, u"~/Library/x"_s},
        {"/Users/alice", nullptr, u"/Users/alice"_s, u"~"_s},
        {"/Users/alice", nullptr, u"/Users/alicex/y"_s, u"/Users/alicex/y"_s},
        {"/Users/alice/", nullptr, u"/Users/alice/Library/x"_s, u"~/Library/x"_s},
        {"/Users/alice//", nullptr, u"/Users/alice"_s, u"~"_s},
        {nullptr, "C:\\Users\\bob", u"C:\\Users\\bob\\AppData"_s, u"~\\AppData"_s},
        {nullptr, nullptr, u"/Users/alice/Library"_s, u"/Users/alice/Library"_s},
        {"", "", u"/Users/alice/Library"_s, u"/Users/alice/Library"_s},
    };
    for (const auto &row : rows) {
        const HomeScope scope(row.home, row.profile);
        EXPECT_EQ(redactPath(row.path), row.expected) << row.path.toStdString();
    }
}

TEST(UpdateLog, redactUrlKeepsOnlyHostPortAndAHarmlessFileName)
{
    // 82 letters and the extension are one too many for a file name. The rows below use it as it
    // is, which is redacted, and with mid(1), which leaves 81 letters and passes.
    const QString longName = QString(82, u'a') + u".zip"_s;
    // User name, password, directories, query and fragment are dropped. A port stays unless it is
    // the scheme's default, 443 or 80. A file name is redacted for an extension such as .tar.gz, a
    // leading dot or hyphen, an escaped character, or when it is empty. Without a web address
    // nothing of the input is shown.
    const std::pair<QString, QString> rows[] = {
        {u"https://cdn.test:8443/a/b/App-2.1.zip?token=secret#x"_s, u"https://cdn.test:8443/App-2.1.zip"_s},
        {u"  https://user:pw@cdn.test/dl/App.DMG  "_s, u"https://cdn.test/App.DMG"_s},
        {u"https://cdn.test:443/App.zip"_s, u"https://cdn.test/App.zip"_s},
        {u"http://cdn.test:80/App.exe"_s, u"http://cdn.test/App.exe"_s},
        {u"https://cdn.test/App-2.1.tar.gz"_s, u"https://cdn.test/<redacted>"_s},
        {u"https://cdn.test/.hidden.zip"_s, u"https://cdn.test/<redacted>"_s},
        {u"https://cdn.test/-x.zip"_s, u"https://cdn.test/<redacted>"_s},
        {u"https://cdn.test/"_s + longName, u"https://cdn.test/<redacted>"_s},
        {u"https://cdn.test/"_s + longName.mid(1), u"https://cdn.test/"_s + longName.mid(1)},
        {u"https://cdn.test/files/"_s, u"https://cdn.test/<redacted>"_s},
        {u"https://cdn.test/a%20b.zip"_s, u"https://cdn.test/<redacted>"_s},
        {u"not a url"_s, u"<invalid-url>"_s},
        {u"/Users/alice/App.zip"_s, u"<invalid-url>"_s},
        {u"file:///Users/alice/App.zip"_s, u"<invalid-url>"_s},
    };
    for (const auto &[url, expected] : rows) {
        EXPECT_EQ(redactUrl(url), expected) << url.toStdString();
    }
}

// The attachment files: safe names, size and duration texts, downloads into
// the private support cache (reuse by length, shared runs, a stall that
// removes the ".part"), access addresses kept for 540 s, what may be opened,
// the pending attachment and a pasted image.
#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "common/app_path.h"
#include "common/exceptions.h"
#include "common/process_instance.h"
#include "pannel/support/support_attachment_picker.h"
#include "pannel/support/support_file_actions.h"
#include "support_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::support::formatAttachmentDuration;
using pannel::support::formatAttachmentSize;
using pannel::support::safeAttachmentFileName;
using pannel::support::SupportAttachment;
using testing_support::FakeResponse;
using testing_support::FakeSupportDesk;
using testing_support::waitUntil;

namespace {

// Checks the helpers around chat attachments, from file names and display texts to downloads,
// opening, saving and pasted pictures. The fixture redirects the application's folders into a
// scratch directory and serves one file from a local server, counting the requests, so a test can
// tell a reused file from a fetched one. Later tests follow files through the support cache:
// pruning by size, pasted pictures tied to drafts and messages of the chat engine, and leftovers
// removed by age. Timeouts and expiry run on the virtual clock, while the files are real.
TEST(SupportFileNames, table)
{
    const QString longStem = QString(300, u'n');
    // Separators and characters such as ':' or '*' each become one underscore, so the four
    // characters "<>| in a row give four. A name that is blank, made of just dots and spaces, or
    // holds a control character is replaced as a whole by "attachment". Leading dots with other
    // text after them stay.
    const std::pair<QString, QString> cases[] = {
        {u"a/b:c?.png"_s, u"a_b_c_.png"_s},
        {u"   "_s, u"attachment"_s},
        {QString(), u"attachment"_s},
        {u".."_s, u"attachment"_s},
        {u"."_s, u"attachment"_s},
        {u" ... "_s, u"attachment"_s},
        {u"bad\u0000name.txt"_s, u"attachment"_s},
        {u"line\nbreak"_s, u"attachment"_s},
        {u"x\\y*z\"<>|.log"_s, u"x_y_z____.log"_s},
        {u"..hidden"_s, u"..hidden"_s},
    };
    for (const auto &[name, safe] : cases) {
        EXPECT_EQ(safeAttachmentFileName(name), safe) << name.toStdString();
    }
    // The name is 305 bytes long and is cut to 255 by shortening the stem to 250, so the extension
    // survives.
    const QString cut = safeAttachmentFileName(longStem + u".jpeg"_s);
    EXPECT_EQ(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(u".jpeg"));
    // The limit counts UTF-8 bytes, not characters. Each of these takes 3 bytes, so at most 83 fit
    // beside ".png": 249 + 4 = 253. Cutting between whole characters can thus end below 255, hence
    // the weaker comparison.
    const QString wide = safeAttachmentFileName(QString(200, QChar(0x4E2D)) + u".png"_s);
    EXPECT_LE(wide.toUtf8().size(), 255);
    EXPECT_TRUE(wide.endsWith(u".png"));
}

TEST(SupportFileTexts, sizesAndDurations)
{
    // Units step by 1024, and from KB upwards one decimal is shown: 1,572,864 / 1,048,576 = 1.5
    // MB. GB is the largest unit, so 2,048 of them are not turned into a bigger one.
    const std::pair<qint64, QString> sizes[] = {
        {0, u"0 B"_s},
        {512, u"512 B"_s},
        {1023, u"1023 B"_s},
        {1024, u"1.0 KB"_s},
        {1'572'864, u"1.5 MB"_s},
        {3'221'225'472, u"3.0 GB"_s},
        {2'199'023'255'552, u"2048.0 GB"_s},
    };
    for (const auto &[bytes, text] : sizes) {
        EXPECT_EQ(formatAttachmentSize(bytes), text) << bytes;
    }
    // Fractions of a second are dropped, so 75.9 gives 1:15, and minutes run on past 59 because
    // there is no hours part. A missing, negative or NaN duration gives no text, whereas zero is a
    // valid 0:00.
    const std::pair<std::optional<double>, std::optional<QString>> durations[] = {
        {75.9, u"1:15"_s},
        {5.0, u"0:05"_s},
        {3600.0, u"60:00"_s},
        {0.0, u"0:00"_s},
        {std::nullopt, std::nullopt},
        {-1.0, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto &[seconds, text] : durations) {
        EXPECT_EQ(formatAttachmentDuration(seconds), text);
    }
}

// Adds scratch folders and a counted download route to the support fixture. Tests change content
// and stallNext to shape the next answer.
class FileActionsTest : public support_testing::SupportTest
{
protected:
    FileActionsTest()
    {
        // Temporary, cache and home folders all lie below the scratch directory, so no test
        // touches the real ones of the user running it.
        common::AppPathOverrides overrides;
        overrides.tempDir = scratch.path();
        overrides.cacheDir = scratch.filePath(u"cache"_s);
        overrides.homeDir = scratch.filePath(u"home"_s);
        paths = std::make_unique<common::AppPath>(overrides);
        // Installed for the whole test because the functions under test find their folders through
        // common::appPath(), not through a parameter.
        pathsInstalled.emplace(*paths);
        // The handler reads content and stallNext when a request comes in, so a test can set them
        // after construction. The stall applies to one request, and that request still counts as a
        // download.
        panel.server().route("GET", "/files/7", [this](const testing_support::RecordedRequest &) {
            ++downloads;
            if (stallNext) {
                stallNext = false;
                FakeResponse stall;
                stall.stall = true;
                return stall;
            }
            return FakeResponse::text(content);
        });
    }

    // The id names the folder in the cache. The original name tries to climb out of it, and the
    // file must still end up inside as ".._report.txt". A fileSize of 0 stands for an unknown
    // size.
    SupportAttachment attachment(qint64 fileSize)
    {
        SupportAttachment a;
        a.id = 7;
        a.originalName = u"../report.txt"_s;
        a.fileSize = fileSize;
        return a;
    }

    QUrl address() { return panel.server().url(u"/files/7"_s); }

    // Members are destroyed in reverse order: the installation is undone before the AppPath it
    // refers to goes away, and the scratch directory is removed after both.
    QTemporaryDir scratch;
    std::unique_ptr<common::AppPath> paths;
    std::optional<common::ScopedInstance<common::AppPath>> pathsInstalled;
    // Ten bytes long, which is why attachment(10) describes this file correctly.
    QByteArray content = "hello file";
    int downloads = 0;
    bool stallNext = false;
};

TEST_F(FileActionsTest, downloadIsReusedWhileItsLengthMatches)
{
    const auto first = run(pannel::support::downloadSupportAttachment(attachment(10), address(), {}));
    ASSERT_TRUE(first.value) << first.errorText().toStdString();
    EXPECT_TRUE(first.value->endsWith(u"/support/7/.._report.txt"));
    EXPECT_TRUE(first.value->startsWith(common::appPath().privateTempDirPath()));
    QFile file(*first.value);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);

    // The file on disk has 10 bytes. A declared size of 10 matches, so no request is made; 11 does
    // not match, and 0 gives nothing to compare with, so both of these fetch again.
    run(pannel::support::downloadSupportAttachment(attachment(10), address(), {}));
    EXPECT_EQ(downloads, 1);
    run(pannel::support::downloadSupportAttachment(attachment(11), address(), {}));
    EXPECT_EQ(downloads, 2);
    run(pannel::support::downloadSupportAttachment(attachment(0), address(), {}));
    EXPECT_EQ(downloads, 3);
}

TEST_F(FileActionsTest, concurrentDownloadsOfOneAttachmentShareOneRequest)
{
    // With size 0 a finished file is not reused, as the test above shows, so the single request
    // proves that the second call joined the first while it was running.
    auto one = testing_support::watch(pannel::support::downloadSupportAttachment(attachment(0), address(), {}));
    auto two = testing_support::watch(pannel::support::downloadSupportAttachment(attachment(0), address(), {}));
    ASSERT_TRUE(waitUntil([&] { return one.done() && two.done(); }));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(one.outcome().value, two.outcome().value);
}

TEST_F(FileActionsTest, aStalledDownloadRemovesItsPartFile)
{
    stallNext = true;
    auto watched = testing_support::watch(pannel::support::downloadSupportAttachment(attachment(10), address(), {}));
    // Time moves only after the request has arrived; otherwise the 30 s could pass before the
    // stalled transfer has begun.
    ASSERT_TRUE(waitUntil([&] { return downloads == 1; }));
    advance(30s);
    ASSERT_TRUE(waitUntil([&] { return watched.done(); }));
    // The stall ends as a network error in the task's outcome, and rethrow() turns it back into an
    // exception whose type can be checked.
    EXPECT_THROW(pannel_testing::rethrow(watched.outcome()), common::NetworkException);
    const QDir dir(pannel::support::supportCacheDir() + u"/7"_s);
    EXPECT_TRUE(dir.entryList(QDir::Files).isEmpty());
}

TEST_F(FileActionsTest, accessAddressesAreKeptFor540Seconds)
{
    int fetches = 0;
    // Each fetch takes 1 s and puts its running number into the address, so two calls can overlap
    // and a renewed address differs from the old one.
    pannel::support::SupportAccessUrlCache cache([&](qint64 id) -> QCoro::Task<QString> {
        ++fetches;
        co_await common::delay(1s);
        co_return u"https://store.example/"_s + QString::number(id) + u"?n="_s + QString::number(fetches);
    });
    // The second call comes while the first fetch is still running and must wait for it instead of
    // starting its own.
    auto one = testing_support::watch(cache.urlFor(3));
    auto two = testing_support::watch(cache.urlFor(3));
    advance(1s);
    ASSERT_TRUE(one.done() && two.done());
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(one.outcome().value, two.outcome().value);

    // Fetched at 1 s: 539 s later it is reused, 540 s later fetched again.
    advance(539s);
    auto reused = testing_support::watch(cache.urlFor(3));
    // Finished without moving time, so the address came from the cache and not from another 1 s
    // fetch.
    EXPECT_TRUE(reused.done());
    EXPECT_EQ(fetches, 1);
    advance(1s);
    auto refetched = testing_support::watch(cache.urlFor(3));
    // The limit itself is already too old: an address aged exactly 540 s is fetched again.
    EXPECT_EQ(fetches, 2);
    advance(1s);
    EXPECT_NE(refetched.outcome().value, one.outcome().value);
}

TEST_F(FileActionsTest, programsAndDesktopEntriesAreNotHandedToTheDefaultHandler)
{
    QList<QUrl> opened;
    // Stands in for the system's handler while in scope, so no program is started and each address
    // passed on is recorded.
    const pannel::support::ScopedUrlOpener opener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Creates a real file, since the decision depends on more than the name: the content and the
    // owner's execute permission count too.
    const auto write = [&](const QString &name, const QByteArray &bytes, bool executable = false) {
        const QString path = scratch.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (executable) {
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        return path;
    };
    // Refusal can come from the extension (app.jar), from the content (harmless.txt holds a
    // desktop entry) or from a missing extension, even over plain text. Letter case does not
    // matter, as Photo.JPG shows.
    const std::pair<QString, bool> cases[] = {
        {write(u"photo.png"_s, "\x89PNG\r\n\x1a\n"), true},
        {write(u"Photo.JPG"_s, "\xff\xd8\xff\xe0"), true},
        {write(u"notes.txt"_s, "plain text"), true},
        {write(u"core.log"_s, "a log line\n"), true},
        {write(u"clip.mp4"_s, "\0\0\0\x18"
                              "ftypmp42"),
         true},
        {write(u"invoice.pdf"_s, "%PDF-1.4\n"), true},
        {write(u"launcher.desktop"_s, "[Desktop Entry]\nType=Application\nExec=rm -rf ~\n"), false},
        {write(u"harmless.txt"_s, "[Desktop Entry]\nType=Application\nExec=true\n"), false},
        {write(u"run.sh"_s, "#!/bin/sh\necho hi\n"), false},
        {write(u"tool"_s, "data", true), false},
        // Kinds that start programs through the handlers they are registered with.
        {write(u"app.jar"_s, "PK\x03\x04"), false},
        {write(u"start.jnlp"_s, "<jnlp></jnlp>"), false},
        {write(u"setup.msi"_s, "\xd0\xcf\x11\xe0"), false},
        {write(u"app.flatpakref"_s, "[Flatpak Ref]\nName=x\n"), false},
        {write(u"Main.class"_s, "\xca\xfe\xba\xbe"), false},
        {write(u"page.html"_s, "<html></html>"), false},
        {write(u"no-extension"_s, "plain text"), false},
    };
    qsizetype allowedCount = 0;
    for (const auto &[path, allowed] : cases) {
        const auto outcome = run(pannel::support::openSupportFile(path));
        EXPECT_EQ(!outcome.error, allowed) << path.toStdString();
        if (outcome.error) {
            EXPECT_EQ(outcome.errorText(), u"Unable to open file") << path.toStdString();
        }
        allowedCount += allowed ? 1 : 0;
    }
    // The number of addresses recorded equals the number of allowed rows, so a refused file was
    // stopped before the handler and not just reported as an error afterwards.
    EXPECT_EQ(opened.size(), allowedCount);
    // The rule covers opening, not saving: a text file may be copied to a name ending in
    // ".desktop".
    EXPECT_TRUE(pannel::support::saveSupportFileCopy(cases[2].first, scratch.filePath(u"copy.desktop"_s)));
}

TEST_F(FileActionsTest, aFailedSaveLeavesTheFileThatWasThere)
{
    // The file is closed when the helper returns, so its bytes are on disk before anything reads
    // them.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(scratch.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A missing or unreadable file gives a marker text, which cannot be mistaken for an empty
    // file.
    const auto contentOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const QString source = write(u"report.txt"_s, "new report");
    const struct
    {
        const char *name;
        QString from;
        bool saved;
    } rows[] = {
        {"a source that is gone", scratch.filePath(u"gone.txt"_s), false},
        {"a source that is a directory", scratch.path(), false},
        {"a readable source", source, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The old file is written anew for each row, so every row starts from the same target
        // whatever the row before did to it.
        const QString target = write(u"saved.txt"_s, "the user's old file");
        EXPECT_EQ(pannel::support::saveSupportFileCopy(row.from, target), row.saved);
        EXPECT_EQ(contentOf(target), row.saved ? QByteArray("new report") : QByteArray("the user's old file"));
        // Nothing is left beside the target.
        EXPECT_EQ(QDir(scratch.path()).entryList({u"saved.txt*"_s}, QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(FileActionsTest, aDownloadNeverWritesMoreThanTheAttachmentHolds)
{
    content = QByteArray(100'000, 'z');
    FakeResponse unannounced = FakeResponse::text(content);
    // Without an announced length the download cannot refuse at the start and has to count the
    // bytes as they arrive.
    unannounced.omitLength = true;
    panel.server().route("GET", "/files/unannounced", unannounced);
    const struct
    {
        const char *name;
        QUrl address;
    } rows[] = {
        {"a length beyond the size", address()},
        {"no length", panel.server().url(u"/files/unannounced"_s)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The attachment declares 10 bytes while the server sends 100,000. Both rows must fail
        // with the declared limit in the message and leave no file in the attachment's folder.
        const auto outcome = run(pannel::support::downloadSupportAttachment(attachment(10), row.address, {}));
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.errorText().contains(u"larger than 10 bytes"_s)) << outcome.errorText().toStdString();
        EXPECT_TRUE(QDir(pannel::support::supportCacheDir() + u"/7"_s).entryList(QDir::Files).isEmpty());
    }
    // Without a size, up to the largest attachment.
    const auto whole = run(pannel::support::downloadSupportAttachment(attachment(0), address(), {}));
    ASSERT_TRUE(whole.value) << whole.errorText().toStdString();
    EXPECT_EQ(QFileInfo(*whole.value).size(), content.size());
}

TEST_F(FileActionsTest, downloadsGoToThePrivateCacheOnDiskAndLocalAddressesAreRefused)
{
    const QString cache = pannel::support::supportCacheDir();
    EXPECT_EQ(cache, scratch.filePath(u"cache/support"_s));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Masking with the group and other bits must leave nothing: only the owner has access to the
    // cache folder.
    EXPECT_EQ(QFileInfo(scratch.filePath(u"cache"_s)).permissions() & others, QFileDevice::Permissions());
    QFile secret(scratch.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("local secret");
    secret.close();
    // The file exists and is readable, so the refusal is due to the kind of address. The ftp
    // address shows that remote schemes are limited as well.
    for (const QUrl &local : {QUrl::fromLocalFile(secret.fileName()), QUrl(u"ftp://store.example/7"_s)}) {
        SCOPED_TRACE(local.toString().toStdString());
        const auto outcome = run(pannel::support::downloadSupportAttachment(attachment(0), local, {}));
        EXPECT_TRUE(outcome.error);
        // Refused before any work on disk: not even the folder for attachment 7 is created.
        EXPECT_FALSE(QFileInfo::exists(cache + u"/7"_s));
    }
    EXPECT_EQ(downloads, 0);
}

TEST_F(FileActionsTest, theCacheKeepsItsCapWithPastedPicturesCountedByRemovingTheOldestDownloads)
{
    const QString cache = scratch.filePath(u"pruned"_s);
    // Makes one attachment folder holding a single file of the given size, with its modification
    // time set back by ageHours.
    const auto put = [&](const QString &id, qint64 bytes, int ageHours) {
        ASSERT_TRUE(QDir().mkpath(cache + u"/"_s + id));
        QFile file(cache + u"/"_s + id + u"/f.bin"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600LL * ageHours), QFileDevice::FileModificationTime);
    };
    put(u"1"_s, 400, 5);
    put(u"2"_s, 400, 3);
    put(u"3"_s, 400, 9); // the oldest, but just downloaded again
    put(u"4"_s, 400, 1);
    // The pasted pictures count but stay: they wait for their drafts.
    put(u"paste"_s, 300, 20);
    // The total is 4 * 400 + 300 = 1900 against a cap of 1200. Folder 3 is the oldest but is
    // passed as the one to keep, so 1 goes first (1500 left), then 2 (1100 left), and pruning
    // stops with 4 still there.
    pannel::support::pruneSupportCache(cache, 1200, cache + u"/3"_s);
    QStringList left = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{u"3"_s, u"4"_s, u"paste"_s}));
}

TEST_F(FileActionsTest, pendingAttachmentAndPastedImage)
{
    const auto pending = pannel::support::toPending({u"/tmp/x/Clip.MOV"_s, u"Clip.MOV"_s, 9});
    // The id starts with the virtual time in microseconds. The clock stands still during the test,
    // so the prefix can be predicted exactly.
    EXPECT_TRUE(pending->localId.startsWith(u"att-"_s + QString::number(time->nowMs() * 1000) + u"-"));
    EXPECT_EQ(pending->mimeType, u"video/quicktime");
    EXPECT_TRUE(pending->isVideo());
    // Both ids are made at the same virtual instant, so the part after the time has to tell them
    // apart.
    EXPECT_NE(pannel::support::toPending({})->localId, pending->localId);

    {
        const pannel::support::ScopedClipboardImageSource clipboard([] { return QByteArray("\x89PNG-bytes"); });
        const QString stem = u"paste-"_s + QString::number(time->nowMs());
        // A second paste within the same millisecond gets a file of its own.
        for (const QString &name : QStringList{stem + u".png"_s, stem + u"-1.png"_s}) {
            const auto pasted = run(pannel::support::readClipboardImage(0));
            ASSERT_TRUE(pasted.value && pasted.value->file);
            const auto &file = *pasted.value->file;
            EXPECT_EQ(file.name, name);
            EXPECT_EQ(file.path, pannel::support::supportCacheDir() + u"/paste/"_s + file.name);
            // The clipboard bytes are one byte 0x89 followed by the nine characters of
            // "PNG-bytes".
            EXPECT_EQ(file.size, 10);
            EXPECT_TRUE(file.isPasted);
            EXPECT_TRUE(pannel::support::toPending(file)->isPasted);
        }
    }
    {
        // An empty clipboard is a normal result: the task succeeds, with neither a file nor a
        // rejection.
        const pannel::support::ScopedClipboardImageSource clipboard([] { return QByteArray(); });
        const auto nothing = run(pannel::support::readClipboardImage(0));
        ASSERT_TRUE(nothing.value);
        EXPECT_FALSE(nothing.value->file);
        EXPECT_FALSE(nothing.value->rejection);
    }

    using pannel::support::AttachmentRejection;
    // Both limits are inclusive. Exactly 52,428,800 bytes pass and one byte more is too large;
    // with 4 drafts a fifth still fits, with 5 there is no room.
    EXPECT_EQ(pannel::support::checkAttachmentIntake({{}, {}, 52'428'800}, 4), std::nullopt);
    EXPECT_EQ(pannel::support::checkAttachmentIntake({{}, {}, 52'428'801}, 0), AttachmentRejection::tooLarge);
    EXPECT_EQ(pannel::support::checkAttachmentIntake({{}, {}, 1}, 5), AttachmentRejection::tooMany);
}

TEST_F(FileActionsTest, aPastedPictureTheDraftCannotTakeIsNeverWritten)
{
    using pannel::support::AttachmentRejection;
    // Each row breaks one limit and keeps the other, so the rejection expected is unambiguous.
    const struct
    {
        const char *name;
        qsizetype bytes;
        int drafts;
        AttachmentRejection rejection;
    } rows[] = {
        {"larger than an attachment may be", 52'428'801, 0, AttachmentRejection::tooLarge},
        {"into a full draft", 10, 5, AttachmentRejection::tooMany},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const pannel::support::ScopedClipboardImageSource clipboard([&] { return QByteArray(row.bytes, 'p'); });
        const auto pasted = run(pannel::support::readClipboardImage(row.drafts));
        ASSERT_TRUE(pasted.value);
        EXPECT_FALSE(pasted.value->file);
        EXPECT_EQ(pasted.value->rejection, row.rejection);
        // Hidden files are listed too, because temporary files of a paste can start with a dot. An
        // absent folder also gives an empty list and passes.
        EXPECT_TRUE(
            QDir(pannel::support::supportCacheDir() + u"/paste"_s).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(FileActionsTest, pastedPicturesGoWithTheirDraftsTheirMessagesAndTheSignOut)
{
    desk.addTicket(u"t"_s, {u"hello"_s});
    run(chat()->open());
    settle();
    // Stops the polls, so the requests that follow come from uploads and sends.
    chat()->pause();
    const QByteArray picture(2 * 1024 * 1024, 'p');
    const pannel::support::ScopedClipboardImageSource clipboard([&] { return picture; });
    const QDir pastes(pannel::support::supportCacheDir() + u"/paste"_s);
    // Counts the files in the paste folder, hidden ones included; the checks below follow this
    // number.
    const auto left = [&] { return pastes.entryList(QDir::Files | QDir::Hidden).size(); };
    const auto drafts = [&] { return chat()->state().draftAttachments; };
    // Pastes a picture into the draft and waits for its upload.
    const auto paste = [&] {
        const auto pasted = run(pannel::support::readClipboardImage(int(drafts().size())));
        EXPECT_TRUE(pasted.value && pasted.value->file);
        if (pasted.value && pasted.value->file) {
            chat()->addAttachment(*pasted.value->file);
        }
        EXPECT_TRUE(waitUntil([&] { return drafts().last()->uploadedId.has_value(); }));
        return drafts().last()->path;
    };

    // A draft removed takes its picture with it, and only its own.
    const QString removed = paste();
    const QString delivered = paste();
    EXPECT_EQ(left(), 2);
    // Drafts keep the order in which they were pasted, so the first one is the picture called
    // removed.
    chat()->removeDraftAttachment(drafts().first()->localId);
    EXPECT_FALSE(QFile::exists(removed));
    EXPECT_TRUE(QFile::exists(delivered));

    // A delivered message takes its pictures.
    run(chat()->send(u"one picture"_s));
    EXPECT_TRUE(chat()->state().pending.isEmpty());
    // One attachment, not two: the draft taken out earlier was not sent along.
    EXPECT_EQ(desk.tickets().last().messages.last().attachmentCount, 1);
    EXPECT_EQ(left(), 0);

    // So does a failed message discarded.
    const QString discarded = paste();
    desk.failNext(FakeSupportDesk::replyPath, FakeResponse::text("<html>down</html>", 502));
    run(chat()->send(u"lost"_s));
    ASSERT_EQ(chat()->state().pending.size(), 1);
    // After a failed send the picture stays on disk, because the message still waits in pending
    // and refers to it. Discarding the message deletes the file.
    EXPECT_TRUE(QFile::exists(discarded));
    chat()->discard(chat()->state().pending.first()->localId);
    EXPECT_EQ(left(), 0);

    // The sign-out takes those of a failed message and of the draft.
    paste();
    desk.failNext(FakeSupportDesk::replyPath, FakeResponse::text("<html>down</html>", 502));
    run(chat()->send(u"lost again"_s));
    ASSERT_EQ(chat()->state().pending.size(), 1);
    paste();
    // One picture belongs to the failed message and one to the current draft. reset() has to clear
    // both places, or a file would stay behind without an owner.
    EXPECT_EQ(left(), 2);
    settle();
    chat()->reset();
    EXPECT_EQ(left(), 0);
}

TEST_F(FileActionsTest, pastedLeftoversOlderThanADayGoAtStart)
{
    const QString cache = pannel::support::supportCacheDir();
    const auto put = [&](const QString &path, int ageHours) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        // Flushed before the time is set; bytes still buffered would be written on close and make
        // the file look new again.
        file.flush();
        // Ages are measured back from the virtual clock, not from the real one.
        file.setFileTime(time->now().addSecs(-3600LL * ageHours), QFileDevice::FileModificationTime);
    };
    // At 25 and 30 hours the first two are past one day and go, including the hidden temporary
    // file; at 23 hours the third stays. The report is 48 hours old but lies outside the paste
    // folder, so this cleanup leaves it alone.
    put(cache + u"/paste/paste-1.png"_s, 25);
    put(cache + u"/paste/.paste-2.png.tmp"_s, 30);
    put(cache + u"/paste/paste-3.png"_s, 23);
    put(cache + u"/7/report.txt"_s, 48);
    pannel::support::removePastedLeftovers();
    EXPECT_EQ(QDir(cache + u"/paste"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"paste-3.png"_s});
    EXPECT_TRUE(QFile::exists(cache + u"/7/report.txt"_s));
}

} // namespace

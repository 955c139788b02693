// The rules under the support chat's views: time labels, thumbnails,
// shortened names, the composer's Enter key, the paste shortcut, extension
// labels, the adding step's limits and what a drop collects.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "pannel/support/support_view_rules.h"

using namespace Qt::StringLiterals;
using namespace pannel::support;

namespace {

QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

TEST(SupportViewRules, timeLabelsByCalendarDay)
{
    const QDateTime now = local(2024, 5, 10, 0, 20);
    const struct
    {
        const char *name;
        QDateTime at;
        QString text;
    } cases[] = {
        {"today", local(2024, 5, 10, 0, 5), u"00:05"_s},
        {"late yesterday evening", local(2024, 5, 9, 23, 58), u"05-09 23:58"_s},
        {"earlier this year", local(2024, 1, 2, 7, 4), u"01-02 07:04"_s},
        {"an earlier year", local(2023, 12, 31, 23, 59), u"2023-12-31 23:59"_s},
        {"same day next year is not today", local(2025, 5, 10, 0, 5), u"2025-05-10 00:05"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatSupportTime(c.at, now), c.text) << c.name;
    }
}

TEST(SupportViewRules, thumbnails)
{
    const struct
    {
        std::optional<qint64> width;
        std::optional<qint64> height;
        QSize size;
    } cases[] = {
        {1200, 600, {240, 120}},
        {100, 400, {60, 240}},
        {std::nullopt, 300, {200, 200}},
        {300, std::nullopt, {200, 200}},
        {0, 300, {200, 200}},
        {300, -1, {200, 200}},
        {50, 50, {240, 240}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(thumbnailSize(c.width, c.height), c.size) << c.width.value_or(-99) << "x" << c.height.value_or(-99);
    }
}

TEST(SupportViewRules, namesShortenedByVisibleCharacters)
{
    const QString emoji = u"\U0001F469\u200D\U0001F4BB"_s; // one character, five code units
    const QString accent = u"e\u0301"_s; // one character, two code units
    const QString twentyEight = u"abcdefghijklmnopqrstuvwx.png"_s;
    ASSERT_EQ(twentyEight.size(), 28);
    const struct
    {
        const char *name;
        QString input;
        QString shown;
    } cases[] = {
        {"28 plain", twentyEight, twentyEight},
        {"29 plain", u"abcdefghijklmnopqrstuvwxy.png"_s, u"abcdefghijklmn…qrstuvwxy.png"_s},
        {"28 with emoji", emoji + u"bcdefghijklmnopqrstuvwx.png"_s, emoji + u"bcdefghijklmnopqrstuvwx.png"_s},
        {"29 with emoji at both ends", emoji + u"bcdefghijklmnopqrstuvwxyz."_s + emoji + u"g"_s,
         emoji + u"bcdefghijklmn…qrstuvwxyz."_s + emoji + u"g"_s},
        {"29 with combining marks", accent.repeated(29), accent.repeated(14) + u"…"_s + accent.repeated(13)},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ellipsizeMiddle(c.input), c.shown) << c.name;
    }
}

TEST(SupportViewRules, composerEnterKey)
{
    using A = ComposerKeyAction;
    const struct
    {
        const char *name;
        ComposerKey key;
        A action;
    } cases[] = {
        {"Enter with text sends", {.isEnter = true, .canSend = true}, A::send},
        {"Enter with nothing to send is swallowed", {.isEnter = true}, A::swallow},
        {"held Enter sends once", {.isEnter = true, .autoRepeat = true, .canSend = true}, A::swallow},
        {"Shift+Enter breaks the line", {.isEnter = true, .shift = true, .canSend = true}, A::pass},
        {"composing input method", {.isEnter = true, .composing = true, .canSend = true}, A::pass},
        {"release", {.isPress = false, .isEnter = true, .canSend = true}, A::pass},
        {"another key", {.canSend = true}, A::pass},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(composerKeyAction(c.key), c.action) << c.name;
    }
    EXPECT_TRUE(canSendDraft(u" hi "_s, false));
    EXPECT_TRUE(canSendDraft(QString(), true));
    EXPECT_FALSE(canSendDraft(u" \n\t"_s, false));
}

TEST(SupportViewRules, pasteShortcut)
{
    EXPECT_TRUE(isPageImagePaste(Qt::Key_V, Qt::ControlModifier, true));
    EXPECT_FALSE(isPageImagePaste(Qt::Key_V, Qt::ControlModifier, false));
    EXPECT_FALSE(isPageImagePaste(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, true));
    EXPECT_FALSE(isPageImagePaste(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, true));
    EXPECT_FALSE(isPageImagePaste(Qt::Key_V, Qt::NoModifier, true));
    EXPECT_FALSE(isPageImagePaste(Qt::Key_C, Qt::ControlModifier, true));
}

TEST(SupportViewRules, extensionLabels)
{
    const std::pair<QString, QString> cases[] = {
        {u"report"_s, QString()},
        {u"report."_s, QString()},
        {u"a.tar.gz"_s, u"GZ"_s},
        {u"log.txt"_s, u"TXT"_s},
    };
    for (const auto &[name, label] : cases) {
        EXPECT_EQ(extensionLabel(name), label) << name.toStdString();
    }
}

TEST(SupportViewRules, addingKeepsTheLimits)
{
    constexpr qint64 mb = 1024 * 1024;
    const struct
    {
        const char *name;
        int drafts;
        QList<qint64> sizes;
        QList<qint64> added;
        std::optional<AttachmentRejection> rejection;
    } cases[] = {
        {"3 drafts and 4 files", 3, {1, 2, 3, 4}, {1, 2}, AttachmentRejection::tooMany},
        {"60 MB and 1 MB", 0, {60 * mb, mb}, {mb}, AttachmentRejection::tooLarge},
        {"4 drafts, large then two small", 4, {60 * mb, 1, 2}, {1}, AttachmentRejection::tooMany},
        {"exactly 50 MiB", 0, {52'428'800}, {52'428'800}, std::nullopt},
        {"one byte more", 0, {52'428'801}, {}, AttachmentRejection::tooLarge},
        {"two too large keep one reason", 2, {60 * mb, 70 * mb, 5}, {5}, AttachmentRejection::tooLarge},
    };
    for (const auto &c : cases) {
        int drafts = c.drafts;
        QList<qint64> added;
        QList<PickedFile> files;
        for (const qint64 size : c.sizes) {
            files.append({u"/tmp/f"_s, u"f"_s, size});
        }
        const auto rejection = addFiles(
            files, [&drafts] { return drafts; },
            [&](const PickedFile &file) {
            added.append(file.size);
            ++drafts;
            });
        EXPECT_EQ(added, c.added) << c.name;
        EXPECT_EQ(rejection, c.rejection) << c.name;
    }
}

TEST(SupportViewRules, dropCollectsReadableFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    for (const QString &name : {u"a.png"_s, u"b.log"_s}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
    }
    const QList<QUrl> urls = {
        QUrl::fromLocalFile(dir.filePath(u"folder"_s)),
        QUrl::fromLocalFile(dir.filePath(u"a.png"_s)),
        QUrl::fromLocalFile(dir.filePath(u"gone.txt"_s)),
        QUrl(u"https://example.com/x.png"_s),
        QUrl(),
        QUrl::fromLocalFile(dir.filePath(u"b.log"_s)),
    };
    const QList<PickedFile> files = collectDroppedFiles(urls);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).name, u"a.png"_s);
    EXPECT_EQ(files.at(0).size, 5);
    EXPECT_EQ(files.at(1).path, dir.filePath(u"b.log"_s));
}

TEST(SupportViewRules, uriListGivesItsAddressesWithoutCommentsOrBlankLines)
{
    const QString text =
        u"# dragged from the chat\r\nfile:///tmp/a%20b.txt\r\n\r\n  file:///tmp/c.log  \nnot an address\n"
        u"#file:///tmp/hidden\nhttps://example.com/x.png"_s;
    const QList<QUrl> urls = urlsOfUriList(text);
    ASSERT_EQ(urls.size(), 3);
    EXPECT_EQ(urls.at(0).toLocalFile(), u"/tmp/a b.txt"_s);
    EXPECT_EQ(urls.at(1).toLocalFile(), u"/tmp/c.log"_s);
    // Not local: the drop's collection leaves it out.
    EXPECT_EQ(urls.at(2).scheme(), u"https"_s);
    EXPECT_TRUE(urlsOfUriList(QString()).isEmpty());
}

} // namespace

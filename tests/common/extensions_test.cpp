/*
 * Exercises the small helpers for lists, lazy sequences, maps, sets, numbers, money, strings and
 * dates, mostly through tables of input and expected result. The tables favour boundaries: empty
 * input, the value just below a limit, and ties in rounding. The sequence tests also run on an
 * endless source to prove that nothing is read ahead without bound. Date tests depend on outside
 * state, so they fix either the process time zone or the scheduler clock before comparing.
 */
#include "common/extensions.h"

#include <ctime>

#include <QtCore/QMap>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include "virtual_scheduler.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using testing_support::ScopedVirtualTime;

namespace {

// Has no end: a consumer must stop by itself, and draining it into a list would not return.
common::Generator<int> naturals()
{
    for (int i = 0;; ++i) {
        co_yield i;
    }
}

} // namespace

TEST(ListExt, truncateSafeLastAndBatch)
{
    QList<int> list{1, 2, 3, 4, 5};
    // The limit keeps the newest entries, dropping from the front: 3 of 1..5 leaves 3, 4, 5. A
    // limit of 0 or one above the size changes nothing, so 0 does not clear the list.
    common::ListExt::truncate(list, 3);
    EXPECT_EQ(list, (QList<int>{3, 4, 5}));
    common::ListExt::truncate(list, 0);
    EXPECT_EQ(list, (QList<int>{3, 4, 5}));
    common::ListExt::truncate(list, 10);
    EXPECT_EQ(list, (QList<int>{3, 4, 5}));

    // The second argument is the fallback, returned only when the list has no last element.
    EXPECT_EQ(common::ListExt::safeLast(list, -1), 5);
    EXPECT_EQ(common::ListExt::safeLast(QList<int>{}, -1), -1);

    // Uses the default batch size of 100 and returns only the part sizes; 250 items give 100, 100
    // and 50, and an exact multiple leaves no empty part at the end.
    const auto sizesOf = [](qsizetype count) {
        QList<int> items(count);
        QList<qsizetype> sizes;
        for (const auto &part : common::ListExt::batch(items)) {
            sizes.append(part.size());
        }
        return sizes;
    };
    EXPECT_EQ(sizesOf(250), (QList<qsizetype>{100, 100, 50}));
    EXPECT_EQ(sizesOf(200), (QList<qsizetype>{100, 100}));
    EXPECT_EQ(sizesOf(1), (QList<qsizetype>{1}));
    EXPECT_TRUE(sizesOf(0).isEmpty());

    QList<int> numbered;
    for (int i = 0; i < 150; ++i) {
        numbered.append(i);
    }
    const auto parts = common::ListExt::batch(numbered);
    // The second part starts where the first stopped, so nothing is lost or repeated at the seam.
    EXPECT_EQ(parts[1].first(), 100);
    EXPECT_EQ(parts[1].last(), 149);
}

TEST(IterableExt, separatedChunksAndFill)
{
    using namespace common::IterableExt;
    // The separator goes between elements only, so one element gets none and an empty list stays
    // empty.
    EXPECT_EQ(separated(QList<int>{1, 2, 3}, 0).toList(), (QList<int>{1, 0, 2, 0, 3}));
    EXPECT_EQ(separated(QList<int>{1}, 0).toList(), (QList<int>{1}));
    EXPECT_TRUE(separated(QList<int>{}, 0).toList().isEmpty());

    EXPECT_EQ(chunks(QList<int>{1, 2, 3, 4, 5}, 3).toList(), (QList<QList<int>>{{1, 2, 3}, {4, 5}}));
    EXPECT_EQ(chunks(QList<int>{1, 2, 3, 4}, 2).toList(), (QList<QList<int>>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(chunks(QList<int>{}, 3).toList().isEmpty());
    // A chunk size of 0 is treated as 1, which keeps the producer moving forward.
    EXPECT_EQ(chunks(QList<int>{1, 2}, 0).toList(), (QList<QList<int>>{{1}, {2}}));

    int fillerCalls = 0;
    // The filler receives the position in the result, not a count of its own calls: padding two
    // items to four asks for 2 and 3, giving 102 and 103.
    const auto filler = [&](qsizetype i) {
        ++fillerCalls;
        return static_cast<int>(100 + i);
    };
    EXPECT_EQ(fill(QList<int>{1, 2}, 4, filler).toList(), (QList<int>{1, 2, 102, 103}));
    EXPECT_EQ(fillerCalls, 2);
    // The length is also an upper limit: a longer source is cut and the filler is not called.
    EXPECT_EQ(fill(QList<int>{1, 2, 3}, 2, filler).toList(), (QList<int>{1, 2}));
    EXPECT_TRUE(fill(QList<int>{1, 2}, 0, filler).toList().isEmpty());
    EXPECT_EQ(fillerCalls, 2);
}

TEST(IterableExt, producersAreLazyOverEndlessSources)
{
    using namespace common::IterableExt;
    const auto firstOf = [](auto generator, int count) {
        // The element type is taken from an expression that is not evaluated, so the generator has
        // not started yet.
        QList<std::remove_cvref_t<decltype(*generator.begin())>> taken;
        for (const auto &item : generator) {
            taken.append(item);
            // The check follows the append, so the loop leaves before asking for another element.
            if (taken.size() == count) {
                break;
            }
        }
        return taken;
    };
    EXPECT_EQ(firstOf(separated(naturals(), -1), 5), (QList<int>{0, -1, 1, -1, 2}));
    EXPECT_EQ(firstOf(chunks(naturals(), 2), 2), (QList<QList<int>>{{0, 1}, {2, 3}}));
    // The source must be left after three items, since toList would otherwise drain it forever;
    // the -1 filler would show up if it were used.
    EXPECT_EQ(fill(naturals(), 3, [](qsizetype) { return -1; }).toList(), (QList<int>{0, 1, 2}));
}

TEST(DoubleListExt, findIntervalBisects)
{
    struct Case
    {
        QList<double> list;
        double x;
        qsizetype expected;
    };
    // The result is the index of the last element not greater than x, or -1 when x lies before the
    // first or the list is empty. For 1, 3, 7 the value 2.9 gives 0 and 3 gives 1; with 1, 3, 3, 7
    // the value 3 gives 2, the later of the equal entries.
    const Case cases[] = {
        {{1, 3, 7}, 5, 1},    {{1, 3, 7}, 0, -1},  {{1, 3, 7}, 7, 2},   {{1, 3, 7}, 1, 0},
        {{1, 3, 7}, 3, 1},    {{1, 3, 7}, 100, 2}, {{1, 3, 7}, 2.9, 0}, {{}, 5, -1},
        {{1, 3, 3, 7}, 3, 2}, {{4}, 4, 0},         {{4}, 3.99, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(common::DoubleListExt::findInterval(c.list, c.x), c.expected) << "x=" << c.x;
    }
}

TEST(MapAndSetExt, copyWitUpdateLeavesTheMapAndCacheComputesOnlyForMissingOrNull)
{
    const QMap<QString, int> original{{u"a"_s, 1}, {u"b"_s, 2}};
    // A filled optional sets the key, an empty one removes it, and the result is a new map.
    const auto changed = common::MapExt::copyWitUpdate(original, u"a"_s, std::optional<int>(10));
    const auto removed = common::MapExt::copyWitUpdate(original, u"b"_s, std::optional<int>());
    const auto added = common::MapExt::copyWitUpdate(original, u"c"_s, std::optional<int>(3));
    EXPECT_EQ(original, (QMap<QString, int>{{u"a"_s, 1}, {u"b"_s, 2}}));
    EXPECT_EQ(changed, (QMap<QString, int>{{u"a"_s, 10}, {u"b"_s, 2}}));
    EXPECT_EQ(removed, (QMap<QString, int>{{u"a"_s, 1}}));
    EXPECT_EQ(added.value(u"c"_s), 3);

    // A key held with a null value counts as missing, so it is computed and replaced. The counter
    // tells the results apart: null gets 101, missing gets 102, and the repeated request returns
    // the stored 102 without a third computation.
    QHash<QString, std::optional<int>> cache{{u"held"_s, 1}, {u"null"_s, std::nullopt}};
    int computed = 0;
    const auto compute = [&] { return std::optional<int>(100 + ++computed); };
    EXPECT_EQ(common::MapExt::updateCacheValue(cache, u"held"_s, compute), 1);
    EXPECT_EQ(common::MapExt::updateCacheValue(cache, u"null"_s, compute), 101);
    EXPECT_EQ(common::MapExt::updateCacheValue(cache, u"missing"_s, compute), 102);
    EXPECT_EQ(common::MapExt::updateCacheValue(cache, u"missing"_s, compute), 102);
    EXPECT_EQ(computed, 2);
    EXPECT_EQ(cache.value(u"null"_s), 101);

    QSet<int> set{1, 2};
    // Toggles membership: 2 was present and goes, 3 was absent and comes in.
    common::SetExt::addOrRemove(set, 2);
    common::SetExt::addOrRemove(set, 3);
    EXPECT_EQ(set, (QSet<int>{1, 3}));
}

TEST(NumExt, trafficUnitsAndRounding)
{
    constexpr double KB = 1024;
    constexpr double MB = KB * 1024;
    constexpr double TB = MB * 1024 * 1024;
    struct Case
    {
        double bytes;
        const char *value;
        const char *unit;
        const char *shortValue;
        const char *shortUnit;
    };
    // Full values keep at most one decimal and short ones none, so 1535 bytes, about 1.499 KB,
    // show as 1.5 and 1, while 1536 show as 1.5 and 2. The unit is chosen before rounding, which
    // is why 999.96 GB reads 1000 GB. Short units carry their own leading space.
    const Case cases[] = {
        {0, "0", "B", "0", " B"},
        {1, "1", "B", "1", " B"},
        {1023, "1023", "B", "1023", " B"},
        {1024, "1", "KB", "1", " KB"},
        {1536, "1.5", "KB", "2", " KB"},
        {1535, "1.5", "KB", "1", " KB"},
        {1075, "1", "KB", "1", " KB"}, // 1.0498 KB: one decimal, trailing zero dropped
        {1126, "1.1", "KB", "1", " KB"},
        {1023.99 * KB, "1024", "KB", "1024", " KB"}, // below 1024 KB, rounds up to 1024.0
        {MB, "1", "MB", "1", " MB"},
        {12.34 * MB, "12.3", "MB", "12", " MB"},
        {999.96 * MB * 1024, "1000", "GB", "1000", " GB"},
        {TB, "1", "TB", "1", " TB"},
        {5000 * TB, "5000", "TB", "5000", " TB"}, // TB is the largest unit
    };
    for (const Case &c : cases) {
        const common::TrafficShow full = common::NumExt::traffic(c.bytes);
        EXPECT_EQ(full.value, QString::fromUtf8(c.value)) << c.bytes;
        EXPECT_EQ(full.unit, QString::fromUtf8(c.unit)) << c.bytes;
        const common::TrafficShow brief = common::NumExt::shortTraffic(c.bytes);
        EXPECT_EQ(brief.value, QString::fromUtf8(c.shortValue)) << c.bytes;
        EXPECT_EQ(brief.unit, QString::fromUtf8(c.shortUnit)) << c.bytes;
    }
    EXPECT_EQ(common::NumExt::shortTraffic(12 * KB).show(), u"12 KB"_s);
}

TEST(NumExt, fixedKeepsAtMostOneDecimalWithoutTrailingZero)
{
    // Ties round away from zero, as 10.25 to 10.3 and -3.25 to -3.3, and a negative value that
    // rounds to zero loses its sign. 99.96 becomes 100.0 and then drops the zero.
    const std::pair<double, const char *> cases[] = {
        {12.0, "12"}, {12.5, "12.5"}, {12.54, "12.5"}, {12.56, "12.6"}, {0, "0"},
        {-0.04, "0"}, {99.96, "100"}, {-3.25, "-3.3"}, {10.25, "10.3"}, {1e6, "1000000"},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(common::NumExt::fixed(value), QString::fromUtf8(expected)) << value;
    }
}

TEST(Money, centsAndYuanAmounts)
{
    // Amounts are whole cents. Trailing zeros go but inner ones stay: 1250 gives 12.5 and 1205
    // gives 12.05. For -5 the minus sign must survive although the whole part is 0.
    const std::pair<qint64, const char *> cents[] = {
        {100, "1"},
        {1, "0.01"},
        {1999, "19.99"},
        {1250, "12.5"},
        {1205, "12.05"},
        {1200, "12"},
        {0, "0"},
        {-1250, "-12.5"},
        {-5, "-0.05"},
        {10, "0.1"},
        {9'007'199'254'740'993, "90071992547409.93"}, // beyond exact doubles: still exact
    };
    for (const auto &[amount, expected] : cents) {
        EXPECT_EQ(common::cenToYuanStr(amount), QString::fromUtf8(expected)) << amount;
    }
    // These amounts are already in yuan and are rounded to two decimals, which hides binary noise
    // such as 0.1 + 0.2 and turns 0.999 into 1. Large values must not switch to exponent form.
    const std::pair<double, const char *> yuan[] = {
        {12.0, "12"}, {12.5, "12.5"}, {12.05, "12.05"},           {19.99, "19.99"}, {0.1 + 0.2, "0.3"},
        {0, "0"},     {-0.001, "0"},  {1e15, "1000000000000000"}, {0.999, "1"},
    };
    for (const auto &[amount, expected] : yuan) {
        EXPECT_EQ(common::priceFormat(amount), QString::fromUtf8(expected)) << amount;
    }
}

TEST(StringExtension, digestsUrlsAndDataUrls)
{
    using namespace common::StringExtension;
    EXPECT_EQ(toMd5(QString()), u"d41d8cd98f00b204e9800998ecf8427e"_s);
    EXPECT_EQ(toMd5(u"hello"_s), u"5d41402abc4b2a76b9719d911017c592"_s);
    // The accented letter makes the digest depend on how the text is turned into bytes, so this
    // row pins that encoding.
    EXPECT_EQ(toMd5(u"héllo"_s), u"be50e8478cf24ff3595bc7307fb91b50"_s);

    struct UrlCase
    {
        const char *text;
        bool url;
        bool svg;
    };
    // The two checks are independent: a file path can be an SVG without counting as a URL. Both
    // are case-sensitive, and leading space is not trimmed.
    const UrlCase urls[] = {
        {"http://a", true, false},      {"https://a/b.svg", true, true},
        {"ftp://host", true, false},    {"HTTP://a", false, false},
        {"file:///x.svg", false, true}, {" http://a", false, false},
        {"icon.SVG", false, false},     {"", false, false},
    };
    for (const UrlCase &c : urls) {
        EXPECT_EQ(isUrl(QString::fromUtf8(c.text)), c.url) << c.text;
        EXPECT_EQ(isSvg(QString::fromUtf8(c.text)), c.svg) << c.text;
    }

    struct DataCase
    {
        const char *text;
        std::optional<QByteArray> expected;
    };
    // Only the rest of the line after the first "base64," marker is the payload, so a following
    // line is ignored and is not used when the payload is missing. Text that is not valid base64
    // gives no value instead of partly decoded bytes.
    const DataCase data[] = {
        {"data:image/png;base64,aGVsbG8=", QByteArray("hello")},
        {"data:image/png;base64,aGVsbG8=\nnext line", QByteArray("hello")},
        {"data:image/png;base64,aGVsbG8=\r\n", QByteArray("hello")},
        {"x base64,aGk= base64,aGVsbG8=", std::nullopt}, // the first marker counts; its line holds a space
        {"data:,aGVsbG8=", std::nullopt},
        {"data:image/png;base64,", std::nullopt},
        {"data:image/png;base64,\naGVsbG8=", std::nullopt},
        {"data:image/png;base64,@@not base64@@", std::nullopt},
        {"data:image/png;base64,aGVsbG8=é", std::nullopt},
    };
    for (const DataCase &c : data) {
        EXPECT_EQ(getBase64(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

namespace {

// Runs a test body under a fixed local time zone (UTC+8, no daylight saving).
class ScopedTimeZone
{
public:
    // Both members read the old setting before the body overwrites it.
    explicit ScopedTimeZone(const char *zone) : _previous(qgetenv("TZ")), _hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library may keep the zone it read earlier, so it has to be told to read TZ again
        // after each change.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (_hadPrevious) {
            qputenv("TZ", _previous);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray _previous;
    // Needed because qgetenv returns an empty array both for an unset variable and for one set to
    // nothing.
    bool _hadPrevious;
};

} // namespace

TEST(DateTimeExtension, showsLocalDateAndTime)
{
    // The sign in a POSIX zone string is reversed: UTC-8 lies eight hours ahead of UTC. 20:05:07
    // on 9 March therefore becomes 04:05:07 on 10 March, so the date has to change too.
    ScopedTimeZone zone("UTC-8");
    const QDateTime utc(QDate(2024, 3, 9), QTime(20, 5, 7), Qt::UTC);
    EXPECT_EQ(common::DateTimeExtension::show(utc), u"2024-03-10"_s);
    EXPECT_EQ(common::DateTimeExtension::showFull(utc), u"2024-03-10 04:05:07"_s);
    const QDateTime local(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::LocalTime);
    // The 678 milliseconds are dropped, not rounded.
    EXPECT_EQ(common::DateTimeExtension::showFull(local), u"2024-01-02 03:04:05"_s);
}

TEST(DateTimeExtension, isBeforeNowReadsTheSchedulerClock)
{
    ScopedVirtualTime time;
    const QDateTime now = time->now();
    EXPECT_TRUE(common::DateTimeExtension::isBeforeNow(now.addMSecs(-1)));
    // The comparison is strict, so the present moment is not before itself.
    EXPECT_FALSE(common::DateTimeExtension::isBeforeNow(now));
    EXPECT_FALSE(common::DateTimeExtension::isBeforeNow(now.addSecs(60)));
    // One second past the 60 s mark, the same moment that was ahead now lies behind.
    time->advance(61s);
    EXPECT_TRUE(common::DateTimeExtension::isBeforeNow(now.addSecs(60)));
}

TEST(DateTimeExtension, lastUpdateTimeDescPicksKeyAndCount)
{
    // With the clock standing still, a case on a boundary such as 59 s cannot slip into the next
    // unit while the loop runs.
    ScopedVirtualTime time;
    constexpr qint64 minute = 60;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    struct Case
    {
        qint64 secondsAgo;
        QStringView key;
        int count;
    };
    using namespace common::ElapsedKey;
    // Counts are whole units rounded down, with 30 days to a month and 365 to a year: 364 days
    // give 364 / 30 = 12 months, and one day more gives 1 year. Future times fall under justNow
    // with count 0.
    const Case cases[] = {
        {0, justNow, 0},
        {59, justNow, 0},
        {-5 * minute, justNow, 0}, // a time in the future
        {60, minutesAgo, 1},
        {59 * minute + 59, minutesAgo, 59},
        {61 * minute, hoursAgo, 1},
        {23 * hour + 59 * minute, hoursAgo, 23},
        {day, daysAgo, 1},
        {29 * day + 23 * hour, daysAgo, 29},
        {30 * day, monthsAgo, 1},
        {364 * day, monthsAgo, 12},
        {365 * day, yearsAgo, 1},
        {400 * day, yearsAgo, 1},
        {730 * day, yearsAgo, 2},
    };
    const QDateTime now = time->now();
    for (const Case &c : cases) {
        const QDateTime then = now.addSecs(-c.secondsAgo);
        const common::ElapsedPhrase expected{c.key.toString(), c.count};
        EXPECT_EQ(common::DateTimeExtension::lastUpdateTimeDesc(then), expected) << c.secondsAgo;
        // The second argument replaces the clock as the reference time. Moving both moments back
        // three days keeps the gap, so the phrase must be the same.
        EXPECT_EQ(common::DateTimeExtension::lastUpdateTimeDesc(then.addDays(-3), now.addDays(-3)), expected)
            << c.secondsAgo;
    }
}

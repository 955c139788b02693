// Numbers from the panel far outside what they stand for: each screen
// reading refuses or holds them through the one checked conversion, with a
// log line, instead of an undefined conversion or an empty text.
#include <ctime>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "common/checked_number.h"
#include "log_capture.h"
#include "pannel/order_list_model.h"
#include "pannel/payment_service.h"
#include "pannel/support/support_file_actions.h"

using namespace Qt::StringLiterals;

namespace {

using pannel::store::Order;

// Feeds extreme figures through order cards, attachment durations, the balance rule and order
// timestamps, and compares both the text shown and the warning logged. Small helpers turn each
// result into a QString so that one table can hold them all. The fixture sets the time zone first,
// because the timestamp rows expect UTC. The last test calls the conversion itself, with rules
// that refuse, clamp or round, at the exact edges of qint64.
QString shownDuration(double seconds)
{
    return pannel::support::formatAttachmentDuration(seconds).value_or(u"none"_s);
}

// The balance rule's figures: applied, remainder, due.
QString balanceFigures(const pannel::BalancePayment &rule)
{
    return QString::number(rule.appliedCents()) + u" "_s + QString::number(rule.remainderCents()) + u" "_s
           + QString::number(rule.amountDueCents());
}

// Builds expected texts with the same formatting as balanceFigures, so the two can be compared as
// strings.
QString cents(qint64 value)
{
    return QString::number(value);
}

class PanelNumbersTest : public ::testing::Test
{
protected:
    // Runs before each test body. The last minute of the year 9999 is expected as 23:59 in UTC; in
    // another zone the same second would show another hour, or even fall in the year 10000.
    PanelNumbersTest()
    {
        // The variable alone is not enough: tzset makes the C library read it again.
        qputenv("TZ", "UTC");
        ::tzset();
    }
};

TEST_F(PanelNumbersTest, absurdNumbersAreRefusedOrHeldWithALogLine)
{
    // The limit on either side for money. The logged figure for the held balance shows its size,
    // 1000000000000000 cents.
    constexpr qint64 most = common::maxMoneyCents;
    const struct
    {
        const char *name;
        // A function and not a finished text, so the reading runs inside the loop, after that
        // row's log capture has begun.
        std::function<QString()> shown;
        QString expected;
        QString logged; // empty: nothing logged
    } rows[] =
        {
            {"an order amount of 1e19 cents", [] { return pannel::orderCardOf(Order{.totalAmount = 1e19}).amount; },
             u"¥--"_s, u"total_amount out of range: 1e+19, ignored"_s},
            {"an order amount of -1e300 cents", [] { return pannel::orderCardOf(Order{.totalAmount = -1e300}).amount; },
             u"¥--"_s, u"total_amount out of range"_s},
            {"an order amount in range",
             [] { return pannel::orderCardOf(Order{.totalAmount = 1990.7}).amount; },
             u"¥19.9"_s,
             {}},
            {"a video of 1e19 seconds", [] { return shownDuration(1e19); }, u"none"_s,
             u"duration out of range: 1e+19, ignored"_s},
            {"a video of a negative length", [] { return shownDuration(-3); }, u"none"_s, u"duration out of range"_s},
            {"a video of 125.9 seconds", [] { return shownDuration(125.9); }, u"2:05"_s, {}},
            {"funds of -1e300 cents",
             [] { return cents(pannel::availableFundsCents(pannel::UserInfo{.balance = -1e300})); }, cents(-most),
             u"balance out of range: -1e+300, taken as -1000000000000000"_s},
            {"funds of -1e300 cents against an order",
             [] {
        // The funds are held at -most before they reach the rule. Nothing positive can be applied,
        // so the remainder grows: 1990 - (-1000000000000000) = 1000000000001990, which is also the
        // amount due.
        const qint64 funds = pannel::availableFundsCents(pannel::UserInfo{.balance = -1e300});
        return balanceFigures(pannel::BalancePayment(1990, funds, 200, true, true));
             },
             cents(-most) + u" "_s + cents(1990 + most) + u" "_s + cents(1990 + most), u"balance out of range"_s},
            {"the smallest balance against the largest amount",
             [] {
        // Both figures are held first, so the subtraction stays within qint64: most - (-most) = 2
        // * most. Subtracting the raw extremes would overflow. With the fourth argument false, the
        // amount due is the held amount and not the remainder.
        return balanceFigures(pannel::BalancePayment(std::numeric_limits<qint64>::max(),
                                                     std::numeric_limits<qint64>::min(), 200, false, true));
             },
             cents(-most) + u" "_s + cents(2 * most) + u" "_s + cents(most), u"amount out of range"_s},
      {"a creation time past Qt's dates", [] { return pannel::formatOrderTimestamp(9'300'000'000'000'000); }, u"--"_s,
       u"created_at out of range: 9300000000000000, ignored"_s},
      {"a creation time of the year 10000", [] { return pannel::formatOrderTimestamp(253'402'300'800); }, u"--"_s,
       u"created_at out of range"_s},
      {"the smallest creation time", [] { return pannel::formatOrderTimestamp(std::numeric_limits<qint64>::min()); },
       u"--"_s, u"created_at out of range"_s},
      {"the last minute of the year 9999",
       [] { return pannel::formatOrderTimestamp(253'402'300'799); },
       u"9999-12-31 23:59"_s,
       {}},
      };
    for (const auto &row : rows) {
        // A new capture for each row, so a warning from an earlier row cannot satisfy or spoil
        // this one.
        const testing_support::LogCapture log;
        EXPECT_EQ(row.shown(), row.expected) << row.name;
        if (row.logged.isEmpty()) {
            // A figure within range must leave no range warning: 125.9 seconds is simply cut to
            // 125 and shown as 2:05.
            EXPECT_FALSE(log.contains(u"range"_s)) << row.name << "\n" << log.dump().toStdString();
        } else {
            EXPECT_TRUE(log.contains(row.logged, LogLevel::warning)) << row.name << "\n" << log.dump().toStdString();
        }
    }
}

TEST_F(PanelNumbersTest, theCheckedConversionAtItsBounds)
{
    using Rule = common::WholeNumberRule;
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    // Without bounds or an out-of-range choice, the rule refuses what does not fit qint64 and cuts
    // fractions toward zero.
    const Rule whole{.name = "n"};
    // Clamping covers finite numbers only: -1e30 becomes -10, but an infinity still gives none.
    const Rule clamped{.name = "n", .low = -10, .high = 10, .outOfRange = Rule::OutOfRange::clamp};
    // Rounds a half away from zero, so -2.5 gives -3 where cutting would give -2.
    const Rule nearest{.name = "n", .rounding = Rule::Rounding::nearest};
    // A double can hold 2^63 exactly, one more than the largest qint64, so it must be refused,
    // while -2^63 fits. Doubles just below 2^63 are 1024 apart, which makes 9223372036854774784
    // the largest one that converts.
    const struct
    {
        const char *name;
        std::optional<qint64> read, expected;
    } rows[] = {
        {"2^63 is past the largest", common::checkedWhole(9223372036854775808.0, whole), std::nullopt},
        {"-2^63 is the smallest", common::checkedWhole(-9223372036854775808.0, whole), bottom},
        {"the largest real below 2^63", common::checkedWhole(9223372036854774784.0, whole), 9223372036854774784},
        {"not a number", common::checkedWhole(std::numeric_limits<double>::quiet_NaN(), whole), std::nullopt},
        {"an infinity, even clamped", common::checkedWhole(std::numeric_limits<double>::infinity(), clamped),
         std::nullopt},
        {"truncated toward zero", common::checkedWhole(-2.9, whole), -2},
        {"a half away from zero", common::checkedWhole(-2.5, nearest), -3},
        {"held at the upper bound", common::checkedWhole(10.5, clamped), 10},
        {"held at the lower bound", common::checkedWhole(-1e30, clamped), -10},
        {"a whole number held", common::checkedWhole(bottom, clamped), -10},
        {"a whole number refused", common::checkedWhole(top, Rule{.name = "n", .high = 5}), std::nullopt},
        {"a whole number within", common::checkedWhole(qint64(7), clamped), 7},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.read, row.expected) << row.name;
    }
}

} // namespace

// The display, pricing and region rules: IP-change availability, status
// views, traffic and time formats, names, quota labels, headlines and the
// short texts of the cards.
#include <gtest/gtest.h>

#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_pricing.h"
#include "pannel/dedicated/dedicated_region.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pannel::dedicated;

namespace {

// Checks the rules that turn machines, offers and regions into the words, tones and numbers of the
// dedicated views. Each test builds its input by hand or from JSON, calls a function and compares
// the result; the current time is always passed in, so no clock, network or event loop takes part.
// Times made by this helper are in UTC, which the monthly reset of the IP changes follows. The
// tests of remaining days and short dates use local times instead, because those rules count local
// calendar days.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// The machine has no quota, no block reasons and no IP changes, so each test adds only what it
// examines. The lightsail kind also decides which offer is searched when a region is looked up.
DedicatedMachine activeMachine()
{
    DedicatedMachine machine;
    machine.status = DedicatedStatus::active;
    machine.kind = u"lightsail"_s;
    return machine;
}

// One machine gathers obstacles step by step, which fixes their rank: not being active outranks
// the monthly limit, and the limit outranks the cooldown.
TEST(DedicatedDisplay, ipChangeAvailability)
{
    const QDateTime now = utc(2026, 3, 10, 12);
    DedicatedMachine machine = activeMachine();
    machine.ipChangeCount = 2;
    // The last change was 600 seconds ago. With the default cooldown of an hour, 50 minutes
    // remain, which is the wait checked below.
    machine.ipChangedAt = now.toSecsSinceEpoch() - 600;

    const IpChangeAvailability cooldown = ipChangeAvailability(machine, now);
    EXPECT_EQ(cooldown.block, IpChangeBlock::cooldown);
    // Two of the default three changes are used, which leaves one.
    EXPECT_EQ(cooldown.remaining, 1);
    ASSERT_TRUE(cooldown.availableAt);
    EXPECT_EQ(now.secsTo(*cooldown.availableAt), 50 * 60);
    EXPECT_EQ(cooldown.resetsAt, utc(2026, 4, 1));

    // The change of ten minutes ago still stands, so the cooldown applies as well, but the limit
    // is what gets reported.
    machine.ipChangeCount = 3;
    const IpChangeAvailability limit = ipChangeAvailability(machine, now);
    EXPECT_EQ(limit.block, IpChangeBlock::limit);
    EXPECT_EQ(limit.remaining, 0);

    // The status field stays active here. A block reason alone is enough to make the machine count
    // as not active.
    machine.blockReasons = {DedicatedBlockReason::quota};
    EXPECT_EQ(ipChangeAvailability(machine, now).block, IpChangeBlock::notActive);

    DedicatedMachine never = activeMachine();
    // A change time of 0 leaves no cooldown running, and the full three changes remain.
    never.ipChangedAt = 0;
    EXPECT_EQ(ipChangeAvailability(never, now).block, IpChangeBlock::none);
    EXPECT_EQ(ipChangeAvailability(never, now).remaining, 3);
    // The reset is the first day of the next month in UTC, and from December it must roll over
    // into the next year.
    EXPECT_EQ(ipChangeAvailability(never, utc(2026, 12, 31, 23, 30)).resetsAt, utc(2027, 1, 1));
    EXPECT_TRUE(ipChangeKeepsIpv6(u"lightsail"_s));
    EXPECT_FALSE(ipChangeKeepsIpv6(u"linode"_s));
}

// Numbers the panel sends at the ends of the 64-bit range read as absent, so
// the views' sums and scalings stay in range.
TEST(DedicatedDisplay, panelNumbersAtTheEndsOfTheRangeComputeSafely)
{
    const QDateTime now = utc(2026, 3, 10, 12);
    // The extremes arrive as hexadecimal and decimal strings. Taken literally, adding the cooldown
    // to the change time would overflow, and the huge count would leave no changes; read as
    // absent, the defaults give three.
    const DedicatedMachine machine = DedicatedMachine::fromJson(pannel::Json::parse(R"({"status": "active",
        "ip_changed_at": "0x7FFFFFFFFFFFFFFF", "ip_change_cooldown": "9223372036854775807",
        "ip_change_limit": "-9223372036854775808", "ip_change_count": "9223372036854775807",
        "provisioning_budget_minutes": "9223372036854775807",
        "provisioning": {"started_at": "-9223372036854775807", "budget_minutes": "9223372036854775807"}})"));
    const IpChangeAvailability availability = ipChangeAvailability(machine, now);
    EXPECT_EQ(availability.block, IpChangeBlock::none);
    EXPECT_EQ(availability.remaining, 3);
    EXPECT_FALSE(machine.provisioning.has_value()) << "a start out of range is no start";

    // The start of 1 second after the epoch is accepted, while 9.3e18 is above the 64-bit maximum
    // of about 9.22e18. The machine must still come out as over budget after decades of waiting.
    const DedicatedMachine provisioning = DedicatedMachine::fromJson(pannel::Json::parse(
        R"({"status": "provisioning", "provisioning": {"started_at": 1, "budget_minutes": 9.3e18}})"));
    ASSERT_TRUE(provisioning.provisioning.has_value());
    EXPECT_TRUE(isOverBudget(*provisioning.provisioning, now));
    // A start of minus 2^53 seconds becomes about 9.007e18 milliseconds, just under the 64-bit
    // maximum of about 9.223e18. Adding the present time still fits, so the exact sum can be
    // expected.
    EXPECT_EQ(elapsedSince(-(qint64(1) << 53), now).count(), now.toMSecsSinceEpoch() + (qint64(1) << 53) * 1000);
}

TEST(DedicatedDisplay, statusViewsAndUsage)
{
    struct Case
    {
        DedicatedStatus status;
        QList<DedicatedBlockReason> reasons;
        DedicatedTone tone;
        DedicatedStatusLabel label;
    };
    // The two rows with a pair of reasons fix their rank: expired wins over quota, and banned wins
    // over expired. Blocked without any reason reads as stopped, with the danger tone.
    const Case cases[] = {
        {DedicatedStatus::pending, {}, DedicatedTone::progress, DedicatedStatusLabel::pending},
        {DedicatedStatus::active, {}, DedicatedTone::normal, DedicatedStatusLabel::active},
        {DedicatedStatus::blocked,
         {DedicatedBlockReason::quota, DedicatedBlockReason::expired},
         DedicatedTone::warning,
         DedicatedStatusLabel::expired},
        {DedicatedStatus::blocked,
         {DedicatedBlockReason::expired, DedicatedBlockReason::banned},
         DedicatedTone::danger,
         DedicatedStatusLabel::stopped},
        {DedicatedStatus::blocked, {}, DedicatedTone::danger, DedicatedStatusLabel::stopped},
        {DedicatedStatus::failed, {}, DedicatedTone::danger, DedicatedStatusLabel::failed},
        {DedicatedStatus::destroyed, {}, DedicatedTone::danger, DedicatedStatusLabel::stopped},
        {DedicatedStatus::unknown, {}, DedicatedTone::normal, DedicatedStatusLabel::unknown},
    };
    for (const Case &c : cases) {
        DedicatedMachine machine;
        machine.status = c.status;
        machine.blockReasons = c.reasons;
        const DedicatedStatusView view = dedicatedStatusView(machine);
        EXPECT_EQ(view.tone, c.tone) << int(c.status);
        EXPECT_EQ(view.label, c.label) << int(c.status);
    }
    EXPECT_EQ(dedicatedStatusText(DedicatedStatusLabel::failed), u"Setup failed"_s);

    DedicatedMachine usage = activeMachine();
    // With a quota of 100 the used bytes are also the percentage. The pairs below pin 80 as the
    // first warning value, and show danger at 95 and beyond the quota.
    usage.quotaBytes = 100;
    const std::pair<qint64, DedicatedTone> tones[] = {{79, DedicatedTone::normal},
                                                      {80, DedicatedTone::warning},
                                                      {95, DedicatedTone::danger},
                                                      {150, DedicatedTone::danger}};
    for (const auto &[used, tone] : tones) {
        usage.usedBytes = used;
        EXPECT_EQ(usageTone(usage), tone) << used;
    }
    // The loop's last round left 150 bytes used, so the raw ratio would be 1.5. The result is
    // capped at 1.
    EXPECT_DOUBLE_EQ(usageRatio(usage), 1.0);
    // A quota of 0 means there is no ratio to judge, so 150 used bytes stay normal. The quota
    // block reason added next gives danger without any ratio.
    usage.quotaBytes = 0;
    EXPECT_EQ(usageTone(usage), DedicatedTone::normal);
    usage.blockReasons = {DedicatedBlockReason::quota};
    EXPECT_EQ(usageTone(usage), DedicatedTone::danger);
}

TEST(DedicatedDisplay, bytesAndTimes)
{
    // 1048575 bytes are 1023.999 KB, which would round to "1024 KB", so the unit must move up to
    // "1 MB". PB is the largest unit, which is why 2^60 bytes stay "1024 PB".
    const std::pair<qint64, QString> bytes[] = {
        {0, u"0 B"_s},       {512, u"512 B"_s},    {1023, u"1023 B"_s},     {1024, u"1 KB"_s},
        {1536, u"1.5 KB"_s}, {1048575, u"1 MB"_s}, {5368709120, u"5 GB"_s}, {qint64(1) << 60, u"1024 PB"_s},
    };
    for (const auto &[count, text] : bytes) {
        EXPECT_EQ(formatBytes(count), text) << count;
    }
    // Hours appear only from 3600 seconds on, and the minutes get two digits only then: 245 is
    // 4:05, while 3723 is 1:02:03. Negative spans read as zero.
    EXPECT_EQ(formatElapsed(59s), u"0:59"_s);
    EXPECT_EQ(formatElapsed(245s), u"4:05"_s);
    EXPECT_EQ(formatElapsed(3600s), u"1:00:00"_s);
    EXPECT_EQ(formatElapsed(3723s), u"1:02:03"_s);
    EXPECT_EQ(formatElapsed(-5s), u"0:00"_s);

    const QDateTime now = QDateTime(QDate(2026, 5, 10), QTime(15, 0));
    // A start 10 seconds in the future, as clocks that disagree can produce, gives zero and not a
    // negative span.
    EXPECT_EQ(elapsedSince(now.toSecsSinceEpoch() + 10, now), 0ms);
    // This is 01:00 on the same date, fourteen hours before now. Days are counted between calendar
    // dates, so the result is 0 and not negative.
    const qint64 laterToday = QDateTime(QDate(2026, 5, 10), QTime(1, 0)).toSecsSinceEpoch();
    EXPECT_EQ(remainingDays(laterToday, now), 0) << "the day of expiry, time passed";
    // 23:00 tomorrow is 32 hours away and still counts as one day. In the same way, 23:00
    // yesterday is only 16 hours back and gives -1.
    EXPECT_EQ(remainingDays(QDateTime(QDate(2026, 5, 11), QTime(23, 0)).toSecsSinceEpoch(), now), 1);
    EXPECT_EQ(remainingDays(QDateTime(QDate(2026, 5, 9), QTime(23, 0)).toSecsSinceEpoch(), now), -1);
    EXPECT_EQ(remainingDays(std::nullopt, now), std::nullopt);

    const DedicatedProvisioning provisioning{.startedAt = now.toSecsSinceEpoch() - 31 * 60, .budgetMinutes = 30};
    EXPECT_TRUE(isOverBudget(provisioning, now));
    // One minute earlier exactly 30 minutes have passed. Reaching the budget is not yet over it.
    EXPECT_FALSE(isOverBudget(provisioning, now.addSecs(-60)));
}

TEST(DedicatedDisplay, namesAndQuotaLabels)
{
    EXPECT_EQ(dedicatedOfferName(u"[HK] Premium #3"_s), u"Premium"_s);
    // Removing the country tag and the number would leave nothing here, so the name is returned
    // unchanged.
    EXPECT_EQ(dedicatedOfferName(u"[HK] #3"_s), u"[HK] #3"_s);
    EXPECT_EQ(dedicatedOfferName(u"Plain"_s), u"Plain"_s);

    // The caller supplies the wording around the byte count. The spelled-out return type matters
    // where Qt's string builder is enabled, as + would then yield an expression that refers to
    // temporaries already gone.
    const BytesFormatter perMonth = [](qint64 count) -> QString { return u"About "_s + formatBytes(count) + u"/mo"_s; };
    DedicatedOffer offer;
    offer.quotaBytes = 1024;
    DedicatedRegion region;
    EXPECT_EQ(dedicatedOfferQuotaLabel(offer, std::nullopt, perMonth), u"About 1 KB/mo"_s);
    // With false as the last argument, the offer's byte count no longer produces a label.
    EXPECT_EQ(dedicatedOfferQuotaLabel(offer, std::nullopt, perMonth, false), QString());
    EXPECT_EQ(dedicatedOfferQuotaLabel(offer, region, perMonth), u"About 1 KB/mo"_s) << "a region without both";
    // The note is now set but empty, which is not the same as unset: it stops the fall back to the
    // offer's 1024 bytes.
    region.quotaNote = QString();
    EXPECT_EQ(dedicatedOfferQuotaLabel(offer, region, perMonth), QString()) << "an empty note of the region";
    // The region's own byte count wins over its empty note, while the filled note set next wins
    // over the byte count and is trimmed.
    region.quotaBytes = 2048;
    EXPECT_EQ(dedicatedOfferQuotaLabel(offer, region, perMonth), u"About 2 KB/mo"_s);
    region.quotaNote = u" 1 TB "_s;
    EXPECT_EQ(dedicatedOfferQuotaLabel(offer, region, perMonth), u"1 TB"_s);
    offer.quotaNote = u"Unlimited"_s;
    EXPECT_EQ(dedicatedOfferQuotaLabel(offer, std::nullopt, perMonth), u"Unlimited"_s);
    EXPECT_EQ(dedicatedProviderName(u"lightsail"_s), u"AWS"_s);
    // An unknown provider gives an empty name, and callers have to leave that part out.
    EXPECT_EQ(dedicatedProviderName(u"other"_s), QString());
    EXPECT_EQ(dedicatedRefundDenyText(u"terminated"_s),
              u"This dedicated node is out of service and cannot be refunded"_s);
    EXPECT_EQ(dedicatedRefundDenyText(std::nullopt), u"A refund is not available right now"_s);
}

TEST(DedicatedRegions, citiesCountriesAndLabels)
{
    // The key drops case, accents and spaces so that spellings can be matched. The display names
    // below keep their accents.
    EXPECT_EQ(cityKey(u"São Paulo"_s), u"saopaulo"_s);
    EXPECT_EQ(dedicatedCityName(u"Los Angeles 3"_s), u"Los Angeles 3"_s);
    EXPECT_EQ(dedicatedCityName(u"  hong kong "_s), u"Hong Kong"_s);
    EXPECT_EQ(dedicatedCityName(u"Zürich"_s), u"Zürich"_s);
    EXPECT_EQ(dedicatedCityName(u"Zürich 2"_s), u"Zürich 2"_s);
    EXPECT_EQ(dedicatedCityName(std::nullopt), QString());
    EXPECT_EQ(dedicatedCountryName(u" jp"_s), u"Japan"_s);
    // A code without a known country name is shown itself, in upper case.
    EXPECT_EQ(dedicatedCountryName(u"xx"_s), u"XX"_s);
    EXPECT_EQ(dedicatedRegionLabel(u"tokyo"_s, u"XX"_s, u"f"_s), u"XX · Tokyo"_s);
    EXPECT_EQ(dedicatedRegionLabel(std::nullopt, u"JP"_s, u"f"_s), u"Japan"_s);
    // The last argument is used only when both city and country are missing; either one alone is
    // enough for a label.
    EXPECT_EQ(dedicatedRegionLabel(std::nullopt, std::nullopt, u"f"_s), u"f"_s);

    DedicatedCatalog catalog;
    DedicatedOffer linode;
    linode.provider = u"linode"_s;
    // Both offers use the region id r1, so the id alone is ambiguous. The machine's kind must
    // choose the offer: lightsail gives Tokyo although the Paris offer comes first.
    linode.regions = {DedicatedRegion{.id = u"r1"_s, .city = u"Paris"_s}};
    DedicatedOffer lightsail;
    lightsail.provider = u"lightsail"_s;
    lightsail.regions = {DedicatedRegion{.id = u"r1"_s, .city = u"Tokyo"_s}};
    catalog.offers = {linode, lightsail};
    DedicatedMachine machine = activeMachine();
    machine.region = u"r1"_s;
    machine.regionCountry = u"JP"_s;
    machine.name = u"[JP] Premium #2"_s;
    EXPECT_EQ(dedicatedCityForMachine(machine, catalog), u"Tokyo"_s);
    EXPECT_EQ(dedicatedCityForMachine(machine, std::nullopt), std::nullopt);
    EXPECT_EQ(dedicatedMachineTitle(machine, catalog), u"Japan · Tokyo"_s);
    machine.regionCountry.reset();
    // With neither a country nor a catalog the title falls back to the machine's name without its
    // tag and number. The raw region id is not shown.
    EXPECT_EQ(dedicatedMachineTitle(machine, std::nullopt), u"Premium"_s);
}

TEST(DedicatedPricing, headlinesPerMonthAndMoney)
{
    using P = DedicatedPeriod;
    // The yearly price is 9600 / 12 = 800 a month, below the monthly 1000, so it is named as the
    // cheaper choice.
    const auto headline = offerHeadline({{P::monthly, 1000}, {P::yearly, 9600}});
    ASSERT_TRUE(headline);
    EXPECT_EQ(*headline, (OfferHeadline{P::monthly, 1000, P::yearly, 800}));
    // 3000 / 3 and 12000 / 12 both come to 1000 a month. Without a real saving the headline holds
    // only the shorter period.
    EXPECT_EQ(*offerHeadline({{P::quarterly, 3000}, {P::yearly, 12000}}), (OfferHeadline{P::quarterly, 3000}));
    EXPECT_EQ(*offerHeadline({{P::monthly, 3000}, {P::quarterly, 8100}}),
              (OfferHeadline{P::monthly, 3000, P::quarterly, 2700}));
    EXPECT_EQ(offerHeadline({}), std::nullopt);
    // Fractions of a cent round to the nearest: 1990 / 3 is 663.33 and gives 663, while 1000 / 6
    // is 166.67 and gives 167.
    EXPECT_EQ(monthlyEquivalentCents(1990, 3), 663);
    EXPECT_EQ(monthlyEquivalentCents(1000, 6), 167);
    EXPECT_EQ(monthlyEquivalentCents(0, 6), 0);
    EXPECT_EQ(dedicatedYuan(1234), u"¥12.34"_s);
    EXPECT_EQ(dedicatedYuan(5), u"¥0.05"_s);
    EXPECT_EQ(dedicatedYuan(0), u"¥0.00"_s);
    EXPECT_EQ(dedicatedPeriodLabel(P::twoYearly), u"2 years"_s);
    // An offer without any price cannot be sold.
    DedicatedOffer unpriced;
    EXPECT_FALSE(isSellable(unpriced));
}

// The year is compared with that of the time passed in, so the same day and month reads
// differently for 2026 and 2027.
TEST(DedicatedDisplay, shortDatesCarryTheYearOnlyWhenItDiffers)
{
    const QDateTime now = QDateTime(QDate(2026, 5, 10), QTime(12, 0));
    EXPECT_EQ(dedicatedShortDate(QDateTime(QDate(2026, 1, 5), QTime(8, 0)).toSecsSinceEpoch(), now), u"Jan 5"_s);
    EXPECT_EQ(dedicatedShortDate(QDateTime(QDate(2027, 1, 5), QTime(8, 0)).toSecsSinceEpoch(), now), u"Jan 5, 2027"_s);
}

} // namespace

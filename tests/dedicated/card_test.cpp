// What a machine card shows for each status, and the small layout rules
// the dedicated views share.
#include <gtest/gtest.h>

#include "pannel/dedicated/dedicated_card.h"

using namespace Qt::StringLiterals;
using namespace pannel::dedicated;

namespace {

// Local times, as the dates on the card are local dates.
qint64 at(int year, int month, int day, int hour = 12, int minute = 0)
{
    // The default hour of noon keeps a bare date well clear of midnight, so the card's date text
    // depends only on the year, month and day passed in.
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// Every optional part of the machine stays at its default, so a case shows exactly what its own
// extra fields add. The kind chooses the provider name on the card: linode reads Linode, lightsail
// reads AWS, and vultr has no name.
DedicatedMachine machineWith(DedicatedStatus status, QString kind = u"linode"_s)
{
    DedicatedMachine machine;
    machine.id = 7;
    machine.name = u"Tokyo node"_s;
    machine.status = status;
    machine.kind = std::move(kind);
    machine.usedBytes = 512;
    return machine;
}

// Each machine below changes one or two fields and is paired with the whole card expected for it.
// The cards are built without a catalog, so the subtitles hold no city or country.
TEST(DedicatedCard, rowsFollowTheStatus)
{
    // All the cases share this fixed moment. Whether a date reads as past, as this year or as next
    // year depends on it, so moving it changes the expected texts.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(at(2026, 3, 10, 12));

    // The status says provisioning but no progress data came with it. The card falls back to the
    // preparing stage and shows no running clock.
    DedicatedMachine bare = machineWith(DedicatedStatus::provisioning);

    DedicatedMachine slow = machineWith(DedicatedStatus::provisioning);
    // The start lies 31 minutes before now against a budget of 30, so the subtitle reads 31:00 and
    // the card counts as over budget.
    slow.provisioning = DedicatedProvisioning{now.toSecsSinceEpoch() - 31 * 60, DedicatedStage::installing, 30};

    DedicatedMachine expiredAndQuota = machineWith(DedicatedStatus::blocked);
    // Quota is listed first and expired still decides the text, so the card doesn't simply take
    // the first reason.
    expiredAndQuota.blockReasons = {DedicatedBlockReason::quota, DedicatedBlockReason::expired};

    DedicatedMachine quota = machineWith(DedicatedStatus::blocked);
    quota.blockReasons = {DedicatedBlockReason::quota};
    // The reset time supplies the "Apr 1" in the reason. A quota stop also keeps the usage bar,
    // unlike the other blocked cases here.
    quota.quotaResetAt = at(2026, 4, 1);

    // Blocked with an empty reason list reads as a stop by an administrator.
    DedicatedMachine noReasons = machineWith(DedicatedStatus::blocked);

    DedicatedMachine thisYear = machineWith(DedicatedStatus::active);
    thisYear.expiredAt = at(2026, 6, 1);
    thisYear.autoRenewal = true;

    DedicatedMachine nextYear = machineWith(DedicatedStatus::active);
    nextYear.expiredAt = at(2027, 1, 5);

    DedicatedMachine past = machineWith(DedicatedStatus::active);
    // The expiry has passed but the status is still active, so the card keeps "Running" and the
    // usage body. Only the subtitle changes, from "Expires" to "Expired".
    past.expiredAt = at(2026, 3, 1);

    // A kind without a provider name drops out of the subtitle together with its separator,
    // leaving "Auto-renew" alone.
    DedicatedMachine otherKind = machineWith(DedicatedStatus::active, u"vultr"_s);
    otherKind.autoRenewal = true;

    DedicatedMachine failed = machineWith(DedicatedStatus::failed, u"lightsail"_s);

    const struct
    {
        const char *name;
        DedicatedMachine machine;
        QString subtitle;
        DedicatedCardBody body;
        QString statusText;
        // An empty optional expects no reason at all, which differs from a reason with empty text.
        std::optional<QString> reason;
        bool overBudget;
        bool ticking;
    } cases[] = {
        {"no provisioning data", bare, u"Preparing"_s, DedicatedCardBody::setup, u"Setting up"_s, {}, false, false},
        {"31 min of 30",
         slow,
         u"Installing · Elapsed 31:00"_s,
         DedicatedCardBody::setup,
         u"Setting up"_s,
         {},
         true,
         true},
        {"expired with quota", expiredAndQuota, u"Linode"_s, DedicatedCardBody::reason, u"Expired"_s,
         u"The node has expired and its machine is being deleted without a retention period."_s, false, false},
        {"quota alone", quota, u"Linode"_s, DedicatedCardBody::usageAndReason, u"Stopped"_s,
         u"This period's traffic is used up and the node is stopped. It resumes automatically on Apr 1."_s, false,
         false},
        {"no reasons", noReasons, u"Linode"_s, DedicatedCardBody::reason, u"Stopped"_s,
         u"The node was stopped by an administrator. Please contact support."_s, false, false},
        {"this year",
         thisYear,
         u"Linode · Expires Jun 1 · Auto-renew"_s,
         DedicatedCardBody::usage,
         u"Running"_s,
         {},
         false,
         false},
        {"next year",
         nextYear,
         u"Linode · Expires Jan 5, 2027"_s,
         DedicatedCardBody::usage,
         u"Running"_s,
         {},
         false,
         false},
        {"in the past", past, u"Linode · Expired Mar 1"_s, DedicatedCardBody::usage, u"Running"_s, {}, false, false},
        {"unknown kind", otherKind, u"Auto-renew"_s, DedicatedCardBody::usage, u"Running"_s, {}, false, false},
        {"failed with createdAt 0", failed, u"AWS"_s, DedicatedCardBody::reason, u"Setup failed"_s,
         u"Setup failed. The full amount is being returned to your account balance, with no setup fee."_s, false,
         false},
    };
    for (const auto &c : cases) {
        const DedicatedCardView card = dedicatedCardView(c.machine, std::nullopt, now);
        EXPECT_EQ(card.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(card.body, c.body) << c.name;
        EXPECT_EQ(card.statusText, c.statusText) << c.name;
        // Only the text of the reason is compared here. Wrapping it in an optional lets one check
        // cover both a missing reason and a wrong one.
        EXPECT_EQ(card.reason ? std::optional<QString>(card.reason->text) : std::nullopt, c.reason) << c.name;
        EXPECT_EQ(card.overBudget, c.overBudget) << c.name;
        EXPECT_EQ(card.ticking, c.ticking) << c.name;
        // Only the failed machine gets the support button. The case without reasons tells the user
        // to contact support, yet its card carries no button.
        EXPECT_EQ(card.reason && card.reason->supportButton, c.machine.status == DedicatedStatus::failed) << c.name;
    }
    EXPECT_EQ(dedicatedCardView(bare, std::nullopt, now).stage, DedicatedStage::preparing);
    EXPECT_EQ(dedicatedCardView(expiredAndQuota, std::nullopt, now).reason->tone, DedicatedTone::warning);

    // The table holds its own copy of this machine, with no creation time. Once a time is set, the
    // "Opened" part joins the subtitle.
    failed.createdAt = at(2026, 2, 3);
    EXPECT_EQ(dedicatedCardView(failed, std::nullopt, now).subtitle, u"AWS · Opened Feb 3"_s);
}

// 1536 bytes are 1.5 times 1024, hence "1.5 KB". The first check runs with no quota set, and the
// label then has no slash part.
TEST(DedicatedCard, usageLabelShowsTheQuotaOnlyWhenThereIsOne)
{
    DedicatedMachine machine = machineWith(DedicatedStatus::active);
    machine.usedBytes = 1536;
    EXPECT_EQ(dedicatedUsage(machine).label, u"1.5 KB"_s);
    machine.quotaBytes = 1024 * 1024;
    EXPECT_EQ(dedicatedUsage(machine).label, u"1.5 KB / 1 MB"_s);
}

TEST(DedicatedCard, layoutRules)
{
    // The limit is inclusive: 420 is the first width at which the button sits inline.
    EXPECT_FALSE(reasonButtonInline(419));
    EXPECT_TRUE(reasonButtonInline(420));
    // Up to three periods share one row, with a column for each. From four on there are two
    // columns, so 4 fills two rows and 5 takes three with the last one half full.
    const std::pair<int, int> columns[] = {{0, 0}, {1, 1}, {3, 3}, {4, 2}, {5, 2}, {6, 2}};
    for (const auto &[periods, expected] : columns) {
        EXPECT_EQ(periodPickerColumns(periods), expected) << periods;
    }

    DedicatedOffer offer;
    // JP appears twice to test that duplicates collapse, and the empty code makes a region without
    // a country.
    for (const char16_t *code : {u"JP", u"JP", u"", u"SG", u"US", u"DE", u"FR", u"GB"}) {
        DedicatedRegion region;
        region.id = QString::number(offer.regions.size());
        if (!QStringView(code).isEmpty()) {
            region.countryCode = QString::fromUtf16(code);
        }
        offer.regions.append(region);
    }
    // Index 2 is the region made from the empty code. This line must stay ahead of the insertion
    // below, which shifts every later region by one.
    offer.regions[2].countryCode.reset();
    // A region that cannot be bought is no country available.
    DedicatedRegion closed;
    closed.id = u"seoul"_s;
    closed.countryCode = u"KR"_s;
    closed.available = false;
    offer.regions.insert(1, closed);
    // Countries come out in the order they are first met, not sorted: SG stands before DE. The
    // second JP, the region without a country and the closed KR add nothing.
    EXPECT_EQ(offerCountries(offer), (QStringList{u"JP"_s, u"SG"_s, u"US"_s, u"DE"_s, u"FR"_s, u"GB"_s}));
}

// Two nodes in one city read their names, not the same region twice.
TEST(DedicatedCard, nodesReadThePanelsNames)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(at(2026, 3, 10, 12));
    DedicatedCatalog catalog;
    DedicatedOffer offer;
    offer.provider = u"linode"_s;
    // The card finds the city by looking up the machine's region id in the catalog, so this id
    // must match the one given to the machines below.
    offer.regions = {DedicatedRegion{.id = u"tokyo-1"_s, .city = u"Tokyo"_s, .countryCode = u"JP"_s}};
    catalog.offers = {offer};
    const struct
    {
        QString name;
        QString country;
        QString title;
        QString subtitle;
    } cases[] = {
        {u"[JP] Premium #1"_s, u"JP"_s, u"[JP] Premium #1"_s, u"Japan · Tokyo · Linode"_s},
        {u"[JP] Premium #2"_s, u"JP"_s, u"[JP] Premium #2"_s, u"Japan · Tokyo · Linode"_s},
        // Nameless, the region is the title.
        {u" "_s, u"JP"_s, u"Japan · Tokyo"_s, u"Linode"_s},
        // Without a region the name stands alone.
        {u"Premium"_s, QString(), u"Premium"_s, u"Linode"_s},
    };
    for (const auto &c : cases) {
        DedicatedMachine machine = machineWith(DedicatedStatus::active);
        machine.name = c.name;
        // An empty country in the table stands for a machine with no region at all, so both fields
        // stay unset.
        if (!c.country.isEmpty()) {
            machine.region = u"tokyo-1"_s;
            machine.regionCountry = c.country;
        }
        const DedicatedCardView card = dedicatedCardView(machine, catalog, now);
        EXPECT_EQ(card.title, c.title) << c.name.toStdString();
        EXPECT_EQ(card.subtitle, c.subtitle) << c.name.toStdString();
    }
}

} // namespace

// The dedicated records: the lenient value readers, the record rules that
// drop elements, the price tables and the offer content as plain lines.
#include <gtest/gtest.h>

#include "pannel/dedicated/dedicated_models.h"

using namespace Qt::StringLiterals;
using namespace pannel::dedicated;
using Json = nlohmann::ordered_json;

namespace {

// Json::parse throws on malformed text, so a typo in a test literal ends that test with an
// exception and can't pass as a machine full of defaults.
DedicatedMachine machineOf(const char *json)
{
    return DedicatedMachine::fromJson(Json::parse(json));
}

TEST(DedicatedReaders, integersBooleansAndTexts)
{
    struct IntCase
    {
        const char *json;
        qint64 fallback;
        qint64 expected;
    };
    // Numbers are cut toward zero, so -12.7 gives -12 where flooring would give -13. Text is
    // trimmed and may be hexadecimal: " 0x1F " is 1 * 16 + 15 = 31. A nonzero fallback marks the
    // rows that must return the default, while "abc" has fallback 0 and proves only that nothing
    // throws. 2^53 itself is still accepted with either sign; one more falls back to 7.
    const IntCase ints[] = {
        {R"("12")", 0, 12},
        {"12.7", 0, 12},
        {"-12.7", 0, -12},
        {R"(" 0x1F ")", 0, 31},
        {R"("abc")", 0, 0},
        {"null", 3, 3},
        {"true", 7, 7},
        {R"("-4")", 0, -4},
        {"[]", 5, 5},
        {R"("")", 9, 9},
        // Beyond 2^53 no field holds a sensible value: the default.
        {"9007199254740992", 0, 9007199254740992},
        {"-9007199254740992", 0, -9007199254740992},
        {"9007199254740993", 7, 7},
        {"1e19", 7, 7},
        {R"("-0x8000000000000000")", 7, 7},
        {R"("9223372036854775807")", 7, 7},
    };
    for (const IntCase &c : ints) {
        EXPECT_EQ(read::asInt(Json::parse(c.json), c.fallback), c.expected) << c.json;
    }

    struct BoolCase
    {
        const char *json;
        bool expected;
    };
    // A number is true when it isn't zero, so 0.5 counts although cutting it to an integer first
    // would give 0. Text is trimmed and compared without case, but only some words count: "1" is
    // true and "yes" is false.
    const BoolCase bools[] = {
        {R"("TRUE ")", true}, {"1", true},     {"0.5", true},         {R"("1")", true}, {R"("yes")", false},
        {"0", false},         {"null", false}, {R"("false")", false}, {"{}", false},
    };
    for (const BoolCase &c : bools) {
        EXPECT_EQ(read::asBool(Json::parse(c.json)), c.expected) << c.json;
    }

    // asString keeps the outer blanks and turns a number into text, but a boolean gives an empty
    // string.
    EXPECT_EQ(read::asString(Json::parse(R"(" a ")")), u" a "_s);
    EXPECT_EQ(read::asString(Json::parse("42")), u"42"_s);
    EXPECT_EQ(read::asString(Json::parse("true")), QString());
    // The stricter reader treats blank-only text as missing and takes no numbers: 5 gives nullopt
    // here, where asString turned 42 into "42".
    EXPECT_EQ(read::asNonEmptyStringOrNull(Json::parse(R"("  ")")), std::nullopt);
    EXPECT_EQ(read::asNonEmptyStringOrNull(Json::parse("5")), std::nullopt);
}

TEST(DedicatedRecords, machineFieldsReadLeniently)
{
    const DedicatedMachine machine = machineOf(R"({
        "id": "12", "status": "Active", "auto_renewal": "TRUE ", "expired_at": 0,
        "provisioning_budget_minutes": 0, "region_country": " jp ",
        "block_reasons": ["quota", "weird", "banned"],
        "provisioning": {"started_at": 0, "stage": "installing"},
        "ip_change_limit": 0, "ip_changed_at": "1700000000"
    })");
    EXPECT_EQ(machine.id, 12);
    // An unrecognised status, here one with a capital letter, maps to unknown and the rest of the
    // record is still read.
    EXPECT_EQ(machine.status, DedicatedStatus::unknown);
    EXPECT_TRUE(machine.autoRenewal);
    // Zero stands for no expiry date and must not come out as the epoch.
    EXPECT_EQ(machine.expiredAt, std::nullopt);
    // A budget of 0 is out of range and becomes 30, unlike the IP change limit below, where 0 is a
    // real value and stays.
    EXPECT_EQ(machine.provisioningBudgetMinutes, 30);
    EXPECT_EQ(machine.regionCountry, u"JP"_s);
    // The unknown "weird" is left out and the reasons around it keep their order.
    EXPECT_EQ(machine.blockReasons,
              (QList<DedicatedBlockReason>{DedicatedBlockReason::quota, DedicatedBlockReason::banned}));
    // A start time of 0 discards the whole provisioning object, even though its stage is given.
    EXPECT_FALSE(machine.provisioning.has_value());
    EXPECT_EQ(machine.ipChangeLimit, 0);
    EXPECT_EQ(machine.ipChangedAt, 1700000000);

    // This machine leaves out the IP fields to reach their defaults, and its provisioning has a
    // real start time, so the object is kept while its bad stage and its budget of -1 are replaced
    // one by one.
    const DedicatedMachine defaults = machineOf(R"({"id": 12.7, "expired_at": "1800000000",
        "provisioning": {"started_at": 100, "stage": "bogus", "budget_minutes": -1}})");
    EXPECT_EQ(defaults.id, 12);
    EXPECT_EQ(defaults.ipChangeLimit, 3);
    EXPECT_EQ(defaults.ipChangeCooldown, 3600);
    EXPECT_EQ(defaults.expiredAt, 1800000000);
    EXPECT_EQ(defaults.provisioningBudgetMinutes, 30);
    // The lines below dereference the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(defaults.provisioning.has_value());
    EXPECT_EQ(defaults.provisioning->stage, DedicatedStage::preparing);
    EXPECT_EQ(defaults.provisioning->budgetMinutes, 30);
    EXPECT_EQ(machineOf(R"({"id": "x"})").id, 0);
    // The budget's upper bound is 10080, inclusive: 10081 falls back to 30, and 10080 is kept two
    // checks further down. The huge text lies beyond 2^53, so it ends at the default too.
    const DedicatedMachine huge = machineOf(R"({"provisioning_budget_minutes": "9223372036854775807",
        "provisioning": {"started_at": 100, "budget_minutes": 10081}})");
    EXPECT_EQ(huge.provisioningBudgetMinutes, 30);
    EXPECT_EQ(huge.provisioning->budgetMinutes, 30);
    EXPECT_EQ(machineOf(R"({"provisioning_budget_minutes": 10080})").provisioningBudgetMinutes, 10080);
    EXPECT_FALSE(machineOf(R"({"auto_renewal": "yes"})").autoRenewal);
    EXPECT_TRUE(machineOf(R"({"auto_renewal": 1})").autoRenewal);
}

TEST(DedicatedRecords, pricesKeepPeriodOrderAndDropBadEntries)
{
    // Two of the five entries survive: -5 is negative, "weekly" is no known period and "x" is no
    // number. "990" is read from text, and 540.9 is cut to 540.
    const DedicatedPrices prices = parseDedicatedPrices(
        Json::parse(R"({"yearly": -5, "monthly": "990", "quarterly": 540.9, "weekly": 10, "half_yearly": "x"})"));
    EXPECT_EQ(prices, (DedicatedPrices{{DedicatedPeriod::monthly, 990}, {DedicatedPeriod::quarterly, 540}}));
    // A reply of the wrong JSON type gives an empty table, not an exception.
    EXPECT_TRUE(parseDedicatedPrices(Json::parse("[1,2]")).isEmpty());
    // Only the API's underscore spelling is matched; the enumerator's own spelling is refused.
    EXPECT_EQ(periodFromApi(u"half_yearly"_s), DedicatedPeriod::halfYearly);
    EXPECT_EQ(periodFromApi(u"halfYearly"_s), std::nullopt);
    EXPECT_EQ(periodFromApi(Json::parse("3")), std::nullopt);
}

TEST(DedicatedRecords, regionsWithoutIdAreDroppedAndNotesKeepTheirShape)
{
    // Three of the six region entries have to go: one has no id, one has a blank id and one isn't
    // an object. That leaves tokyo-1, osaka-1 and seoul-1 at indexes 0 to 2.
    const DedicatedOffer offer = DedicatedOffer::fromJson(Json::parse(R"({
        "id": 1, "quota_note": "  note  ",
        "regions": [
            {"city": "Nowhere"},
            {"id": "   "},
            {"id": "tokyo-1", "quota_note": "", "country_code": "jp", "available": false},
            {"id": "osaka-1", "available": null},
            "not an object",
            {"id": "seoul-1", "quota_note": 5, "available": "1", "quota_bytes": "2048"}
        ]})"));
    EXPECT_EQ(offer.quotaNote, u"note"_s);
    // The checks below index the list, so a wrong size must end the test first.
    ASSERT_EQ(offer.regions.size(), 3);
    EXPECT_EQ(offer.regions[0].id, u"tokyo-1"_s);
    EXPECT_EQ(offer.regions[0].quotaNote, QString());
    // An empty note counts as present, while the number 5 on the third region gives no note at
    // all.
    EXPECT_TRUE(offer.regions[0].quotaNote.has_value());
    EXPECT_EQ(offer.regions[0].countryCode, u"JP"_s);
    EXPECT_EQ(offer.regions[0].available, false);
    EXPECT_EQ(offer.regions[1].available, std::nullopt);
    // An availability the panel left null stays unset in the record, and isAvailable() reads unset
    // as available.
    EXPECT_TRUE(offer.regions[1].isAvailable());
    EXPECT_EQ(offer.regions[2].quotaNote, std::nullopt);
    EXPECT_EQ(offer.regions[2].available, true);
    EXPECT_EQ(offer.regions[2].quotaBytes, 2048);
}

TEST(DedicatedRecords, catalogQuoteAndTermsDefaults)
{
    const DedicatedCatalog catalog =
        DedicatedCatalog::fromJson(Json::parse(R"({"offers": [{"id": 1}, 7, {"id": 2}], "ip_change_cooldown": 5})"));
    // The 7 between the two offers is skipped without failing the catalog.
    EXPECT_EQ(catalog.offers.size(), 2);
    EXPECT_EQ(catalog.termsVersion, 0);
    EXPECT_EQ(catalog.ipChangeLimit, 3);
    // An explicit 0 must survive; only a missing limit becomes 3.
    EXPECT_EQ(DedicatedCatalog::fromJson(Json::parse(R"({"ip_change_limit": 0})")).ipChangeLimit, 0);

    const DedicatedRefundQuote quote =
        DedicatedRefundQuote::fromJson(Json::parse(R"({"refundable": 1, "deny_reason": "  ", "paid_amount": "100"})"));
    EXPECT_TRUE(quote.refundable);
    EXPECT_EQ(quote.denyReason, std::nullopt);
    EXPECT_EQ(quote.paidAmount, 100);

    const DedicatedTerms terms = DedicatedTerms::fromJson(Json::parse(R"({"content": "  # T  "})"));
    // A missing version is 1 here, whereas the catalog's missing terms version is 0.
    EXPECT_EQ(terms.version, 1);
    // The terms text is kept as sent, with its outer blanks, unlike the offer's quota note, which
    // is trimmed.
    EXPECT_EQ(terms.content, u"  # T  "_s);
}

TEST(DedicatedRecords, offerContentBecomesPlainLines)
{
    struct Case
    {
        const char *name;
        QString html;
        QString text;
    };
    // Block ends and breaks each end a line, and lines left empty vanish: in the third case </LI>
    // and <BR > follow each other, yet c and d are one line end apart. Ordinary blanks, tabs and
    // source line ends shrink to one blank, but U+00A0 is content and is neither squeezed nor
    // trimmed.
    const Case cases[] = {
        {"paragraphs, a break and a kept no-break space", u"<p>Fast&nbsp;lane</p><p></p>Second<br/>Third"_s,
         u"Fast\u00A0lane\nSecond\nThird"_s},
        {"source line ends are blanks", u"one\r\ntwo\nthree"_s, u"one two three"_s},
        {"blocks in any case and spacing squeezed", u"<DIV>a \t b</Div ><li>c</LI><BR >d"_s, u"a b\nc\nd"_s},
        {"a literal no-break space at a line end stays", u"<p>end\u00A0</p>"_s, u"end\u00A0"_s},
        {"headings and references", u"<h2>Title &amp; more</h2>x"_s, u"Title & more\nx"_s},
        {"blank input", u"   "_s, QString()},
    };
    for (const Case &c : cases) {
        // Building the object directly lets the library escape the markup, so the cases can hold
        // raw line ends and tabs.
        const DedicatedOffer offer = DedicatedOffer::fromJson(Json{{"content", c.html.toStdString()}});
        EXPECT_EQ(offer.content, c.text) << c.name;
    }
}

} // namespace

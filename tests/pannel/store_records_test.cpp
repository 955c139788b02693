// The store's records: orders, their plans and the plans for sale, each
// field by its reading rule, the plain text of plan descriptions, and the
// plan's written form that the offline copy keeps.
#include <gtest/gtest.h>

#include "l10n/l10n.h"
#include "pannel/html_text.h"
#include "pannel/order_model.h"

using namespace Qt::StringLiterals;
using pannel::Json;
using pannel::store::Order;
using pannel::store::Plan;

namespace {

// The plan read from `fields` added to a minimal plan object.
Plan planWith(const std::string &fields)
{
    // The text is spliced in after "id" and "name", so a row may repeat one of those keys: the
    // later value wins, which lets the "id": "5" row below replace the 1. Empty `fields` must add
    // no comma, or the object would not parse.
    return Plan::fromJson(Json::parse(R"({"id": 1, "name": "P")" + (fields.empty() ? "" : ", " + fields) + "}"));
}

} // namespace

// The order's `type` is read leniently: text around a number may hold spaces, a fraction is
// dropped, and what cannot be read gives no value. The fields tried at the end of the test throw
// on a wrong JSON type instead.
TEST(StoreRecordsTest, orderFieldsFollowTheirRules)
{
    const struct
    {
        const char *type;
        std::optional<qint64> expected;
    } types[] = {{R"(" 11 ")", 11}, {"11.7", 11}, {R"("abc")", std::nullopt}, {"null", std::nullopt}, {"9", 9}};
    for (const auto &row : types) {
        // Each row is raw JSON placed in the object as it stands, so a text row has to bring its
        // own quotes.
        const Order order = Order::fromJson(Json::parse(std::string(R"({"trade_no": "T", "type": )") + row.type + "}"));
        EXPECT_EQ(order.type, row.expected) << row.type;
    }

    // The plan inside an order has rules of its own: the id "7" is read as 7 and a numeric name
    // becomes an empty string. A full Plan gives 0 for a text id and a localized word for such a
    // name.
    const Order full = Order::fromJson(Json::parse(R"({"plan_id": 7, "trade_no": "T1", "total_amount": 1990,
        "period": "month_price", "status": 0, "type": 1, "created_at": 1767225600,
        "plan": {"id": "7", "name": 5, "onetime_price": 100, "content": "c"}})"));
    EXPECT_EQ(full.planId, 7);
    EXPECT_EQ(full.totalAmount, 1990.0);
    ASSERT_TRUE(full.plan);
    EXPECT_EQ(full.plan->id, 7);
    EXPECT_EQ(full.plan->name, u""_s);
    EXPECT_EQ(full.plan->onetimePrice, 100.0);
    // A null plan stays unset, which keeps an order without a plan distinct from one whose plan
    // has empty fields.
    EXPECT_FALSE(Order::fromJson(Json::parse(R"({"plan": null})")).plan);

    // A strict field of another type fails the order.
    for (const char *bad : {R"({"status": "1"})", R"({"trade_no": 42})", R"({"total_amount": "12"})",
                            R"({"created_at": 1.5})", R"({"plan": "Standard"})", R"({"plan": {"content": 3}})"}) {
        // The last row shows that a failure passes upwards: wrong content inside the nested plan
        // rejects the whole order, although a wrong name there does not.
        EXPECT_THROW(Order::fromJson(Json::parse(bad)), pannel::TypeError) << bad;
    }
}

TEST(StoreRecordsTest, planFieldsFollowTheirRules)
{
    // A missing key means the plan is for sale, but an explicit null does not. Of the values
    // given, only the number 1 and true count as yes; 2 and the text "1" count as no.
    const struct
    {
        const char *sell; // "" leaves the key out
        bool forSale;
    } sells[] = {{"", true},        {"null", false}, {"0", false},   {"false", false},
                 {R"("1")", false}, {"1", true},     {"true", true}, {"2", false}};
    for (const auto &row : sells) {
        // `*row.sell` is the first character, zero for "", so that row passes no key at all. A key
        // with nothing after its colon would not be valid JSON.
        EXPECT_EQ(planWith(*row.sell ? std::string(R"("sell": )") + row.sell : "").sell, row.forSale)
            << (*row.sell ? row.sell : "(missing)");
    }

    // A plan without a name is named in the current language.
    const struct
    {
        const char16_t *locale;
        const char16_t *name;
    } unnamed[] = {{u"zh_CN", u"未知"}, {u"ru", u"Неизвестно"}, {u"en", u"Unknown"}};
    for (const auto &row : unnamed) {
        // The fallback name comes from the language loaded last, so the load has to precede both
        // reads. It also outlasts the loop, which ends with English loaded.
        l10n::AppLocalizations::load(l10n::LocaleTag::fromString(QString::fromUtf16(row.locale)));
        EXPECT_EQ(Plan::fromJson(Json::parse(R"({"id": 1})")).name, QString::fromUtf16(row.name));
        EXPECT_EQ(Plan::fromJson(Json::parse(R"({"name": 5})")).name, QString::fromUtf16(row.name));
    }

    const struct
    {
        const char *value;
        // Only a JSON integer counts: 3.0 is refused although it is whole, and the text "3" is not
        // parsed. A refused value leaves the field unset and does not throw.
        std::optional<qint64> devices;
    } limits[] = {{"3", 3}, {"3.0", std::nullopt}, {R"("3")", std::nullopt}, {"null", std::nullopt}};
    for (const auto &row : limits) {
        EXPECT_EQ(planWith(std::string(R"("device_limit": )") + row.value).deviceLimit, row.devices) << row.value;
    }

    // A wrong type here falls back to 0 without an error, unlike the prices below, where text
    // throws.
    EXPECT_EQ(planWith(R"("transfer_enable": "100")").transferEnable, 0.0);
    EXPECT_EQ(planWith(R"("transfer_enable": 100)").transferEnable, 100.0);
    EXPECT_EQ(planWith(R"("id": "5")").id, 0);
    EXPECT_EQ(planWith(R"("show": 1)").show, true);
    EXPECT_EQ(planWith(R"("show": "1")").show, false);
    // A plan leaves a time of the wrong type unset, whereas an order throws on its `created_at` of
    // 1.5.
    EXPECT_EQ(planWith(R"("created_at": "1700000000")").createdAt, std::nullopt);
    // A null price is unset, not 0, so "not offered" and "costs nothing" remain different values.
    EXPECT_EQ(planWith(R"("month_price": null)").monthPrice, std::nullopt);
    EXPECT_EQ(planWith(R"("month_price": 1500)").monthPrice, 1500.0);

    for (const char *bad :
         {R"("month_price": "1000")", R"("reset_price": true)", R"("content": 5)", R"("year_price": [120])"}) {
        EXPECT_THROW(planWith(bad), pannel::TypeError) << bad;
    }
}

TEST(StoreRecordsTest, descriptionsKeepTheirPlainTextOnly)
{
    // A ">" inside a quoted attribute does not close the tag, so the div row yields "text" and not
    // the rest of the attribute. A "<" followed by a space is text, and so are unknown references
    // and a bare "&".
    const struct
    {
        const char *html;
        // Unset when no visible text is left: "<br>" and a lone "&nbsp;" give no value, not an
        // empty string.
        std::optional<QString> text;
    } rows[] = {
        {"  <p> Fast &amp; stable </p>  ", u"Fast & stable"_s},
        {"<br>", std::nullopt},
        {"<p>a</p><p>b</p>", u"a\nb"_s},
        {"<!-- internal note --><b>Fast</b>", u"Fast"_s},
        {"<div class=\"x>y\">text</div>", u"text"_s},
        {"&#x4E2D;&#25991; &lt;4K&gt;", u"中文 <4K>"_s},
        {"a < b &unknown; &", u"a < b &unknown; &"_s},
        {"&nbsp;", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &row : rows) {
        const Json content = Json(row.html);
        EXPECT_EQ(Plan::fromJson(Json{{"content", content}}).content, row.text) << row.html;
    }
    EXPECT_EQ(Plan::fromJson(Json::parse(R"({"content": null})")).content, std::nullopt);
}

// Descriptions keep their lines: blocks and line breaks end a line, list
// items get a bullet, and what references decode to stays text.
TEST(StoreRecordsTest, descriptionsKeepTheirLines)
{
    // A bullet waits for the first text of its item, so an empty item leaves none and
    // "<li><p>First" still puts both on one line. Runs of spaces shrink to one and blank lines
    // vanish. Tags match by their full name: "pre2" is inline although it starts like a block.
    const struct
    {
        const char *name;
        const char *html;
        QString text;
    } rows[] = {
        {"paragraph then list", "<p>Fast lines in 12 regions</p><ul><li>Streaming unlocked</li><li>3 devices</li></ul>",
         u"Fast lines in 12 regions\n\u2022 Streaming unlocked\n\u2022 3 devices"_s},
        {"line breaks in any spelling", "one<br>two<BR/>three<br />four", u"one\ntwo\nthree\nfour"_s},
        {"text around a block", "intro<div>middle</div>outro", u"intro\nmiddle\noutro"_s},
        {"headings and quotes", "<h3>Title</h3><blockquote>Said</blockquote>", u"Title\nSaid"_s},
        {"indented source", "<ul>\n  <li>\n    Streaming\n  </li>\n  <li>3   devices</li>\n</ul>",
         u"\u2022 Streaming\n\u2022 3 devices"_s},
        {"item holding a paragraph", "<ol><li><p>First</p><p>more</p></li><li>Second</li></ol>",
         u"\u2022 First\nmore\n\u2022 Second"_s},
        {"empty items and paragraphs", "<li></li><p> </p><p>&nbsp;</p>text", u"text"_s},
        {"inline tags stay inline", "<p>Up to <b>300</b> <i>Mbps</i></p>", u"Up to 300 Mbps"_s},
        {"table cells", "<table><tr><td>Speed</td><td>300</td></tr><tr><td>Devices</td><td>3</td></tr></table>",
         u"Speed 300\nDevices 3"_s},
        {"line feeds of plain text", "First line\r\nSecond line\n\n\tThird", u"First line\nSecond line\nThird"_s},
        {"escaped markup stays text", "Fast &lt;img src=&quot;http://t.example/p.png&quot;&gt;<br>&lt;li&gt;x",
         u"Fast <img src=\"http://t.example/p.png\">\n<li>x"_s},
        {"references", "&bull; 5&nbsp;GB &mdash; &#x4E2D;", u"\u2022 5\u00A0GB \u2014 \u4E2D"_s},
        {"a name like a block", "<pre2>a</pre2><preview>b</preview><section>c</section>", u"ab\nc"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Plan::fromJson(Json{{"content", row.html}}).content, row.text);
        // The offline copy of the plans reads back the same lines.
        const Plan plan = Plan::fromJson(Json{{"id", 1}, {"name", "Standard"}, {"content", row.html}});
        // By now the bullets and line ends are part of the plain text, so the second read must
        // neither add another bullet nor join lines.
        EXPECT_EQ(Plan::fromJson(Json::parse(plan.toJson().dump())), plan);
    }
}

// The test counts the characters examined, not the time taken, so its result does not depend on
// the speed of the machine.
TEST(StoreRecordsTest, readingADescriptionTakesWorkInStepWithItsLength)
{
    // Texts full of "&" without a reference: each size read twice as long as
    // the one before takes about twice the work, never four times.
    const struct
    {
        const char *name;
        QString unit;
    } rows[] = {
        {"only ampersands", u"&"_s},
        {"ampersands and a far semicolon", u"&a"_s},
        {"references that do not end", u"&amq"_s},
    };
    constexpr qsizetype megabyte = 1 << 20;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pannel::HtmlScanWork half;
        pannel::HtmlScanWork whole;
        // The unit lengths 1, 2 and 4 all divide 1048576, so each text has exactly that many
        // characters; "&amq", for example, is repeated 262144 times.
        const QString text = row.unit.repeated(megabyte / row.unit.size());
        (void)pannel::htmlTextContent(text.left(text.size() / 2) + u";"_s, &half);
        // The only semicolon stands at the very end. A search for it from each "&" without a limit
        // would cross the whole rest of the text: for ampersands alone, about 1048576² / 2 steps.
        const QString read = pannel::htmlTextContent(text + u";"_s, &whole);
        EXPECT_EQ(read, text + u";"_s);
        EXPECT_LE(whole.referenceCharsSeen, 40 * text.size());
        // Doubling the text should double the count, while quadratic work would multiply it by
        // four; a limit of three tells the two apart and leaves room for small differences.
        EXPECT_LT(whole.referenceCharsSeen, 3 * half.referenceCharsSeen);
    }
    // The bound still decodes what it reached.
    EXPECT_EQ(pannel::htmlTextContent(u"&amp;&#x41;&#1234567;&notareference;"_s), u"&A\uFFFD&notareference;"_s);
}

TEST(StoreRecordsTest, aWrittenPlanReadsBackEqual)
{
    const Plan plan = Plan::fromJson(Json::parse(R"({"id": 7, "group_id": 2, "transfer_enable": 100,
        "name": "Standard", "speed_limit": 300, "show": 1, "sort": 4, "device_limit": 3, "reset_price": 500,
        "content": "<p>Fast &amp; stable</p>", "month_price": 1500, "year_price": 12000.5,
        "created_at": 1700000000})"));
    const Json written = plan.toJson();
    std::vector<std::string> keys;
    for (const auto &[key, value] : written.items()) {
        keys.push_back(key);
    }
    // The comparison covers order as well as presence. Fields without a value, such as
    // `quarter_price`, are still written, so the set of keys does not depend on the plan.
    EXPECT_EQ(keys, (std::vector<std::string>{"id",          "group_id",       "transfer_enable",
                                              "name",        "speed_limit",    "show",
                                              "sell",        "sort",           "device_limit",
                                              "reset_price", "content",        "onetime_price",
                                              "month_price", "quarter_price",  "half_year_price",
                                              "year_price",  "two_year_price", "three_year_price",
                                              "created_at",  "updated_at"}));
    // Compared as text because the JSON numbers 100 and 100.0 are equal; only the dump shows that
    // a real was written.
    EXPECT_EQ(written["transfer_enable"].dump(), "100.0");
    EXPECT_EQ(written["show"], true);
    // The source had no "sell" key, so this is the default, written out explicitly.
    EXPECT_EQ(written["sell"], true);
    EXPECT_TRUE(written["quarter_price"].is_null());
    // Plain text, written escaped: it is read as HTML again.
    EXPECT_EQ(plan.content, QStringLiteral("Fast & stable"));
    EXPECT_EQ(written["content"], "Fast &amp; stable");

    const Plan back = Plan::fromJson(Json::parse(written.dump()));
    EXPECT_EQ(back, plan);
    EXPECT_FALSE(back.quarterPrice);
    // False has to be written, since a missing key would read back as true.
    EXPECT_EQ(Plan::fromJson(Plan{.sell = false}.toJson()).sell, false);
}

// Descriptions whose plain text holds what HTML would read otherwise (a
// "<" before a letter began a tag and dropped the rest; an entity's name
// was decoded a second time) read back equal from the offline copy.
TEST(StoreRecordsTest, aDescriptionWithMarkupCharactersReadsBackEqual)
{
    // In the third row the plain text is "&lt; stays &lt;". Written without escaping its "&", it
    // would read back as "< stays <". In the second, a bare "<b" would open a tag.
    for (const char *content : {"e<<p>Fast &amp*; stable<updated_at/p>", "<p>1 &lt; 2 &amp;&amp; a&lt;b</p>",
                                "&amp;lt; stays &amp;lt;", "x &quot;y&quot; <b>z</b> &gt;"}) {
        const Plan plan = Plan::fromJson(Json{{"id", 1}, {"name", "Standard"}, {"content", content}});
        // Without this check, content that was lost on the first read would compare equal on both
        // sides and the row would prove nothing.
        ASSERT_TRUE(plan.content) << content;
        EXPECT_EQ(Plan::fromJson(Json::parse(plan.toJson().dump())), plan) << content;
    }
}

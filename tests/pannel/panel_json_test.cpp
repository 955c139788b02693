// The reading rules of the panel's records and the three readings of its
// reply envelope, one table per rule.
#include "pannel/panel_json.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "pannel/payment_reply.h"

using namespace Qt::StringLiterals;
using pannel::Json;

namespace {

// A value of one row: the JSON text (empty for a missing key).
Json valueOf(const char *text)
{
    // An empty text is not valid JSON for the parser, so it is turned into a default-constructed
    // value before parsing.
    return *text == '\0' ? Json() : Json::parse(text);
}

// What reading a value gave: its text form, or "fails" for a type error.
template<typename Read>
std::string outcome(Read read, const char *text)
{
    // Only TypeError becomes "fails"; another exception leaves this function and fails the whole
    // test, so it cannot pass for an expected refusal.
    try {
        return read(valueOf(text));
    } catch (const pannel::TypeError &) {
        return "fails";
    }
}

// The quotes keep an empty text, shown as two quote marks, apart from a missing one, shown as
// none.
std::string show(const QString &text)
{
    return '"' + text.toStdString() + '"';
}

// A present value is written by its type: a text goes through the quoting overload, a number
// through std::to_string, so an optional 0.25 reads 0.250000 while a plain double reads 0.25.
template<typename T>
std::string show(const std::optional<T> &value)
{
    if (!value) {
        return "none";
    }
    // Has to be decided at compile time, since std::to_string has no overload for QString and the
    // other branch would not compile for it.
    if constexpr (std::is_same_v<T, QString>) {
        return show(*value);
    } else {
        return std::to_string(*value);
    }
}

std::string show(bool value)
{
    return value ? "true" : "false";
}

// QString::number keeps up to six significant digits and no trailing zeros, so 12 is expected as
// "12" and not "12.000000".
std::string show(double value)
{
    return QString::number(value).toStdString();
}

std::string show(qint64 value)
{
    return std::to_string(value);
}

struct Row
{
    const char *json; // "" is a missing key
    const char *expected;
};

// The reader is passed as a callable that already returns text, so one loop serves readers of
// different result types. A mismatch names the rule and the JSON and lets the remaining rows run.
template<typename Read>
void checkTable(const char *rule, Read read, std::initializer_list<Row> rows)
{
    for (const Row &row : rows) {
        EXPECT_EQ(outcome(read, row.json), row.expected) << rule << " of " << (*row.json ? row.json : "(missing)");
    }
}

} // namespace

// These readers take a missing key and null as their default or as none, but throw on a value of
// the wrong type.
TEST(PanelJsonTest, rulesThatFailOnAnotherType)
{
    checkTable(
        "readText", [](const Json &v) { return show(pannel::readText(v, "f")); },
        {{"", "\"\""}, {"null", "\"\""}, {R"("a")", "\"a\""}, {"1", "fails"}, {"true", "fails"}, {"[]", "fails"}});
    checkTable("readOptionalText", [](const Json &v) { return show(pannel::readOptionalText(v, "f")); },
               {{"", "none"}, {"null", "none"}, {R"("")", "\"\""}, {"{}", "fails"}});
    // 18446744073709551615 is 2^64 - 1, which fits only an unsigned number, and is held at the
    // largest qint64, 2^63 - 1. 7.0 and 7e0 fail although they are whole, because the way the
    // number is written makes it a real.
    checkTable("readInt", [](const Json &v) { return show(pannel::readInt(v, "f")); },
               {{"", "0"},
                {"null", "0"},
                {"7", "7"},
                {"-7", "-7"},
                {"18446744073709551615", "9223372036854775807"},
                {"7.0", "fails"},
                {"7e0", "fails"},
                {R"("7")", "fails"},
                {"true", "fails"}});
    // A given 0 stays 0 and is not mixed up with a missing value.
    checkTable("readOptionalInt", [](const Json &v) { return show(pannel::readOptionalInt(v, "f")); },
               {{"", "none"}, {"null", "none"}, {"0", "0"}, {"1.5", "fails"}});
    // Unlike readInt with reals, this reader accepts the other number form: the integer 12 is a
    // valid real.
    checkTable("readReal", [](const Json &v) { return show(pannel::readReal(v, "f")); },
               {{"", "0"}, {"null", "0"}, {"12", "12"}, {"12.5", "12.5"}, {R"("12.5")", "fails"}, {"false", "fails"}});
    checkTable("readOptionalReal", [](const Json &v) { return show(pannel::readOptionalReal(v, "f")); },
               {{"", "none"}, {"0.25", "0.250000"}, {"[]", "fails"}});
    checkTable("readStrictFlag", [](const Json &v) { return show(pannel::readStrictFlag(v, "f")); },
               {{"", "false"},
                {"null", "false"},
                {"true", "true"},
                {"false", "false"},
                {"1", "fails"},
                {R"("true")", "fails"}});
    // Only a value that is not a list fails. Entries that are not texts are kept as their JSON
    // text, so 5 becomes "5" and null becomes "null", while texts go in without quotes.
    checkTable("readTextList", [](const Json &v) { return pannel::readTextList(v, "f").join(u'|').toStdString(); },
               {{"", ""},
                {"null", ""},
                {R"(["qq.com", 5])", "qq.com|5"},
                {R"([true, null, 1.5, {"a":1}])", "true|null|1.5|{\"a\":1}"},
                {R"("qq.com")", "fails"},
                {"{}", "fails"}});
}

// No row here expects "fails": a value of the wrong type gives the reader's fallback, which
// differs from reader to reader.
TEST(PanelJsonTest, rulesThatNeverFail)
{
    // True and a number equal to 1 count as set, in either number form; the text "1" and the
    // number 2 do not.
    checkTable("readLooseFlag", [](const Json &v) { return show(pannel::readLooseFlag(v)); },
               {{"", "false"},
                {"true", "true"},
                {"false", "false"},
                {"1", "true"},
                {"1.0", "true"},
                {"2", "false"},
                {"0", "false"},
                {R"("1")", "false"},
                {"[1]", "false"}});
    checkTable("readTrueOnly", [](const Json &v) { return show(pannel::readTrueOnly(v)); },
               {{"", "false"}, {"true", "true"}, {"1", "false"}, {R"("true")", "false"}});
    // The default is turned round here: only the literal false gives false, so a missing key, 0
    // and even the text "false" read as true.
    checkTable("readNotFalse", [](const Json &v) { return show(pannel::readNotFalse(v)); },
               {{"", "true"}, {"null", "true"}, {"false", "false"}, {"0", "true"}, {R"("false")", "true"}});
    // Reals lose their fraction toward zero, so -11.7 gives -11. Texts may have spaces around
    // them, a sign and a 0x prefix: "-0x1A" is -(16 + 10) = -26. A text must be a whole number in
    // full, so "11.0" gives none, and one past the qint64 range gives none instead of being held
    // at the bound.
    checkTable("asIntOrNull", [](const Json &v) { return show(pannel::asIntOrNull(v)); },
               {{"", "none"},
                {"null", "none"},
                {"11", "11"},
                {"11.7", "11"},
                {"-11.7", "-11"},
                // A text is read where it is kept (a sanitizer build catches a
                // read of a freed copy).
                {R"("11")", "11"},
                {R"(" 11 ")", "11"},
                {R"("+11")", "11"},
                {R"("-0x1A")", "-26"},
                {R"("0X1a")", "26"},
                {R"("11.0")", "none"},
                {R"("1 1")", "none"},
                {R"("0x")", "none"},
                {R"("abc")", "none"},
                {R"("")", "none"},
                {R"("9223372036854775807")", "9223372036854775807"},
                {R"("-9223372036854775808")", "-9223372036854775808"},
                {R"("9223372036854775808")", "none"},
                {"true", "none"},
                {"[11]", "none"}});
    // Stricter than asIntOrNull: neither the text "1" nor the real 1.0 is taken, and both give 0.
    checkTable("readIntOrZero", [](const Json &v) { return show(pannel::readIntOrZero(v)); },
               {{"", "0"}, {"1", "1"}, {"true", "0"}, {R"("1")", "0"}, {"1.0", "0"}});
    // Texts are read as numbers with spaces allowed around them; what is no number, or is
    // infinite, gives 0.
    checkTable("readLenientReal", [](const Json &v) { return show(pannel::readLenientReal(v)); },
               {{"", "0"},
                {"null", "0"},
                {"96", "96"},
                {"16.5", "16.5"},
                {R"("12.5")", "12.5"},
                {R"(" 3 ")", "3"},
                {R"("abc")", "0"},
                {R"("inf")", "0"},
                {"[12.5]", "0"},
                {"true", "0"}});
    // The fallback 100 differs from 0, so a fallback shows up in the results. A real that is too
    // large is held at the bound (1e30 gives the largest qint64), but a text that is too large
    // gives the fallback. A text with a leading space is refused too, which asIntOrNull would
    // accept.
    checkTable("readWholeNumber", [](const Json &v) { return show(pannel::readWholeNumber(v, 100)); },
               {{"", "100"},
                {"null", "100"},
                {"200", "200"},
                {"150.7", "150"},
                {"-150.7", "-150"},
                {"1e30", "9223372036854775807"},
                {R"("200")", "200"},
                {R"("+200")", "200"},
                {R"("-5")", "-5"},
                {R"("2.5")", "100"},
                {R"(" 200")", "100"},
                {R"("")", "100"},
                {R"("-")", "100"},
                {R"("99999999999999999999")", "100"},
                {"true", "100"},
                {"{}", "100"}});
    // Numbers only: -5.9 is cut to -5, while the text "5" gives none.
    checkTable("readTruncatedNumber", [](const Json &v) { return show(pannel::readTruncatedNumber(v)); },
               {{"", "none"}, {"5", "5"}, {"5.0", "5"}, {"-5.9", "-5"}, {R"("5")", "none"}, {"true", "none"}});
    checkTable("readNonEmptyText", [](const Json &v) { return show(pannel::readNonEmptyText(v)); },
               {{"", "none"}, {R"("")", "none"}, {R"("used")", "\"used\""}, {"0", "none"}});
    checkTable("objectOrEmpty", [](const Json &v) { return pannel::objectOrEmpty(v).dump(); },
               {{"", "{}"}, {"[1]", "{}"}, {R"("x")", "{}"}, {R"({"a":1})", R"({"a":1})"}});
}

TEST(PanelJsonTest, theThreeReadingsOfTheEnvelope)
{
    // A null pointer prints as none and a JSON null as null, which keeps absent data apart from
    // data that is present but null.
    const auto data = [](const Json *value) { return value ? value->dump() : std::string("none"); };
    const struct
    {
        const char *envelope;
        std::string byKind; // (a) an object
        std::string present; // (b)
        std::string success; // (c) an object
    } rows[] = {
        {R"({"status":"success","data":{"a":1}})", R"({"a":1})", R"({"a":1})", R"({"a":1})"},
        {R"({"status":"fail","message":"no","data":{"a":1}})", R"({"a":1})", R"({"a":1})", "none"},
        {R"({"status":"success","data":null})", "none", "null", "none"},
        {R"({"status":"success","data":[1]})", "none", "[1]", "none"},
        {R"({"status":"success"})", "none", "none", "none"},
        {R"({"status":true,"data":{}})", "{}", "{}", "none"},
    };
    for (const auto &row : rows) {
        const Json envelope = Json::parse(row.envelope);
        // The kind of the data decides and the status plays no part, so the data of a failed reply
        // is still returned.
        EXPECT_EQ(data(pannel::dataOf(envelope, pannel::JsonKind::object)), row.byKind) << row.envelope;
        // It is enough that the key is there: null and a list are both returned as they are.
        EXPECT_EQ(data(pannel::presentData(envelope)), row.present) << row.envelope;
        // Needs the right kind and also the status text "success"; a status of true does not
        // count.
        EXPECT_EQ(data(pannel::successData(envelope, pannel::JsonKind::object)), row.success) << row.envelope;
    }
    EXPECT_EQ(pannel::envelopeMessage(Json::parse(R"({"message":"Card used"})")), u"Card used"_s);
    // A message that is not a text gives none, not the text "3".
    EXPECT_EQ(pannel::envelopeMessage(Json::parse(R"({"message":3})")), std::nullopt);
}

// Paid needs the number -1 with data exactly true, and a gateway needs the number 1 with a text
// that is not empty. Real forms such as -1.0 match as well, but the text "-1" does not, and any
// other pairing in the table is unknown.
TEST(PanelJsonTest, aCheckoutReplyIsPaidAGatewayOrNeither)
{
    using Kind = pannel::PaymentReply::Kind;
    const struct
    {
        const char *reply;
        Kind kind;
        // Set only for a gateway, and taken as it came: "not an address" passes through unchecked
        // by this reading.
        QString address;
    } rows[] = {
        {R"({"type":-1,"data":true})", Kind::paid, {}},
        {R"({"type":-1.0,"data":true})", Kind::paid, {}},
        {R"({"type":-1,"data":false})", Kind::unknown, {}},
        {R"({"type":-1,"data":1})", Kind::unknown, {}},
        {R"({"type":"-1","data":true})", Kind::unknown, {}},
        {R"({"type":1,"data":"https://pay.example/o/1"})", Kind::gateway, u"https://pay.example/o/1"_s},
        {R"({"type":1.0,"data":"not an address"})", Kind::gateway, u"not an address"_s},
        {R"({"type":1,"data":""})", Kind::unknown, {}},
        {R"({"type":1,"data":true})", Kind::unknown, {}},
        {R"({"type":0,"data":"https://pay.example"})", Kind::unknown, {}},
        {R"({"data":true})", Kind::unknown, {}},
        {R"({"type":-1})", Kind::unknown, {}},
        {R"([-1,true])", Kind::unknown, {}},
        {"null", Kind::unknown, {}},
    };
    for (const auto &row : rows) {
        // Compares kind and address together, so a paid or unknown reply that still carried an
        // address would fail too.
        EXPECT_EQ(pannel::readPaymentReply(Json::parse(row.reply)),
                  (pannel::PaymentReply{.kind = row.kind, .gatewayAddress = row.address}))
            << row.reply;
    }
}

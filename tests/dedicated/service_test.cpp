// The dedicated machine API client against the loopback panel: the nine
// requests with their paths, bodies and five headers, the reply checks, the
// Content-Language of each locale, and a rejected sign-in.
#include <QtCore/QLocale>

#include "dedicated_fixture.h"
#include "pannel/dedicated/dedicated_service.h"

using namespace Qt::StringLiterals;
using namespace pannel::dedicated;
using dedicated_testing::Json;
using dedicated_testing::machineJson;
using testing_support::FakeResponse;

namespace {

class DedicatedServiceTest : public dedicated_testing::DedicatedTest
{
protected:
    // Googletest builds a new fixture for each test, so these replies are in place before any test
    // body runs. Offer 5 and machine 42 are the ids that the requests below use.
    DedicatedServiceTest()
    {
        panel.setDedicatedCatalog(
            R"({"offers":[{"id":5,"name":"Premium","prices":{"monthly":990}}],"terms_version":2})");
        panel.setDedicatedMachines("[" + machineJson(42, "active", R"("renew_prices":{"monthly":990})") + "]");
    }

    // Copies the configuration with only the locale replaced. The language of a request comes from
    // this setting, so call this before starting the request. Passing nullopt leaves no language
    // chosen, which the locale test uses to reach the system language.
    void setLocale(std::optional<QString> locale)
    {
        state.setConfig(state.config().copyWith(
            {.appSetting = state.config().appSetting().copyWith({.locale = std::move(locale)})}));
    }

    // Answers the route once with `data` inside the success envelope.
    void answerData(const QByteArray &method, const QByteArray &route, const QByteArray &data)
    {
        // The data is pasted in as raw JSON, so a text reply must bring its own quotes: R"("")"
        // sends an empty string, while an empty byte array would leave the envelope malformed.
        panel.scriptDedicated(method, route,
                              FakeResponse::json(R"({"status":"success","message":"","data":)" + data + '}'));
    }

    // Built without a locale resolver, so it uses its own default; the locale test builds a second
    // service with an explicit one.
    DedicatedService service;
};

TEST_F(DedicatedServiceTest, nineOperationsSendTheirRequestWithExactlyFiveHeaders)
{
    struct Case
    {
        const char *name;
        // Held as a function and not as a task, so the request starts when the loop calls it and
        // not while the table is being built.
        std::function<QCoro::Task<void>()> call;
        QByteArray method;
        QByteArray route;
        QByteArray query;
        // The body's keys and JSON types, in order; empty for a GET.
        QList<std::pair<std::string, Json::value_t>> body;
    };
    // The operations return different result types; this wraps each into the one type the table
    // can hold. The task is taken by value so that it lives in the coroutine's own frame, and a
    // failure still passes through the co_await to run().
    const auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const QString token = u"tok-1"_s;
    // Only the types of the body fields are listed; the values of two bodies are checked after the
    // loop. Note that setAutoRenewal takes the flag before the machine id, while the body carries
    // machine_id first.
    const Case cases[] = {
        {"offers", [&] { return ignore(service.offers(token)); }, "GET", "/offers", "", {}},
        {"machines", [&] { return ignore(service.machines(token)); }, "GET", "/fetch", "", {}},
        {"order",
         [&] { return ignore(service.order(token, 5, DedicatedPeriod::monthly, u"tokyo-1"_s)); },
         "POST",
         "/order",
         "",
         {{"offer_id", Json::value_t::number_integer},
          {"period", Json::value_t::string},
          {"region", Json::value_t::string},
          {"agree_terms", Json::value_t::boolean}}},
        {"renew",
         [&] { return ignore(service.renew(token, 42, DedicatedPeriod::monthly)); },
         "POST",
         "/renew",
         "",
         {{"machine_id", Json::value_t::number_integer},
          {"period", Json::value_t::string},
          {"agree_terms", Json::value_t::boolean}}},
        {"change-ip",
         [&] { return ignore(service.changeIp(token, 42)); },
         "POST",
         "/change-ip",
         "",
         {{"machine_id", Json::value_t::number_integer}}},
        {"auto-renewal",
         [&] { return ignore(service.setAutoRenewal(token, true, 42)); },
         "POST",
         "/auto-renewal",
         "",
         {{"machine_id", Json::value_t::number_integer}, {"enable", Json::value_t::boolean}}},
        {"refund quote",
         [&] { return ignore(service.refundQuote(token, 42)); },
         "GET",
         "/refund-quote",
         "machine_id=42",
         {}},
        {"refund",
         [&] { return ignore(service.refund(token, 42)); },
         "POST",
         "/refund",
         "",
         {{"machine_id", Json::value_t::number_integer}}},
        {"terms", [&] { return ignore(service.terms(token)); }, "GET", "/terms", "language=en-US", {}},
    };
    // Fixes the language before the first call, since each request is expected to carry en-US and
    // the terms query repeats it.
    setLocale(u"en"_s);
    for (const Case &c : cases) {
        const auto outcome = run(c.call());
        EXPECT_FALSE(outcome.error) << c.name << ": " << outcome.errorText().toStdString();
        const auto requests = panel.dedicatedRequests(c.route);
        // last() needs a non-empty list, so a request that never reached the panel must stop the
        // test here.
        ASSERT_FALSE(requests.isEmpty()) << c.name;
        const auto &request = requests.last();
        EXPECT_EQ(request.method, c.method) << c.name;
        EXPECT_EQ(request.query(), c.query) << c.name;
        // Qt's own transport headers (Host, Accept-Language, ...) aside.
        QList<QByteArray> names;
        // Besides the five expected names the filter lets through cookie and authorization-token,
        // so that either one would show up as an extra entry and fail the comparison. Header names
        // ignore case, hence the lowering.
        for (const auto &[name, value] : request.headers) {
            const QByteArray lower = name.toLower();
            if (lower == "authorization" || lower == "content-type" || lower == "app" || lower == "user-agent"
                || lower == "content-language" || lower == "cookie" || lower == "authorization-token") {
                names.append(lower);
            }
        }
        // Comparing whole lists also catches a header sent twice or in another order.
        EXPECT_EQ(names, (QList<QByteArray>{"authorization", "content-type", "app", "user-agent", "content-language"}))
            << c.name;
        // The token goes out bare, with no scheme such as Bearer before it.
        EXPECT_EQ(request.header("Authorization"), "tok-1") << c.name;
        EXPECT_EQ(request.header("Content-Type"), "application/json") << c.name;
        EXPECT_EQ(request.header("app"), "client") << c.name;
        EXPECT_TRUE(request.header("User-Agent").startsWith("Qel/v")) << c.name;
        EXPECT_EQ(request.header("Content-Language"), "en-US") << c.name;
        // A GET must send no body, though it still carries the JSON content type. There is nothing
        // to parse then, so the shape check is skipped.
        if (c.body.isEmpty()) {
            EXPECT_TRUE(request.body.isEmpty()) << c.name;
            continue;
        }
        const Json body = bodyOf(request);
        QList<std::pair<std::string, Json::value_t>> shape;
        for (const auto &[key, value] : body.items()) {
            // The JSON library parses a non-negative integer such as 42 as number_unsigned, so
            // both integer kinds are folded into number_integer before comparing. A fraction keeps
            // its own type and fails.
            shape.append({key, value.is_number_integer() ? Json::value_t::number_integer : value.type()});
        }
        EXPECT_EQ(shape, c.body) << c.name;
    }
    // The shape check above saw only keys and types; the dump fixes the values and the key order
    // as well.
    const Json order = bodyOf(panel.dedicatedRequests("/order").last());
    EXPECT_EQ(order.dump(), R"({"offer_id":5,"period":"monthly","region":"tokyo-1","agree_terms":true})");
    EXPECT_EQ(bodyOf(panel.dedicatedRequests("/auto-renewal").last())["enable"], true);
}

TEST_F(DedicatedServiceTest, replyChecksNameTheReply)
{
    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray route;
        QByteArray data;
        std::function<QCoro::Task<void>()> call;
        QString failure;
    };
    const auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const QString t = u"tok"_s;
    // Replies of the wrong type and replies lacking a usable field fail with different texts: for
    // auto-renewal, null is an unexpected response, while an object whose flag is the text "true"
    // did not return auto_renewal. These checks are stricter than the lenient readers: "abc" as a
    // refund is an error and not 0, and a trade number may be neither the number 12 nor empty
    // text.
    const Case cases[] = {
        {"offers null", "GET", "/offers", "null", [&] { return ignore(service.offers(t)); },
         u"Unexpected dedicated offers response"_s},
        {"machines object", "GET", "/fetch", "{}", [&] { return ignore(service.machines(t)); },
         u"Unexpected dedicated machine list response"_s},
        {"order null", "POST", "/order", "null",
         [&] { return ignore(service.order(t, 5, DedicatedPeriod::monthly, u"r"_s)); },
         u"Panel did not return trade_no"_s},
        {"order empty", "POST", "/order", R"("")",
         [&] { return ignore(service.order(t, 5, DedicatedPeriod::monthly, u"r"_s)); },
         u"Panel did not return trade_no"_s},
        {"renew number", "POST", "/renew", "12", [&] { return ignore(service.renew(t, 42, DedicatedPeriod::monthly)); },
         u"Panel did not return trade_no"_s},
        {"change-ip array", "POST", "/change-ip", "[]", [&] { return ignore(service.changeIp(t, 42)); },
         u"Unexpected dedicated change-ip response"_s},
        {"auto-renewal text", "POST", "/auto-renewal", R"({"auto_renewal":"true"})",
         [&] { return ignore(service.setAutoRenewal(t, true, 42)); }, u"Panel did not return auto_renewal"_s},
        {"auto-renewal null", "POST", "/auto-renewal", "null",
         [&] { return ignore(service.setAutoRenewal(t, true, 42)); }, u"Unexpected dedicated auto-renewal response"_s},
        {"quote text", "GET", "/refund-quote", R"("x")", [&] { return ignore(service.refundQuote(t, 42)); },
         u"Unexpected dedicated refund quote response"_s},
        {"refund abc", "POST", "/refund", R"({"refunded":"abc"})", [&] { return ignore(service.refund(t, 42)); },
         u"Panel did not return refunded amount"_s},
        {"refund missing", "POST", "/refund", "null", [&] { return ignore(service.refund(t, 42)); },
         u"Unexpected dedicated refund response"_s},
        {"terms missing", "GET", "/terms", "null", [&] { return ignore(service.terms(t)); },
         u"Unexpected dedicated terms response"_s},
    };
    for (const Case &c : cases) {
        // The scripted reply must be set before the call, and it serves a single request, so two
        // cases on the same route don't see each other's data.
        answerData(c.method, c.route, c.data);
        const auto outcome = run(c.call());
        EXPECT_EQ(outcome.errorText(), c.failure) << c.name;
    }
}

TEST_F(DedicatedServiceTest, lenientRepliesGiveTheirValues)
{
    // List entries that aren't objects are skipped, so the machine with id 2 moves from index 3 to
    // index 1.
    answerData("GET", "/fetch", R"([{"id":1}, 5, "x", {"id":2}])");
    const auto machines = run(service.machines(u"t"_s));
    // The value is dereferenced next, so a failed call has to end the test here.
    ASSERT_TRUE(machines.value);
    ASSERT_EQ(machines.value->size(), 2);
    EXPECT_EQ(machines.value->at(1).id, 2);

    answerData("POST", "/order", R"(" T-1 ")");
    // A trade number is passed on exactly as sent, outer blanks included.
    EXPECT_EQ(run(service.order(u"t"_s, 5, DedicatedPeriod::monthly, u"r"_s)).value, u" T-1 "_s);

    // A numeric flag is accepted where text was refused. Both calls ask for true, so the false for
    // a reply of 0 shows that the result comes from the panel and not from the argument.
    const std::pair<QByteArray, bool> renewals[] = {{R"({"auto_renewal":1})", true}, {R"({"auto_renewal":0})", false}};
    for (const auto &[data, expected] : renewals) {
        answerData("POST", "/auto-renewal", data);
        EXPECT_EQ(run(service.setAutoRenewal(u"t"_s, true, 42)).value, expected) << data.constData();
    }
    // The amount is cut, not rounded, so 12.9 gives 12, and text is trimmed before it is read.
    const std::pair<QByteArray, qint64> refunds[] = {{R"({"refunded":12.9})", 12}, {R"({"refunded":" 120 "})", 120}};
    for (const auto &[data, expected] : refunds) {
        answerData("POST", "/refund", data);
        EXPECT_EQ(run(service.refund(u"t"_s, 42)).value, expected) << data.constData();
    }
}

TEST_F(DedicatedServiceTest, contentLanguageFollowsTheLocale)
{
    // Hant, TW or HK selects zh-TW and other Chinese settings zh-CN. A valid language without a
    // translation of its own, such as ja, gives en-US. With no setting, or one that can't be read
    // as a locale like a_b_c_d, the system language decides, which is Russian here.
    const struct
    {
        std::optional<QString> setting;
        QByteArray expected;
    } cases[] = {
        {u"zh_TW"_s, "zh-TW"},   {u"zh_Hant"_s, "zh-TW"}, {u"zh_HK"_s, "zh-TW"}, {u"zh_Hant_TW"_s, "zh-TW"},
        {u"zh"_s, "zh-CN"},      {u"zh_CN"_s, "zh-CN"},   {u"ja"_s, "en-US"},    {u"ru"_s, "ru-RU"},
        {std::nullopt, "ru-RU"}, {u"a_b_c_d"_s, "ru-RU"},
    };
    // Passing the system locale explicitly keeps the result independent of the machine running the
    // tests. The lambda reads the setting when it is called, so this one service can follow every
    // change made in the loop.
    const DedicatedService russianSystem(
        [] { return resolveLocale(core::globalState().config().appSetting().locale(), QLocale(QLocale::Russian)); });
    for (const auto &c : cases) {
        setLocale(c.setting);
        // Of the nine requests, terms is the one that repeats the language in its query, so a
        // single call shows that header and query agree.
        run(russianSystem.terms(u"t"_s));
        const auto request = panel.dedicatedRequests("/terms").last();
        EXPECT_EQ(request.header("Content-Language"), c.expected) << c.setting.value_or(u"(none)"_s).toStdString();
        EXPECT_EQ(request.query(), "language=" + c.expected) << c.setting.value_or(u"(none)"_s).toStdString();
    }
}

TEST_F(DedicatedServiceTest, rejectedSignInSignsOutOnceAndFailsWithTheStatus)
{
    panel.scriptDedicated("GET", "/fetch", FakeResponse::json(R"({"message":"Unauthenticated."})", 401));
    const auto outcome = run(service.machines(u"t"_s));
    // Rethrowing a null exception pointer is undefined, so the test must stop here if the call
    // succeeded.
    ASSERT_TRUE(outcome.error);
    // The outcome holds only an exception pointer; rethrowing it is the way to reach the status
    // and message. An exception of another type isn't caught here and fails the test.
    try {
        std::rethrow_exception(outcome.error);
    } catch (const common::ApiException &error) {
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_EQ(error.serverMessage(), u"Unauthenticated."_s);
    }
    // The count is taken after settle(), and it must be exactly 1: both a missing sign-out and a
    // second one for the same 401 fail.
    settle();
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(state.isLoggedIn());
}

} // namespace

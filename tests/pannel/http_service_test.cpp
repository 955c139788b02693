// The panel origin's discovery on virtual time against loopback candidates
// signed by the test authority, and the request layer's outcomes for the
// replies the panel (or a proxy in front of it) gives.
#include "pannel/http_service.h"

#include <functional>

#include "common/exceptions.h"
#include "pannel/auth_service.h"
#include "pannel/domain_service.h"
#include "pannel/user_service.h"
#include "pannel_fixture.h"
#include "test_certificates.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using common::KestrixHttpOverrides;
using pannel::HttpService;
using pannel::Json;
using testing_support::FakeHttpServer;
using testing_support::FakePanel;
using testing_support::FakeResponse;
using testing_support::waitUntil;
using testing_support::watch;

namespace {

FakeResponse listOf(const QStringList &origins)
{
    Json list = Json::array();
    for (const QString &origin : origins) {
        list.push_back({{"url", origin.toStdString()}});
    }
    return FakeResponse::json(QByteArray::fromStdString(list.dump()));
}

class DiscoveryTest : public pannel_testing::PanelTest
{
protected:
    DiscoveryTest()
    {
        const auto &certificates = testing_support::TestCertificates::instance();
        KestrixHttpOverrides::install(
            testing_support::runTask(KestrixHttpOverrides::create({certificates.caPath}), 20s).value.value());
    }

    // A candidate speaking HTTPS with a certificate of the test authority.
    static std::unique_ptr<FakePanel> candidate()
    {
        return std::make_unique<FakePanel>(testing_support::TestCertificates::instance().serverConfiguration);
    }

    void listAt(FakeResponse list)
    {
        endpoints.route("GET", "/config.json", std::move(list));
        useOrigin({.primaryOrigin = u"https://primary.qel.invalid"_s,
                   .fallbackOrigin = u"https://fallback.qel.invalid"_s,
                   .endpointListUrl = endpoints.url(u"/config.json"_s).toString()});
    }

    FakeHttpServer endpoints;
};

} // namespace

TEST_F(DiscoveryTest, aStalledCandidateIsGivenUpAfterFourSecondsAndTheNextAnswerWins)
{
    auto stalled = candidate();
    stalled->stall("GET", "/api/v1/guest/comm/config");
    auto second = candidate();
    second->delay("GET", "/api/v1/guest/comm/config", 1s);
    auto third = candidate();
    listAt(listOf({stalled->origin(), second->origin(), third->origin()}));
    EXPECT_EQ(HttpService::baseUrl(), u"https://primary.qel.invalid"_s);

    const qint64 start = time->nowMs();
    auto init = watch(HttpService::initialize());
    ASSERT_TRUE(waitUntil([&] { return stalled->requestsTo("/api/v1/guest/comm/config").size() == 1; }));
    time->advance(3999ms);
    EXPECT_TRUE(second->requestsTo("/api/v1/guest/comm/config").isEmpty());
    time->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return second->requestsTo("/api/v1/guest/comm/config").size() == 1; }));
    time->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return init.done(); }));

    EXPECT_EQ(time->nowMs() - start, 5000);
    EXPECT_EQ(HttpService::baseUrl(), second->origin());
    EXPECT_EQ(state.panelBaseUrl(), second->origin());
    EXPECT_TRUE(KestrixHttpOverrides::authHosts().contains(u"127.0.0.1"_s));
    EXPECT_TRUE(third->server().requests().isEmpty());
}

TEST_F(DiscoveryTest, anElementWithoutUrlEndsTheListAtTheFallback)
{
    auto failing = candidate();
    failing->failWithHtml("GET", "/api/v1/guest/comm/config", 404);
    auto good = candidate();
    Json list = Json::array(
        {{{"url", failing->origin().toStdString()}}, {{"name", "no url"}}, {{"url", good->origin().toStdString()}}});
    listAt(FakeResponse::json(QByteArray::fromStdString(list.dump())));

    pannel_testing::rethrow(run(HttpService::initialize()));
    EXPECT_EQ(HttpService::baseUrl(), u"https://fallback.qel.invalid"_s);
    EXPECT_EQ(failing->requestsTo("/api/v1/guest/comm/config").size(), 1);
    EXPECT_TRUE(good->server().requests().isEmpty());
}

TEST_F(DiscoveryTest, aListThatCannotBeUsedGivesTheFallbackAsADirectHost)
{
    const struct
    {
        const char *name;
        std::optional<FakeResponse> list; // none: nothing listens
    } rows[] = {
        {"unreachable", std::nullopt},
        {"404", FakeResponse::json(R"([{"url":"https://127.0.0.1:1"}])", 404)},
        {"an object", FakeResponse::json(R"({"url":"https://127.0.0.1:1"})")},
        {"not JSON", FakeResponse::text("https://127.0.0.1:1")},
        {"an element that is not an object", FakeResponse::json(R"(["https://127.0.0.1:1"])")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KestrixHttpOverrides::resetHosts();
        if (row.list) {
            listAt(*row.list);
        } else {
            useOrigin({.primaryOrigin = u"https://primary.qel.invalid"_s,
                       .fallbackOrigin = u"https://fallback.qel.invalid"_s,
                       .endpointListUrl = pannel_testing::deadOrigin() + u"/config.json"_s});
        }
        pannel_testing::rethrow(run(HttpService::initialize()));
        EXPECT_EQ(HttpService::baseUrl(), u"https://fallback.qel.invalid"_s);
        EXPECT_EQ(state.panelBaseUrl(), u"https://fallback.qel.invalid"_s);
        EXPECT_TRUE(KestrixHttpOverrides::authHosts().contains(u"fallback.qel.invalid"_s));
    }
}

TEST_F(DiscoveryTest, onlyHttpsOriginsAreProbedAndATrailingSlashIsTrimmed)
{
    FakeHttpServer plain;
    plain.route("GET", "/api/v1/guest/comm/config", FakeResponse::json("{}"));
    auto withPath = candidate();
    auto good = candidate();
    listAt(listOf({plain.url().toString(), withPath->origin() + u"/panel"_s, good->origin() + u"/"_s}));

    pannel_testing::rethrow(run(HttpService::initialize()));
    EXPECT_EQ(HttpService::baseUrl(), good->origin());
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(withPath->server().requests().isEmpty());

    // Request addresses then hold one slash before the path.
    const HttpService http;
    pannel_testing::rethrow(run(http.getRequest(u"/api/v1/user/info"_s)));
    EXPECT_EQ(good->requestsTo("/api/v1/user/info").size(), 1);
}

TEST_F(DiscoveryTest, aCandidateThatAnswersWithARedirectDoesNotCount)
{
    auto other = candidate();
    other->serveData("GET", "/api/v1/guest/comm/config", "{}");
    const struct
    {
        const char *name;
        QByteArray location;
    } rows[] = {
        {"to a path of its own", "/api/v1/guest/comm/config-moved"},
        {"to another host",
         "https://localhost:" + QByteArray::number(other->server().port()) + "/api/v1/guest/comm/config"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto redirecting = candidate();
        redirecting->answer("GET", "/api/v1/guest/comm/config",
                            FakeResponse{.status = 302, .headers = {{"Location", row.location}}});
        redirecting->serveData("GET", "/api/v1/guest/comm/config-moved", "{}");
        auto good = candidate();
        listAt(listOf({redirecting->origin(), good->origin()}));
        pannel_testing::rethrow(run(HttpService::initialize()));
        EXPECT_EQ(HttpService::baseUrl(), good->origin());
        EXPECT_TRUE(redirecting->requestsTo("/api/v1/guest/comm/config-moved").isEmpty());
    }
}

TEST_F(DiscoveryTest, earlyRequestsShareOneDiscoveryAndGoToItsOrigin)
{
    auto chosen = candidate();
    FakeResponse list = listOf({chosen->origin()});
    list.delay = 2s;
    listAt(list);

    const HttpService http;
    std::vector<testing_support::TaskWatch<Json>> requests;
    for (int i = 0; i < 20; ++i) {
        requests.push_back(watch(http.getRequest(u"/api/v1/user/info"_s)));
    }
    ASSERT_TRUE(waitUntil([&] { return endpoints.requests().size() == 1; }));
    EXPECT_TRUE(chosen->server().requests().isEmpty());
    time->advance(2s);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(requests.begin(), requests.end(), [](const auto &request) { return request.done(); });
    }));
    for (const auto &request : requests) {
        EXPECT_FALSE(request.outcome().error);
    }
    EXPECT_EQ(endpoints.requests().size(), 1);
    EXPECT_EQ(chosen->requestsTo("/api/v1/guest/comm/config").size(), 1);
    EXPECT_EQ(chosen->requestsTo("/api/v1/user/info").size(), 20);
}

TEST_F(DiscoveryTest, panelRequestsGoDirectWhileTheProxyRuns)
{
    FakeHttpServer localProxy;
    bool proxyRunning = false;
    KestrixHttpOverrides::setRunStateSource([&] { return common::ProxyRunState{proxyRunning, localProxy.port()}; });
    auto chosen = candidate();
    const QString byName = u"https://localhost:"_s + QString::number(chosen->server().port());
    listAt(listOf({byName}));
    pannel_testing::rethrow(run(HttpService::initialize()));
    ASSERT_EQ(HttpService::baseUrl(), byName);

    proxyRunning = true;
    const HttpService http;
    pannel_testing::rethrow(run(http.getRequest(u"/api/v1/user/info"_s)));
    EXPECT_EQ(chosen->requestsTo("/api/v1/user/info").size(), 1);
    EXPECT_TRUE(localProxy.requests().isEmpty());
}

TEST(CandidateOriginTest, onlyAnHttpsHostWithAnOptionalPortIsAccepted)
{
    const struct
    {
        QString listed;
        std::optional<QString> accepted;
    } rows[] = {
        {u"https://panel.example"_s, u"https://panel.example"_s},
        {u"https://panel.example:8443/"_s, u"https://panel.example:8443"_s},
        {u"http://panel.example"_s, std::nullopt},
        {u"https://panel.example/p"_s, std::nullopt},
        {u"https://panel.example/?a=1"_s, std::nullopt},
        {u"https://user:secret@panel.example"_s, std::nullopt},
        {u"https://"_s, std::nullopt},
        {u"panel.example"_s, std::nullopt},
        {u"javascript:alert(1)"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::acceptedCandidateOrigin(row.listed), row.accepted) << row.listed.toStdString();
    }
}

namespace {

class RequestTest : public pannel_testing::PanelTest
{
protected:
    // Sends one GET to a route answering `reply`.
    testing_support::TaskOutcome<Json> getWith(FakeResponse reply)
    {
        panel.answer("GET", "/api/v1/probe", std::move(reply));
        return run(http.getRequest(u"/api/v1/probe"_s));
    }

    HttpService http;
};

// What a failed request raised: the status and message of an ApiException,
// or the failure's kind.
struct Failure
{
    QString kind;
    int status = 0;
    std::optional<QString> message;

    bool operator==(const Failure &) const = default;
};

Failure failureOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const common::ApiException &api) {
        return {u"api"_s, api.statusCode(), api.serverMessage()};
    } catch (const pannel::TypeError &) {
        return {u"type"_s};
    } catch (const common::FormatException &) {
        return {u"format"_s};
    } catch (const common::NetworkException &network) {
        return {network.kind() == common::NetworkException::Kind::timeout ? u"timeout"_s : u"network"_s};
    } catch (...) {
        return {u"other"_s};
    }
}

} // namespace

TEST_F(RequestTest, eachKindOfReplyFailsInItsOwnWay)
{
    FakeResponse html;
    html.status = 500;
    html.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/html"));
    html.body = "<html><body>Internal error</body></html>";
    const struct
    {
        const char *name;
        FakeResponse reply;
        Failure failure;
    } rows[] = {
        {"500 with an HTML body", html, {u"api"_s, 500, std::nullopt}},
        {"422 with an empty message and a text error",
         FakeResponse::json(R"({"message":"","error":"bad input"})", 422),
         {u"api"_s, 422, std::nullopt}},
        {"422 with a number as message",
         FakeResponse::json(R"({"message":5,"error":"bad input"})", 422),
         {u"api"_s, 422, std::nullopt}},
        {"400 with a null message and a text error",
         FakeResponse::json(R"({"message":null,"error":"bad"})", 400),
         {u"api"_s, 400, u"bad"_s}},
        {"400 with only msg", FakeResponse::json(R"({"msg":"code expired"})", 400), {u"api"_s, 400, u"code expired"_s}},
        {"403 with a JSON array", FakeResponse::json(R"(["denied"])", 403), {u"api"_s, 403, std::nullopt}},
        {"200 with a JSON array", FakeResponse::json(R"([{"status":"success"}])"), {u"type"_s}},
        {"200 with a JSON text", FakeResponse::json(R"("success")"), {u"type"_s}},
        {"200 with a body that is not JSON", FakeResponse::json("<html>maintenance</html>"), {u"format"_s}},
        {"200 with an empty body", FakeResponse::json(""), {u"format"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto outcome = getWith(row.reply);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(failureOf(outcome.error), row.failure);
    }
    EXPECT_EQ(common::ApiException(400, u"code expired"_s).toString(), u"ApiException(400: code expired)"_s);
    EXPECT_EQ(common::ApiException(500).toString(), u"ApiException(500)"_s);
}

TEST_F(RequestTest, aReplyStalledPastTwentySecondsTimesOut)
{
    FakeResponse slow = FakeResponse::json(R"({"status":"success"})");
    slow.delay = 25s;
    panel.answer("GET", "/api/v1/probe", slow);
    pannel_testing::rethrow(run(HttpService::initialize()));

    auto request = watch(http.getRequest(u"/api/v1/probe"_s));
    ASSERT_TRUE(waitUntil([&] { return panel.requestsTo("/api/v1/probe").size() == 1; }));
    time->advance(19999ms);
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_FALSE(request.done());
    time->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return request.done(); }));
    EXPECT_EQ(failureOf(request.outcome().error), Failure{u"timeout"_s});
}

TEST_F(RequestTest, bodiesAreReadAsUtf8UnlessTheReplyNamesACharset)
{
    const QByteArray chinese = "{\"message\":\"订阅已过期\"}";
    const struct
    {
        const char *name;
        QByteArray contentType;
        QByteArray body;
        QString message;
    } rows[] = {
        {"application/json", "application/json", chinese, u"订阅已过期"_s},
        {"text/html", "text/html", chinese, u"订阅已过期"_s},
        {"no content type", QByteArray(), chinese, u"订阅已过期"_s},
        {"a named Latin-1", "application/json; charset=ISO-8859-1", "{\"message\":\"caf\xe9\"}", u"café"_s},
        {"a quoted UTF-8", "application/json; charset=\"UTF-8\"", chinese, u"订阅已过期"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeResponse reply;
        reply.body = row.body;
        if (!row.contentType.isEmpty()) {
            reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", row.contentType));
        }
        const auto outcome = getWith(reply);
        ASSERT_FALSE(outcome.error) << outcome.errorText().toStdString();
        EXPECT_EQ(pannel::envelopeMessage(*outcome.value), row.message);
    }
}

TEST_F(RequestTest, headersAndBodiesAreSentAsTheCallerGivesThem)
{
    panel.serveData("GET", "/api/v1/user/order/detail", "{}");
    const HttpService client;
    const QByteArray token = "Bearer-less.token/with+chars==";
    pannel_testing::rethrow(run(client.getRequest(u"/api/v1/user/info"_s, {{"Authorization", token}})));
    pannel_testing::rethrow(
        run(client.postRequest(u"/api/v1/user/update"_s, Json{{"remind_traffic", 1}},
                               {{"Authorization", token}, {"Content-Type", "application/json"}, {"app", "client"}})));
    pannel_testing::rethrow(run(client.getRequest(u"/api/v1/user/order/detail?trade_no=2026 01"_s)));

    const auto get = panel.requestsTo("/api/v1/user/info").value(0);
    EXPECT_EQ(get.header("Authorization"), token);
    // The transport's own default at most, never the application's.
    EXPECT_FALSE(get.header("User-Agent").startsWith("Qel/"));
    EXPECT_TRUE(get.header("Cookie").isEmpty());
    const auto post = panel.requestsTo("/api/v1/user/update").value(0);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, R"({"remind_traffic":1})");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.header("app"), "client");
    EXPECT_FALSE(post.header("User-Agent").startsWith("Qel/"));
    EXPECT_EQ(panel.requestsTo("/api/v1/user/order/detail").value(0).query(), "trade_no=2026%2001");
}

TEST_F(RequestTest, aRedirectToAnotherHostCarriesNeitherTokenNorPassword)
{
    // The same loopback address under another host name is another origin.
    FakeHttpServer elsewhere;
    const QByteArray otherOrigin = "http://localhost:" + QByteArray::number(elsewhere.port());
    elsewhere.route("GET", "/api/v1/user/info", FakeResponse::json(FakePanel::fixture(u"user_info.json"_s)));
    elsewhere.route("POST", "/api/v1/passport/auth/login", FakeResponse::json(R"({"status":"success","data":{}})"));
    panel.answer("GET", "/api/v1/user/info",
                 FakeResponse{.status = 302, .headers = {{"Location", otherOrigin + "/api/v1/user/info"}}});
    panel.answer("POST", "/api/v1/passport/auth/login",
                 FakeResponse{.status = 307, .headers = {{"Location", otherOrigin + "/api/v1/passport/auth/login"}}});

    const auto info = run(pannel::UserService().fetchUserInfo(u"token-of-a"_s));
    const auto signIn = run(pannel::AuthService().login(u"a@example.com"_s, u"secret password"_s));
    EXPECT_EQ(failureOf(info.error), (Failure{u"api"_s, 302, std::nullopt}));
    EXPECT_EQ(failureOf(signIn.error), (Failure{u"api"_s, 307, std::nullopt}));
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(panel.requestsTo("/api/v1/user/info").size(), 1);
    EXPECT_EQ(signOuts, 0);
}

/*
 * Runs Request against loopback servers with scripted answers and checks what its IP check and its
 * downloads hand back. The IP check asks several services; the tests pin which answer wins, what
 * comes back when none is usable, and how a cancel ends it. The fixture puts virtual time in
 * place, so time-outs of seconds are stepped through with advance, while waitUntil lets the real
 * sockets catch up. A last test covers plain values without a server: user agents, reply readers
 * and interface names.
 */
#include "common/request.h"

#include <memory>

#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include "common/cancel_token.h"
#include "common/constants.h"
#include "common/exceptions.h"
#include "common/kestrix_http_overrides.h"
#include "fake_http_server.h"
#include "foundation_fixture.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using common::CancelToken;
using common::IpCheckResult;
using common::IpInfoShape;
using common::IpService;
using common::NetworkException;
using common::PublicIpInfo;
using common::Request;
using foundation_testing::finish;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using testing_support::waitUntil;
using testing_support::watch;
using Json = nlohmann::json;

namespace {

// One loopback IP service: a server with one scripted answer on "/json".
struct IpServer
{
    explicit IpServer(FakeResponse answer) { server.route("GET", "/json", std::move(answer)); }
    [[nodiscard]] IpService service(IpInfoShape shape = IpInfoShape::ipCountryCode) const
    {
        return {server.url(u"/json"_s), shape};
    }
    FakeHttpServer server;
};

// The server takes the request and sends no answer, so an attempt on it ends only by its time-out
// or by a cancel.
FakeResponse stalled()
{
    FakeResponse response;
    response.stall = true;
    return response;
}

FakeResponse delayed(FakeResponse response, std::chrono::milliseconds delay)
{
    response.delay = delay;
    return response;
}

// Readable in the ipCountryCode shape, so where this body is refused the cause is the status or
// the declared shape, not the content.
const QByteArray goodAnswer = R"({"ip":"203.0.113.9","country_code":"NZ"})";

class RequestTest : public ::testing::Test
{
protected:
    void TearDown() override { common::KestrixHttpOverrides::resetHosts(); }

    // Declared before request, so virtual time is in place before the Request is built and goes
    // only after it is destroyed.
    testing_support::ScopedVirtualTime time;
    Request request;
};

} // namespace

TEST_F(RequestTest, ipCheckTakesTheFastAnswerAndStopsEveryOtherRequest)
{
    // Each loser fails in its own way: an answer 5 s late, status 500, a body that is not JSON, a
    // null address, and no answer at all. The usable service stands last, so a place early in the
    // list cannot decide the winner.
    IpServer slow(delayed(FakeResponse::json(R"({"ip":"198.51.100.1","country_code":"SE"})"), 5s));
    IpServer failing(FakeResponse::text("boom", 500));
    IpServer malformed(FakeResponse::json("<html>"));
    IpServer wrongShape(FakeResponse::json(R"({"ip":null,"country_code":"NZ"})"));
    IpServer stalling(stalled());
    IpServer fast(FakeResponse::json(goodAnswer));
    request.setIpServices({slow.service(), failing.service(), malformed.service(), wrongShape.service(),
                           stalling.service(), fast.service()});

    CancelToken token;
    auto check = watch(request.checkIp(token));
    ASSERT_TRUE(waitUntil([&] { return check.done(); }));
    ASSERT_TRUE(check.outcome().value);
    const IpCheckResult result = *check.outcome().value;
    EXPECT_TRUE(result.isSuccess);
    EXPECT_EQ(result.ipInfo, (PublicIpInfo{u"203.0.113.9"_s, u"NZ"_s}));
    // A win also cancels the token the caller passed in, so that token cannot serve for another
    // call afterwards.
    EXPECT_TRUE(token.isCancelled());
    // IP services are shown a browser's user agent, unlike downloads, which carry the
    // application's own.
    EXPECT_EQ(fast.server.requests().first().header("User-Agent"), common::http::browserUserAgent.toUtf8());

    // The losers were aborted: their connections close without an answer.
    EXPECT_TRUE(
        waitUntil([&] { return stalling.server.openConnections() == 0 && slow.server.openConnections() == 0; }));
    // 11 s is longer than both the slow service's 5 s delay and the 10 s time-out of an attempt:
    // neither may replace the result already given.
    time->advance(11s);
    EXPECT_EQ(check.outcome().value->ipInfo, result.ipInfo);
}

TEST_F(RequestTest, ipCheckWithEveryServiceFailingGivesNothingOnlyAfterTheLastFailure)
{
    IpServer failing(FakeResponse::text("boom", 503));
    IpServer empty(FakeResponse::json(""));
    // A 204 counts as a failure even with a readable body.
    IpServer noContent(FakeResponse::json(goodAnswer, 204));
    // The body is valid JSON, but the service is declared below as queryCountryCode, whose reader
    // wants query and countryCode and finds neither.
    IpServer wrongShape(FakeResponse::json(goodAnswer));
    IpServer stalling(stalled());
    request.setIpServices({failing.service(), empty.service(), noContent.service(),
                           wrongShape.service(IpInfoShape::queryCountryCode), stalling.service()});

    auto check = watch(request.checkIp());
    // The first and last services listed must have been asked before the timers are counted, or a
    // count of one could be seen while attempts are still going out.
    ASSERT_TRUE(
        waitUntil([&] { return stalling.server.requests().size() == 1 && failing.server.requests().size() == 1; }));
    // Each attempt arms its time-out as it goes out and cancels it once its
    // answer is read: with one left, the four quick failures are counted and
    // the stalled service still keeps the check open.
    ASSERT_TRUE(waitUntil([&] { return time->pendingCount() == 1; }));
    EXPECT_FALSE(check.done());
    // The time-out is exactly 10 s: at 9999 ms the check is still open, and the next millisecond
    // ends it.
    time->advance(9999ms);
    EXPECT_FALSE(check.done());
    time->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return check.done(); }));
    ASSERT_TRUE(check.outcome().value);
    // Finding no usable answer is still a success, only without an address; a cancel is what makes
    // isSuccess false. Callers must therefore test ipInfo as well.
    EXPECT_TRUE(check.outcome().value->isSuccess);
    EXPECT_EQ(check.outcome().value->ipInfo, std::nullopt);
}

TEST_F(RequestTest, ipCheckCancelledByTheCallerGivesCancelled)
{
    IpServer stalling(stalled());
    IpServer slow(delayed(FakeResponse::json(goodAnswer), 2s));
    request.setIpServices({stalling.service(), slow.service()});

    CancelToken token;
    auto check = watch(request.checkIp(token));
    ASSERT_TRUE(
        waitUntil([&] { return stalling.server.requests().size() == 1 && slow.server.requests().size() == 1; }));
    // Cancelled only once both servers hold a request, so the cancel meets attempts in flight and
    // not ones yet to start.
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return check.done(); }));
    EXPECT_FALSE(check.outcome().value->isSuccess);
    EXPECT_EQ(check.outcome().value->message, u"cancelled"_s);
    // 3 s goes beyond the slow service's 2 s, and its good answer must not overwrite the cancelled
    // result.
    time->advance(3s);
    EXPECT_EQ(check.outcome().value->message, u"cancelled"_s);

    CancelToken already;
    already.cancel();
    const IpCheckResult early = finish(request.checkIp(already));
    EXPECT_EQ(early.message, u"cancelled"_s);
}

TEST_F(RequestTest, downloadsCarryTheApplicationUserAgentAndFailWithoutLeakingTheQuery)
{
    FakeHttpServer server;
    server.route("GET", "/profile", [](const testing_support::RecordedRequest &) {
        FakeResponse response = FakeResponse::text("proxies: []");
        // Sent in lower case and read below as Subscription-Userinfo: the header lookup ignores
        // case.
        response.headers.append(std::pair<QByteArray, QByteArray>("subscription-userinfo", "upload=1; download=2"));
        return response;
    });
    server.route("GET", "/stall", stalled());
    request.setUserAgentSource([] { return common::uaWithBuild(u"2.5.0"_s, u"77"_s); });

    const common::HttpResponse response = finish(request.getFileResponseForUrl(server.url(u"/profile?token=s3cret"_s)));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, QByteArray("proxies: []"));
    EXPECT_EQ(response.header("Subscription-Userinfo"), QByteArray("upload=1; download=2"));
    EXPECT_EQ(server.requests().last().header("User-Agent"), QByteArray("Qel/v2.5.0+77 Platform/macos"));
    EXPECT_EQ(finish(request.getTextResponseForUrl(server.url(u"/profile"_s))).text(), u"proxies: []"_s);

    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The server closes at the end of this block,
        // so a connection to the noted port is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        closedPort = closed.serverPort();
    }
    struct Case
    {
        const char *name;
        QUrl url;
        NetworkException::Kind kind;
        int status;
    };
    const std::vector<Case> cases{
        {"not found", server.url(u"/missing?token=s3cret"_s), NetworkException::Kind::badResponse, 404},
        {"refused", QUrl(u"http://127.0.0.1:"_s + QString::number(closedPort) + u"/x?token=s3cret"_s),
         NetworkException::Kind::connection, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            finish(request.getFileResponseForUrl(c.url));
            ADD_FAILURE() << "no error";
        } catch (const NetworkException &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.statusCode(), c.status);
            // Both failing URLs carry a token in the query, and the message must not repeat it,
            // whether the server answered or not.
            EXPECT_FALSE(error.message().contains(u"s3cret"_s)) << error.message().toStdString();
        }
    }

    CancelToken token;
    auto stalledDownload = watch(request.getFileResponseForUrl(server.url(u"/stall"_s), token));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/stall").size() == 1; }));
    // A cancelled download ends as an error whose text is "cancelled", while checkIp reports a
    // cancel inside its result.
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return stalledDownload.done(); }));
    EXPECT_EQ(stalledDownload.outcome().errorText(), u"cancelled"_s);
}

TEST(RequestValues, userAgentAndIpReadersAndInterfaceTests)
{
    EXPECT_EQ(common::uaWithBuild(u"1.0.0"_s, u"1"_s), u"Qel/v1.0.0+1 Platform/macos"_s);
    EXPECT_EQ(Request().userAgent(),
              common::uaWithBuild(QStringLiteral(QEL_VERSION), QStringLiteral(QEL_BUILD_NUMBER)));

    struct ReaderCase
    {
        IpInfoShape shape;
        const char *reply;
        std::optional<PublicIpInfo> expected; // nothing: "invalid json"
    };
    // The first four rows pair each shape with its own keys, and the extra x is ignored. The rest
    // must throw: keys of another shape, a null address, a number as country, and an array in
    // place of an object.
    const std::vector<ReaderCase> readers{
        {IpInfoShape::ipCountryCode, R"({"ip":"1.2.3.4","country_code":"DE","x":1})",
         PublicIpInfo{u"1.2.3.4"_s, u"DE"_s}},
        {IpInfoShape::ipCc, R"({"ip":"1.2.3.4","cc":"FR"})", PublicIpInfo{u"1.2.3.4"_s, u"FR"_s}},
        {IpInfoShape::queryCountryCode, R"({"query":"1.2.3.4","countryCode":"JP"})",
         PublicIpInfo{u"1.2.3.4"_s, u"JP"_s}},
        {IpInfoShape::ipCountry, R"({"ip":"1.2.3.4","country":"US"})", PublicIpInfo{u"1.2.3.4"_s, u"US"_s}},
        {IpInfoShape::ipCc, R"({"query":"1.2.3.4","countryCode":"JP"})", std::nullopt},
        {IpInfoShape::ipCc, R"({"ip":null,"cc":"FR"})", std::nullopt},
        {IpInfoShape::ipCountry, R"({"ip":"1.2.3.4","country":7})", std::nullopt},
        {IpInfoShape::ipCountry, R"(["ip"])", std::nullopt},
    };
    for (const ReaderCase &c : readers) {
        SCOPED_TRACE(c.reply);
        const Json reply = Json::parse(c.reply);
        if (c.expected) {
            EXPECT_EQ(common::readPublicIpInfo(c.shape, reply), *c.expected);
        } else {
            try {
                (void)common::readPublicIpInfo(c.shape, reply);
                ADD_FAILURE() << "accepted";
            } catch (const common::FormatException &error) {
                EXPECT_EQ(error.message(), u"invalid json"_s);
            }
        }
    }

    // Matching ignores case, and "wi-fi" may stand inside a longer name, as in "USB WI-FI 2". en0
    // and eth0 count, but en1, en10 and eth1 do not.
    const std::vector<std::pair<QString, bool>> names{
        {u"en0"_s, true},         {u"EN0"_s, true},  {u"eth0"_s, true},  {u"wlan0"_s, true}, {u"Wi-Fi"_s, true},
        {u"USB WI-FI 2"_s, true}, {u"en1"_s, false}, {u"eth1"_s, false}, {u"en10"_s, false}, {u"lo"_s, false},
    };
    for (const auto &[name, wifi] : names) {
        EXPECT_EQ(common::NetworkInterfaceExt::isWifi(name), wifi) << name.toStdString();
    }
    EXPECT_FALSE(common::NetworkInterfaceExt::includesIPv4(QList<QHostAddress>{QHostAddress(u"fe80::1"_s)}));
    EXPECT_TRUE(common::NetworkInterfaceExt::includesIPv4(
        QList<QHostAddress>{QHostAddress(u"fe80::1"_s), QHostAddress(u"192.168.1.2"_s)}));
}

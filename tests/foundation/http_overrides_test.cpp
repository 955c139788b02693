/*
 * Checks which requests of a Qt network client go through a local proxy or straight out, and which
 * certificate authorities its TLS connections accept. The first tests call the static decision and
 * rule functions directly; the later ones create an override, install it and fetch from fake
 * servers. Hosts, run state and the installed override are shared by the whole process, so the
 * fixture clears the hosts before and after a test. Coroutines are driven by finish, which raises
 * their errors again.
 */
#include <memory>
#include <optional>

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslCertificate>

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include "common/common_print.h"
#include "common/constants.h"
#include "common/future_ext.h"
#include "common/kestrix_http_overrides.h"
#include "common/process_instance.h"
#include "fake_http_server.h"
#include "foundation_fixture.h"
#include "test_certificates.h"

using namespace Qt::StringLiterals;
using common::KestrixHttpOverrides;
using common::ProxyRunState;
using foundation_testing::finish;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using testing_support::TestCertificates;

namespace {

// Leaves the process-wide override as it found it.
class OverrideTest : public ::testing::Test
{
protected:
    // The host lists are static, so hosts left by an earlier test would change the decisions made
    // here. The sink keeps the text of each log line for later checks.
    void SetUp() override
    {
        KestrixHttpOverrides::resetHosts();
        printInstalled.emplace(print);
        print.setLogSink([this](LogLevel, const QString &line, const QDateTime &) { logged.append(line); });
    }

    // Also runs after tests that installed no override. The fixture's print is taken out last, so
    // it is still the current one while the override is removed.
    void TearDown() override
    {
        KestrixHttpOverrides::uninstall();
        KestrixHttpOverrides::resetHosts();
        printInstalled.reset();
    }

    // Both values are captured by copy, because the source is called after this method has
    // returned. A further call replaces the source, which switches the proxy within one test.
    void runWith(bool running, int port)
    {
        KestrixHttpOverrides::setRunStateSource([running, port] { return ProxyRunState{running, port}; });
    }

    common::CommonPrint print;
    QStringList logged;
    std::optional<common::ScopedInstance<common::CommonPrint>> printInstalled;
};

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

// The client must outlive the task; the address is taken by value, so it stays valid while the
// coroutine is suspended. A failed request comes back as a value in error, not as an exception.
QCoro::Task<Fetched> fetch(QNetworkAccessManager *client, QUrl url)
{
    std::unique_ptr<QNetworkReply> reply(co_await client->get(QNetworkRequest(url)));
    co_return Fetched{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->readAll()};
}

const QStringList isrgRoots{common::http::isrgRootX1Asset, common::http::isrgRootX2Asset};

} // namespace

TEST_F(OverrideTest, proxyDecisionFollowsTheRunStateAndTheDirectHostSets)
{
    KestrixHttpOverrides::setAuthHosts({u"https://panel.example.com/api/v1"_s, u"auth.example.org"_s, u""_s});
    KestrixHttpOverrides::addAuthHost(u""_s);
    KestrixHttpOverrides::addAuthHost(u"https://settled.example.net:8443/base"_s);
    EXPECT_EQ(KestrixHttpOverrides::authHosts(),
              (QStringList{u"panel.example.com"_s, u"auth.example.org"_s, u"settled.example.net"_s}));

    struct Case
    {
        const char *url;
        bool running;
        const char *expected;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:9090/x", true, "DIRECT"},
        {"https://panel.example.com/login", true, "DIRECT"},
        {"https://auth.example.org/", true, "DIRECT"},
        {"https://settled.example.net/", true, "DIRECT"},
        {"https://sub.panel.example.com/", true, "PROXY localhost:7890"},
        {"https://profiles.example/sub?token=abc", true, "PROXY localhost:7890"},
        {"http://localhost:8080/", true, "PROXY localhost:7890"},
        {"https://profiles.example/sub", false, "DIRECT"},
        {"https://sub.panel.example.com/", false, "DIRECT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        runWith(c.running, 7890);
        EXPECT_EQ(KestrixHttpOverrides::handleFindProxy(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.expected));
    }
    // A query can carry a token, so the log has a placeholder where token=abc stood.
    EXPECT_TRUE(logged.contains(u"[APP] find https://profiles.example/sub?<redacted> proxy:true"_s))
        << logged.join(u'\n').toStdString();
    EXPECT_FALSE(logged.join(u'\n').contains(u"abc"_s));
}

TEST_F(OverrideTest, updateHostsGoDirectWhileRegisteredAndPanelHostsStayDirectAfterwards)
{
    runWith(true, 7890);
    KestrixHttpOverrides::setAuthHosts({u"https://panel.example.com"_s});
    // Of the five addresses in the list, the ftp one, the plain text and the one without a host
    // are dropped. The second argument joins the same list.
    KestrixHttpOverrides::registerUpdateDownloadHosts({u"https://mirror.example/pkg.zip"_s,
                                                       u"ftp://ftp.example/pkg.zip"_s, u"not a url"_s,
                                                       u"https://panel.example.com/pkg.zip"_s, u"https:///nohost"_s},
                                                      u"https://dl.example/pkg.zip"_s);
    EXPECT_EQ(KestrixHttpOverrides::updateDownloadHosts(),
              (QStringList{u"dl.example"_s, u"mirror.example"_s, u"panel.example.com"_s}));
    EXPECT_EQ(KestrixHttpOverrides::handleFindProxy(QUrl(u"https://mirror.example/x"_s)), u"DIRECT"_s);
    EXPECT_EQ(KestrixHttpOverrides::handleFindProxy(QUrl(u"https://ftp.example/x"_s)), u"PROXY localhost:7890"_s);

    // panel.example.com is in both lists. Clearing one leaves the other untouched, so that host
    // stays direct while mirror.example goes back to the proxy.
    KestrixHttpOverrides::clearUpdateDownloadHosts();
    EXPECT_TRUE(KestrixHttpOverrides::updateDownloadHosts().isEmpty());
    EXPECT_EQ(KestrixHttpOverrides::authHosts(), QStringList{u"panel.example.com"_s});
    EXPECT_EQ(KestrixHttpOverrides::handleFindProxy(QUrl(u"https://mirror.example/x"_s)), u"PROXY localhost:7890"_s);
    EXPECT_EQ(KestrixHttpOverrides::handleFindProxy(QUrl(u"https://panel.example.com/x"_s)), u"DIRECT"_s);
}

TEST_F(OverrideTest, bypassRulesForHostsAddressesAndWhatCannotBeARule)
{
    struct Case
    {
        QString host;
        QString rule; // empty: no rule
    };
    // Surrounding spaces and IPv6 brackets are removed, and an address gets the prefix that covers
    // it alone, /32 or /128. A zone, port or path makes the host unusable. A comma or line break
    // could add a field or a further rule, so such a host gives nothing.
    const std::vector<Case> cases{
        {u"panel.example.com"_s, u"DOMAIN,panel.example.com,DIRECT"_s},
        {u"  dl.example  "_s, u"DOMAIN,dl.example,DIRECT"_s},
        {u"203.0.113.7"_s, u"IP-CIDR,203.0.113.7/32,DIRECT,no-resolve"_s},
        {u"2001:db8::1"_s, u"IP-CIDR6,2001:db8::1/128,DIRECT,no-resolve"_s},
        {u"[::1]"_s, u"IP-CIDR6,::1/128,DIRECT,no-resolve"_s},
        {KestrixHttpOverrides::extractHost(u"http://[::1]:8080/x"_s), u"IP-CIDR6,::1/128,DIRECT,no-resolve"_s},
        {u"fe80::1%en0"_s, {}},
        {u"[fe80::1%en0]"_s, {}},
        {u"panel.example.com:8443"_s, {}},
        {u"203.0.113.7:80"_s, {}},
        {u"[::1]:80"_s, {}},
        {u"example.com/path"_s, {}},
        {u"["_s, {}},
        {u""_s, {}},
        {u"   "_s, {}},
        // One rule line per host, whatever the host text holds.
        {u"evil.example,MATCH"_s, {}},
        {u"evil.example\nMATCH,REJECT"_s, {}},
    };
    QStringList hosts;
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        EXPECT_EQ(KestrixHttpOverrides::bypassRuleStrings({c.host}),
                  c.rule.isEmpty() ? QStringList() : QStringList{c.rule});
        hosts.append(c.host);
        if (!c.rule.isEmpty()) {
            expected.append(c.rule);
        }
    }
    // One call with the whole list keeps the input order and skips unusable hosts. Duplicates
    // stay: the ::1/128 rule is expected twice.
    EXPECT_EQ(KestrixHttpOverrides::bypassRuleStrings(hosts), expected);
}

TEST_F(OverrideTest, clientsTakeTheDecisionPerRequestAndOtherSocketsAreNeverProxied)
{
    auto overrides = finish(KestrixHttpOverrides::create(isrgRoots));
    KestrixHttpOverrides::install(overrides);
    // Both servers are made after the override is installed: listening and
    // accepting must not be routed through a proxy.
    FakeHttpServer proxy;
    FakeHttpServer direct;
    // A client sends a proxy the full address but a server the path alone, hence the two route
    // forms. profiles.example need not resolve, as the proxy gets the name.
    proxy.route("GET", "http://profiles.example/sub", FakeResponse::text("through the proxy"));
    direct.route("GET", "/sub", FakeResponse::text("direct"));
    std::unique_ptr<QNetworkAccessManager> client(KestrixHttpOverrides::createHttpClient());

    runWith(true, proxy.port());
    const Fetched proxied = finish(fetch(client.get(), QUrl(u"http://profiles.example/sub"_s)));
    EXPECT_EQ(proxied.body, QByteArray("through the proxy"));
    const Fetched loopback = finish(fetch(client.get(), direct.url(u"/sub"_s)));
    EXPECT_EQ(loopback.body, QByteArray("direct"));
    EXPECT_EQ(proxy.requests().size(), 1);

    // Stopping takes effect with the next request.
    runWith(false, proxy.port());
    const QUrl byName(u"http://localhost:"_s + QString::number(direct.port()) + u"/sub"_s);
    const Fetched stopped = finish(fetch(client.get(), byName));
    EXPECT_EQ(stopped.body, QByteArray("direct"));
    EXPECT_EQ(proxy.requests().size(), 1);
}

TEST_F(OverrideTest, addedTestAuthorityLetsALoopbackTlsServerBeReached)
{
    const TestCertificates &certificates = TestCertificates::instance();
    FakeHttpServer server(certificates.serverConfiguration);
    server.route("GET", "/hello", FakeResponse::text("hello over tls"));

    auto plain = finish(KestrixHttpOverrides::create(isrgRoots));
    const QList<QSslCertificate> roots = plain->securityContext().caCertificates();
    EXPECT_GT(roots.size(), 2);
    int isrg = 0;
    for (const QSslCertificate &root : roots) {
        const QString name = root.subjectInfo(QSslCertificate::CommonName).value(0);
        // The comparison binds tighter than the conditional, so either name adds 1. More than 2 is
        // accepted below, as the platform's list may already hold these roots.
        isrg += name == u"ISRG Root X1"_s || name == u"ISRG Root X2"_s ? 1 : 0;
    }
    EXPECT_GE(isrg, 2);

    KestrixHttpOverrides::install(plain);
    {
        std::unique_ptr<QNetworkAccessManager> client(KestrixHttpOverrides::createHttpClient());
        const Fetched refused = finish(fetch(client.get(), server.url(u"/hello"_s)));
        EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
    }

    KestrixHttpOverrides::install(finish(KestrixHttpOverrides::create(isrgRoots + QStringList{certificates.caPath})));
    // Installing must reach further than createHttpClient: a QNetworkAccessManager made directly
    // has to accept the test authority as well.
    for (bool ownClient : {true, false}) {
        SCOPED_TRACE(ownClient ? "client of the override" : "any client of the process");
        std::unique_ptr<QNetworkAccessManager> client(ownClient ? KestrixHttpOverrides::createHttpClient()
                                                                : new QNetworkAccessManager);
        const Fetched reached = finish(fetch(client.get(), server.url(u"/hello"_s)));
        EXPECT_EQ(reached.error, QNetworkReply::NoError);
        EXPECT_EQ(reached.body, QByteArray("hello over tls"));
    }
}

TEST_F(OverrideTest, certificateThatCannotBeLoadedFailsCreation)
{
    QTemporaryDir directory;
    // Asserted, as a failed write would turn the second case into another missing file instead of
    // one without a certificate.
    ASSERT_TRUE(foundation_testing::writeAll(directory.filePath(u"empty.pem"_s), "no certificate here"));
    for (const QString &asset : {u"assets/certs/missing.pem"_s, directory.filePath(u"empty.pem"_s)}) {
        SCOPED_TRACE(asset.toStdString());
        EXPECT_THROW(finish(KestrixHttpOverrides::create({asset})), common::Error);
    }
}

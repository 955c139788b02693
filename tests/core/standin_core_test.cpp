// The stand-in core's small model, spoken to through the link: what later
// tests of the application can rely on it for.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtNetwork/QTcpServer>

#include "core_link_fixture.h"

using namespace Qt::StringLiterals;
using core_testing::CoreLinkTest;
using core_testing::Json;
using testing_support::waitUntil;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray profile(quint16 openPort, quint16 closedPort)
{
    return QStringLiteral(R"(mixed-port: 7890
allow-lan: false
proxies:
  - name: local-a
    type: ss
    server: 127.0.0.1
    port: %1
  - name: local-closed
    type: vmess
    server: 127.0.0.1
    port: %2
  - name: far
    type: trojan
    server: 192.0.2.10
    port: 443
proxy-groups:
  - name: Proxy
    type: select
    proxies: [local-a, local-closed, far, Auto]
  - name: Auto
    type: url-test
    url: "https://t.test/"
    proxies: [far, local-a]
proxy-providers:
  sub-a:
    type: file
    path: ./providers/sub-a.yaml
)")
        .arg(openPort)
        .arg(closedPort)
        .toUtf8();
}

Json parseText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? Json::parse(text->toStdString()) : Json();
}

} // namespace

class StandinCoreTest : public CoreLinkTest
{
protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        ASSERT_TRUE(_open.listen(QHostAddress::LocalHost));
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        _closedPort = closed.serverPort();
        closed.close();
        _configPath = harness.homeDir() + u"/config.yaml"_s;
        writeFile(_configPath, profile(_open.serverPort(), _closedPort));
        connectedService();
        ASSERT_EQ(run(service->init(models::InitParams(harness.homeDir(), 14))).value, true);
    }

    QString _configPath;

private:
    QTcpServer _open;
    quint16 _closedPort = 0;
};

TEST_F(StandinCoreTest, validatesAndParsesProfiles)
{
    EXPECT_EQ(run(service->validateConfig(_configPath)).value, std::optional<QString>(QString()));

    struct Case
    {
        const char *name;
        QByteArray content;
        QString error; // a fragment of the core's text
    };
    const std::vector<Case> cases = {
        {"a member that does not exist", "proxy-groups:\n  - {name: G, type: select, proxies: [nowhere]}\n",
         u"proxy group G: proxy nowhere not found"_s},
        {"an unknown group kind", "proxy-groups:\n  - {name: G, type: fastest, proxies: []}\n",
         u"unsupported type \"fastest\""_s},
        {"a syntax error", "proxies: [\n  - name: a\n", u"line"_s},
        {"not a map", "- just\n- a list\n", u"not a map"_s},
    };
    const QString broken = harness.homeDir() + u"/broken.yaml"_s;
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writeFile(broken, testCase.content);
        const auto reply = run(service->validateConfig(broken)).value;
        ASSERT_TRUE(reply && *reply);
        EXPECT_TRUE((*reply)->contains(testCase.error)) << (*reply)->toStdString();
    }

    const auto parsed = run(service->getConfig(_configPath)).value;
    ASSERT_TRUE(parsed && parsed->isSuccess() && parsed->data());
    const Json &config = parsed->data()->json();
    EXPECT_EQ(config["mixed-port"], Json(7890));
    EXPECT_EQ(config["allow-lan"], Json(false));
    EXPECT_EQ(config["proxy-groups"][1]["url"], Json("https://t.test/"));

    // An error reply carries the core's message.
    writeFile(broken, "proxies: [\n");
    const auto failed = run(service->getConfig(broken)).value;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->type(), ResultType::error);
    EXPECT_FALSE(failed->message().isEmpty());
    EXPECT_NE(failed->message(), u"null"_s);
}

TEST_F(StandinCoreTest, loadsGroupsKeepsSelectionsAndTestsDelaysOnLoopbackOnly)
{
    const QString setup = QString::fromStdString(
        Json{{"selected-map", {{"Proxy", "far"}}}, {"test-url", "https://t.test/"}}.dump());
    ASSERT_EQ(run(service->setupConfig(setup)).value, std::optional<QString>(QString()));

    Json proxies = *run(service->getProxies()).value;
    EXPECT_EQ(proxies["GLOBAL"]["all"],
              (Json{"Proxy", "Auto", "local-a", "local-closed", "far", "DIRECT", "REJECT"}));
    EXPECT_EQ(proxies["Proxy"]["type"], Json("Selector"));
    EXPECT_EQ(proxies["Proxy"]["now"], Json("far"));
    EXPECT_EQ(proxies["Auto"]["type"], Json("URLTest"));
    EXPECT_EQ(proxies["Auto"]["testUrl"], Json("https://t.test/"));
    EXPECT_EQ(proxies["local-a"]["type"], Json("Shadowsocks"));

    const auto change = [&](const char *group, const char *proxy) {
        const models::ChangeProxyParams params(QString::fromLatin1(group), QString::fromLatin1(proxy));
        return run(service->changeProxy(params)).value.value_or(u"?"_s);
    };
    EXPECT_EQ(change("Proxy", "local-a"), QString());
    EXPECT_TRUE(change("Auto", "far").contains(u"not a selector"_s));
    EXPECT_TRUE(change("Proxy", "nowhere").contains(u"not found"_s));
    proxies = *run(service->getProxies()).value;
    EXPECT_EQ(proxies["Proxy"]["now"], Json("local-a"));

    const auto delayOf = [&](const char *name) {
        return parseText(run(service->asyncTestDelay(u"https://t.test/"_s, QString::fromLatin1(name))).value)["value"];
    };
    EXPECT_GT(delayOf("local-a").get<int>(), 0);
    EXPECT_GT(delayOf("Proxy").get<int>(), 0); // follows the group to its selection
    EXPECT_EQ(delayOf("local-closed"), Json(-1));
    EXPECT_EQ(delayOf("far"), Json(-1));
    EXPECT_TRUE(harness.hasNote("outsideTargetRefused"));
    EXPECT_EQ(delayOf("nowhere"), Json(-1));

    harness.writeScript(Json{{"delays", {{"far", 321}}}});
    EXPECT_EQ(delayOf("far"), Json(321));
}

TEST_F(StandinCoreTest, countsTrafficAndKeepsProviders)
{
    harness.writeScript(Json{{"traffic", {{"up", 100}, {"down", 200}}}});
    EXPECT_EQ(parseText(run(service->getTraffic(true)).value), (Json{{"up", 100}, {"down", 200}}));
    (void)run(service->getTraffic(true));
    EXPECT_EQ(parseText(run(service->getTotalTraffic(true)).value), (Json{{"up", 200}, {"down", 400}}));
    service->resetTraffic();
    ASSERT_TRUE(harness.waitForRequest("resetTraffic"));
    EXPECT_EQ(parseText(run(service->getTotalTraffic(true)).value), (Json{{"up", 0}, {"down", 0}}));

    const QString setup = QString::fromStdString(Json{{"selected-map", Json::object()}, {"test-url", ""}}.dump());
    ASSERT_EQ(run(service->setupConfig(setup)).value, std::optional<QString>(QString()));
    Json providers = parseText(run(service->getExternalProviders()).value);
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0]["name"], Json("sub-a"));
    EXPECT_EQ(providers[0]["type"], Json("Proxy"));
    EXPECT_EQ(providers[0]["vehicle-type"], Json("File"));
    EXPECT_EQ(providers[0]["count"], Json(0));

    const QString content = u"proxies:\n  - {name: x, type: ss}\n  - {name: y, type: ss}\n"_s;
    EXPECT_EQ(run(service->sideLoadExternalProvider(u"sub-a"_s, content)).value, std::optional<QString>(QString()));
    EXPECT_EQ(parseText(run(service->getExternalProvider(u"sub-a"_s)).value)["count"], Json(2));
    EXPECT_TRUE(QFile::exists(harness.homeDir() + u"/providers/sub-a.yaml"_s));
    EXPECT_EQ(run(service->getExternalProvider(u"unknown"_s)).value, QString());
    EXPECT_TRUE(run(service->updateExternalProvider(u"unknown"_s)).value->value_or(u"?"_s).contains(u"not found"_s));

    bool isNumber = false;
    EXPECT_GT(run(service->getMemory()).value->toLongLong(&isNumber), 0);
    EXPECT_TRUE(isNumber);
}

TEST_F(StandinCoreTest, logsEachRequestOnceTheLogIsStarted)
{
    harness.writeScript(Json::object());
    service->startLog();
    ASSERT_TRUE(harness.waitForRequest("startLog"));
    // The core's own log lines follow its log level, info by default.
    (void)run(service->invoke(ActionMethod::updateConfig, "{\"log-level\":\"debug\"}"));
    (void)run(service->isInit());
    ASSERT_TRUE(waitUntil([&] { return listener.count(CoreEventType::log) >= 1; }));
    EXPECT_EQ(listener.events.back().data["Payload"], Json("[standin] getIsInit"));
    EXPECT_EQ(listener.events.back().data["LogLevel"], Json("debug"));
}

// The proxies page against the stand-in core as a process: delay tests of
// lists and nested groups over real loopback listeners, dropped replies on
// virtual time, proxy choices, and the providers view's operations.
#include <QtCore/QSaveFile>
#include <QtNetwork/QTcpServer>

#include "common/future_ext.h"
#include "controller_fixture.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "views/proxies/delay_tester.h"
#include "views/proxies/proxy_card_roles.h"

using namespace controller_testing;
using testing_support::waitUntil;

namespace {

const QString autoUrl = u"http://127.0.0.1:9/auto"_s;

class ProxiesCoreTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_TRUE(open.listen(QHostAddress::LocalHost));
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }

    // `count` proxies alternately on the open and the closed port, a
    // URLTest group with its own URL over the first two, and a selector
    // over the URLTest group and every proxy.
    [[nodiscard]] QByteArray profile(int count) const
    {
        QByteArray yaml = "proxies:\n";
        QByteArray members;
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "p" + QByteArray::number(i);
            const quint16 port = i % 2 == 0 ? open.serverPort() : closedPort;
            yaml += "  - {name: \"" + name + "\", type: socks5, server: 127.0.0.1, port: " + QByteArray::number(port)
                    + "}\n";
            members += "      - \"" + name + "\"\n";
        }
        yaml += "proxy-groups:\n"
                "  - name: \"Auto\"\n    type: url-test\n    url: \""
                + autoUrl.toUtf8()
                + "\"\n    proxies:\n"
                  "      - \"p0\"\n      - \"p1\"\n"
                  "  - name: \"Proxy\"\n    type: select\n    proxies:\n      - \"Auto\"\n"
                + members + "rules:\n  - \"MATCH,Proxy\"\n";
        return yaml;
    }

    [[nodiscard]] std::optional<qint64> delayOf(const QString &url, const QString &name) const
    {
        const models::DelayMap map = providers::read(providers::delayDataSourceProvider);
        const auto *inner = map.find(url);
        const std::optional<qint64> *value = inner ? inner->find(name) : nullptr;
        return value ? *value : std::nullopt;
    }

    [[nodiscard]] models::ImmutableList<models::Proxy> groupProxies(const QString &name) const
    {
        for (const models::Group &group : providers::read(providers::groupsProvider)) {
            if (group.name() == name) {
                return group.all();
            }
        }
        return {};
    }

    QTcpServer open;
    quint16 closedPort = 0;
};

TEST_F(ProxiesCoreTest, aListTestsEachDistinctNameOnceAllAtOnceAndRaisesTheSortCounterAfterTheLast)
{
    useProfile(profile(200));
    makeControllerWithContainer();
    startProxy();
    // Every answer waits, so all requests are in flight together.
    harness.writeScript(Json{{"methods", {{"asyncTestDelay", {{"delayMs", 400}}}}}});

    // 250 entries: the group, 200 proxies and 49 repeats.
    std::vector<models::Proxy> list = groupProxies(u"Proxy"_s).toVector();
    ASSERT_EQ(list.size(), 201u);
    for (int i = 0; i < 49; ++i) {
        list.push_back(list[static_cast<std::size_t>(i * 3)]);
    }
    std::vector<bool> allAnsweredAtRaise;
    const auto raised = providers::listen(providers::sortNumProvider, [&](const std::optional<qint64> &, qint64) {
        const models::DelayMap map = providers::read(providers::delayDataSourceProvider);
        bool answered = true;
        for (const auto &[url, delays] : map) {
            for (const auto &[name, delay] : delays) {
                answered = answered && delay.value_or(0) != 0;
            }
        }
        allAnsweredAtRaise.push_back(answered);
    });
    auto watched = testing_support::watch(
        app::proxies::delayTest(models::ImmutableList<models::Proxy>(std::move(list)), std::nullopt));
    ASSERT_TRUE(drive([&] { return harness.requests("asyncTestDelay").size() >= 201; }));
    // All sent before the first answer came back.
    EXPECT_EQ(delayOf(testUrl, u"p1"_s), std::optional<qint64>(0));
    EXPECT_TRUE(allAnsweredAtRaise.empty());
    ASSERT_TRUE(drive([&] { return watched.done(); }));
    settleWithTheCore();
    EXPECT_EQ(harness.requests("asyncTestDelay").size(), 201u);
    EXPECT_EQ(allAnsweredAtRaise, std::vector<bool>{true});

    // The group resolves to p0 under its own URL; p0 listens, p1 does not.
    EXPECT_GT(delayOf(autoUrl, u"p0"_s).value_or(0), 0);
    EXPECT_GT(delayOf(testUrl, u"p0"_s).value_or(0), 0);
    EXPECT_EQ(delayOf(testUrl, u"p1"_s), std::optional<qint64>(-1));
    const std::vector<Json> requests = sent("asyncTestDelay");
    const auto autoRequests = std::count_if(requests.begin(), requests.end(),
                                            [](const Json &data) { return data["test-url"] == autoUrl.toStdString(); });
    EXPECT_EQ(autoRequests, 1);

    // An empty list tests nothing and still raises the counter.
    allAnsweredAtRaise.clear();
    const auto empty = driveTask(app::proxies::delayTest({}, std::nullopt));
    ASSERT_TRUE(empty.done);
    EXPECT_EQ(allAnsweredAtRaise.size(), 1u);
    EXPECT_EQ(harness.requests("asyncTestDelay").size(), 201u);
}

TEST_F(ProxiesCoreTest, aDroppedReplyGivesATimeoutAfterSixSeconds)
{
    useProfile(profile(2));
    makeControllerWithContainer();
    startProxy();
    harness.writeScript(Json{{"methods", {{"asyncTestDelay", {{"drop", true}}}}}});
    auto watched =
        testing_support::watch(app::proxies::proxyDelayTest(models::Proxy(u"p0"_s, u"Socks5"_s), std::nullopt));
    ASSERT_TRUE(harness.waitForRequest("asyncTestDelay"));
    EXPECT_EQ(delayOf(testUrl, u"p0"_s), std::optional<qint64>(0));
    time->advance(5900ms);
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_FALSE(watched.done());
    time->advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return watched.done(); }));
    EXPECT_EQ(delayOf(testUrl, u"p0"_s), std::optional<qint64>(-1));
}

TEST_F(ProxiesCoreTest, choicesReachTheCoreAndThePinnedProxyChosenAgainSendsTheEmptyName)
{
    useProfile(profile(2));
    makeControllerWithContainer();
    startProxy();
    // Two groups within the debounce: both choices reach the core.
    app::proxies::changeProxy(u"Proxy"_s, GroupType::Selector, u"p1"_s);
    time->advance(200ms);
    app::proxies::changeProxy(u"Auto"_s, GroupType::URLTest, u"p1"_s);
    EXPECT_EQ(providers::read(providers::getProxyNameProvider(u"Auto"_s)), std::optional<QString>(u"p1"_s));
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("changeProxy", 2));
    settleWithTheCore();
    auto changes = sent("changeProxy");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (Json{{"group-name", "Proxy"}, {"proxy-name", "p1"}}));
    EXPECT_EQ(changes[1], (Json{{"group-name", "Auto"}, {"proxy-name", "p1"}}));

    // The pinned proxy again: the pin goes.
    app::proxies::changeProxy(u"Auto"_s, GroupType::URLTest, u"p1"_s);
    EXPECT_EQ(providers::read(providers::getProxyNameProvider(u"Auto"_s)), std::optional<QString>(QString()));
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("changeProxy", 3));
    EXPECT_EQ(sent("changeProxy").back(), (Json{{"group-name", "Auto"}, {"proxy-name", ""}}));

    // A load-balancing group cannot be chosen.
    app::proxies::changeProxy(u"Balance"_s, GroupType::LoadBalance, u"p1"_s);
    ASSERT_FALSE(notified.empty());
    EXPECT_EQ(notified.back(), u"The current proxy group cannot be selected."_s);
}

} // namespace

#include "manager/proxy_manager.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include "app_state_test_support.h"
#include "common/future_ext.h"
#include "common/process_instance.h"
#include "mac_machine.h"
#include "plugins/system_proxy.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "task_runner.h"

using namespace providers;
using namespace Qt::StringLiterals;

namespace {

// Records what the manager asked of the system proxy. A gated proxy holds
// every pass until the test lets it finish.
class FakeProxy final : public plugins::ProxyPlatform
{
public:
    QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override
    {
        auto pass = _pass(u"start %1 %2"_s.arg(port).arg(bypassDomains.join(u',')));
        co_return co_await std::move(pass);
    }
    QCoro::Task<std::optional<bool>> stopProxy(int port) override
    {
        auto pass = _pass(u"stop %1"_s.arg(port));
        co_return co_await std::move(pass);
    }

    // Lets the pass in flight finish with `result`.
    void finish(bool result = true)
    {
        // A copy: finishing may start the next pass, which arms a new gate.
        common::Completer<bool> gate = _gate;
        gate.complete(result);
    }

    bool gated = false;
    bool result = true;
    QStringList calls;
    int inFlight = 0;
    int mostInFlight = 0;

private:
    QCoro::Task<std::optional<bool>> _pass(QString call)
    {
        calls.append(call);
        mostInFlight = std::max(mostInFlight, ++inFlight);
        bool passResult = result;
        if (gated) {
            _gate = common::Completer<bool>();
            passResult = co_await _gate.future();
        }
        --inFlight;
        co_return passResult;
    }

    common::Completer<bool> _gate;
};

class ProxyManagerTest : public app_state_test::AppStateTest
{
protected:
    ProxyManagerTest()
    {
        state.setNotifierSink([this](const QString &text) { messages.append(text); });
        setNetwork(
            {.systemProxy = true, .bypassDomain = models::ImmutableList<QString>({u"localhost"_s, u"*.local"_s})});
        setPatch({.mixedPort = 7890});
    }

    static void setPatch(const models::ClashConfig::Changes &changes)
    {
        notifier(patchClashConfigProvider)->update([&](const models::ClashConfig &patch) {
            return patch.copyWith(changes);
        });
    }
    static void setNetwork(const models::NetworkProps::Changes &changes)
    {
        notifier(networkSettingProvider)->updateState([&](const models::NetworkProps &props) {
            return props.copyWith(changes);
        });
    }
    static void setRunning(bool running)
    {
        notifier(runTimeProvider)->setValue(running ? std::optional<qint64>(1000) : std::nullopt);
    }

    FakeProxy proxy;
    QStringList messages;
    common::ScopedInstance<plugins::ProxyPlatform> proxyInstalled{proxy};
};

} // namespace

TEST_F(ProxyManagerTest, followsTheProxyStateOnlyOnRealChanges)
{
    manager::ProxyManager manager;
    // The first state gives back whatever a run that did not end cleanly left.
    EXPECT_EQ(proxy.calls, QStringList{u"stop 7890"_s});

    auto runTime = notifier(runTimeProvider);
    runTime->setValue(0);
    runTime->setValue(1000);
    setPatch({.mode = Mode::global});
    EXPECT_EQ(proxy.calls.size(), 2);
    EXPECT_EQ(proxy.calls.value(1), u"start 7890 localhost,*.local"_s);

    // A new port while running rewrites the settings; turning the setting off
    // gives them back, and so does the stop (another state, though equal in effect).
    setPatch({.mixedPort = 7891});
    setNetwork({.systemProxy = false});
    runTime->setValue(std::nullopt);
    EXPECT_EQ(proxy.calls.join(u'|'),
              u"stop 7890|start 7890 localhost,*.local|start 7891 localhost,*.local|stop 7891|stop 7891"_s);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ProxyManagerTest, aBurstWhileAPassRunsEndsInTheLastStateWithOneMorePass)
{
    proxy.gated = true;
    manager::ProxyManager manager;
    ASSERT_EQ(proxy.calls, QStringList{u"stop 7890"_s});
    for (int request = 0; request < 50; ++request) {
        setRunning(request % 2 == 0);
    }
    // Nothing more starts while the first pass runs.
    EXPECT_EQ(proxy.calls.size(), 1);
    proxy.finish();
    // The forty-nine states that came and went are never run: only the last.
    EXPECT_EQ(proxy.calls, QStringList({u"stop 7890"_s, u"stop 7890"_s}));
    setRunning(true);
    setRunning(false);
    setRunning(true);
    proxy.finish();
    EXPECT_EQ(proxy.calls.last(), u"start 7890 localhost,*.local"_s);
    proxy.finish();
    EXPECT_FALSE(manager.isBusy());
    EXPECT_EQ(proxy.calls.size(), 3);
    EXPECT_EQ(proxy.mostInFlight, 1);
}

TEST_F(ProxyManagerTest, aFailedPassIsShownAndTheNextChangeTriesAgain)
{
    proxy.result = false;
    manager::ProxyManager manager;
    EXPECT_EQ(messages, QStringList{u"Failed to restore the system proxy settings"_s});
    setRunning(true);
    EXPECT_EQ(messages.last(), u"Failed to set the system proxy"_s);
    proxy.result = true;
    setPatch({.mixedPort = 7891});
    EXPECT_EQ(proxy.calls.last(), u"start 7891 localhost,*.local"_s);
    EXPECT_EQ(messages.size(), 2);
}

// The real module behind the manager, with networksetup stand-ins.
class ProxyManagerScenario : public ProxyManagerTest
{
protected:
    ProxyManagerScenario()
    {
        machine.setServices({wifi, lan}, {u"Thunderbolt Bridge"_s});
        machine.setProxies(wifi, {.web = corporate, .bypassDomains = {u"*.corp.example"_s}});
    }

    // Counts the passes in flight of the real module.
    class CountedProxy final : public plugins::ProxyPlatform
    {
    public:
        QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override
        {
            _begin(u"start"_s);
            auto pass = real.startProxy(port, std::move(bypassDomains));
            const std::optional<bool> done = co_await std::move(pass);
            --inFlight;
            co_return done;
        }
        QCoro::Task<std::optional<bool>> stopProxy(int port) override
        {
            _begin(u"stop"_s);
            auto pass = real.stopProxy(port);
            const std::optional<bool> done = co_await std::move(pass);
            --inFlight;
            co_return done;
        }

        plugins::Proxy real;
        QStringList passes;
        int inFlight = 0;
        int mostInFlight = 0;

    private:
        void _begin(const QString &kind)
        {
            passes.append(kind);
            mostInFlight = std::max(mostInFlight, ++inFlight);
        }
    };

    // Waits until the manager has run every pass it was asked for.
    static void settle(const manager::ProxyManager &manager)
    {
        ASSERT_TRUE(testing_support::waitUntil([&] { return !manager.isBusy(); }));
    }

    const QString wifi = u"Wi-Fi"_s;
    const QString lan = u"USB 10/100/1000 LAN"_s;
    const common::ProxySetting corporate{.enabled = true, .server = u"proxy.corp.example"_s, .port = 3128};
    testing_support::MacMachine machine;
    CountedProxy counted;
    common::ScopedInstance<plugins::ProxyPlatform> countedInstalled{counted};
};

TEST_F(ProxyManagerScenario, startSetsEveryServiceAndStopGivesBackTheUsersOwnProxy)
{
    manager::ProxyManager manager;
    settle(manager);
    // Nothing pointed at us: the first state changed nothing.
    EXPECT_TRUE(machine.changes().isEmpty());

    setRunning(true);
    settle(manager);
    EXPECT_EQ(machine.changes().size(), 14);
    EXPECT_TRUE(
        machine.changes().contains(QStringList{u"-setproxybypassdomains"_s, wifi, u"localhost"_s, u"*.local"_s}));

    setRunning(false);
    settle(manager);
    const QList<QStringList> restore = machine.changes().mid(14);
    EXPECT_TRUE(restore.contains(QStringList{u"-setwebproxy"_s, wifi, u"proxy.corp.example"_s, u"3128"_s}));
    EXPECT_TRUE(restore.contains(QStringList{u"-setwebproxystate"_s, wifi, u"on"_s}));
    EXPECT_TRUE(restore.contains(QStringList{u"-setproxybypassdomains"_s, wifi, u"*.corp.example"_s}));
    EXPECT_TRUE(restore.contains(QStringList{u"-setwebproxystate"_s, lan, u"off"_s}));
    EXPECT_FALSE(QFile::exists(machine.journalPath()));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ProxyManagerScenario, fiftyAlternatingRequestsEndInTheStateOfTheLastWithoutInterleavedPasses)
{
    for (const bool endRunning : {true, false}) {
        SCOPED_TRACE(endRunning ? "ending in a start" : "ending in a stop");
        counted.passes.clear();
        {
            manager::ProxyManager manager;
            // Requests 1 to 50, alternating, the last one `endRunning`.
            for (int request = 1; request <= 50; ++request) {
                setRunning((request % 2 == 0) == endRunning);
            }
            settle(manager);
        }
        EXPECT_EQ(counted.mostInFlight, 1);
        // The first state's pass, then one for the last request.
        ASSERT_EQ(counted.passes.size(), 2);
        EXPECT_EQ(counted.passes.last(), endRunning ? u"start"_s : u"stop"_s);
        EXPECT_EQ(QFile::exists(machine.journalPath()), endRunning);
        // Every pass ran its commands after the previous one had finished:
        // the set runs of the start come as one block at the end.
        const QList<QStringList> changes = machine.changes();
        if (endRunning) {
            ASSERT_GE(changes.size(), 14);
            for (const QStringList &run : changes.mid(changes.size() - 14)) {
                EXPECT_TRUE(run.contains(u"on"_s) || run.contains(u"127.0.0.1"_s) || run.contains(u"localhost"_s))
                    << run.join(u' ').toStdString();
            }
        }
        setRunning(false);
        manager::ProxyManager cleanup;
        settle(cleanup);
    }
}

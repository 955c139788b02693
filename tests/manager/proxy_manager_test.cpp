#include <gtest/gtest.h>

#include "app_state_test_support.h"
#include "manager/proxy_manager.h"
#include "plugins/system_proxy.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace providers;

namespace {

// Records what the manager asked of the system proxy.
class FakeProxy final : public plugins::ProxyPlatform
{
public:
    QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override
    {
        calls.append(QStringLiteral("start %1 %2").arg(port).arg(bypassDomains.join(u',')));
        co_return true;
    }
    QCoro::Task<std::optional<bool>> stopProxy() override
    {
        calls.append(QStringLiteral("stop"));
        co_return true;
    }

    QStringList calls;
};

class ProxyManagerTest : public app_state_test::AppStateTest
{
protected:
    ProxyManagerTest() { plugins::Proxy::setInstance(&proxy); }
    ~ProxyManagerTest() override { plugins::Proxy::setInstance(nullptr); }

    static void setPatch(const models::ClashConfig::Changes &changes)
    {
        notifier(patchClashConfigProvider)->update([&](const models::ClashConfig &patch) { return patch.copyWith(changes); });
    }
    static void setNetwork(const models::NetworkProps::Changes &changes)
    {
        notifier(networkSettingProvider)->updateState(
            [&](const models::NetworkProps &props) { return props.copyWith(changes); });
    }

    FakeProxy proxy;
};

} // namespace

TEST_F(ProxyManagerTest, followsTheProxyStateOnlyOnRealChanges)
{
    setNetwork({.systemProxy = true, .bypassDomain = models::ImmutableList<QString>({QStringLiteral("localhost"),
                                                                                     QStringLiteral("*.local")})});
    setPatch({.mixedPort = 7890});
    manager::ProxyManager manager;
    // The first state clears whatever an earlier run left.
    EXPECT_EQ(proxy.calls, QStringList{QStringLiteral("stop")});

    auto runTime = notifier(runTimeProvider);
    runTime->setValue(0);
    runTime->setValue(1000);
    setPatch({.mode = Mode::global});
    EXPECT_EQ(proxy.calls.size(), 2);
    EXPECT_EQ(proxy.calls.value(1), QStringLiteral("start 7890 localhost,*.local"));

    // A new port while running rewrites the settings; turning the setting off
    // clears them, and so does the stop (another state, though equal in effect).
    setPatch({.mixedPort = 7891});
    setNetwork({.systemProxy = false});
    runTime->setValue(std::nullopt);
    EXPECT_EQ(proxy.calls.join(u'|'), QStringLiteral("stop|start 7890 localhost,*.local|start 7891 localhost,*.local|stop|stop"));
}

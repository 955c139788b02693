#include "plugins/system_proxy.h"

#include <gtest/gtest.h>

#include "command_standins.h"
#include "log_capture.h"
#include "task_runner.h"

using plugins::Proxy;
using testing_support::CommandStandins;
using testing_support::runTask;

namespace {

const QByteArray listing = "An asterisk (*) denotes that a network service is disabled.\n"
                           "Home Wi-Fi Network\n"
                           "*Thunderbolt Bridge\n"
                           "USB 10/100/1000 LAN\n";

const QString wifi = QStringLiteral("Home Wi-Fi Network");
const QString lan = QStringLiteral("USB 10/100/1000 LAN");

// The argument lists networksetup received after the listing, per service.
QList<QStringList> runsFor(const CommandStandins &standins, const QString &service)
{
    QList<QStringList> runs;
    for (const auto &call : standins.callsOf(QStringLiteral("networksetup"))) {
        if (call.arguments.value(1) == service) {
            runs.append(call.arguments);
        }
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

} // namespace

TEST(SystemProxy, startPointsEveryEnabledServiceAtTheLocalPortWithTheBypassList)
{
    CommandStandins standins({QStringLiteral("networksetup")});
    standins.script(QStringLiteral("networksetup"), listing, 0, 1);
    Proxy proxy;
    auto outcome = runTask(proxy.startProxy(7890, {QStringLiteral("localhost"), QStringLiteral("*.local")}));
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value, std::optional<std::optional<bool>>(true));

    EXPECT_EQ(standins.callsOf(QStringLiteral("networksetup")).first().arguments,
              QStringList{QStringLiteral("-listallnetworkservices")});
    for (const QString &service : {wifi, lan}) {
        QList<QStringList> expected{
            QStringList{QStringLiteral("-setwebproxystate"), service, QStringLiteral("on")},
            QStringList{QStringLiteral("-setwebproxy"), service, QStringLiteral("127.0.0.1"), QStringLiteral("7890")},
            QStringList{QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("on")},
            QStringList{QStringLiteral("-setsecurewebproxy"), service, QStringLiteral("127.0.0.1"),
                        QStringLiteral("7890")},
            QStringList{QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("on")},
            QStringList{QStringLiteral("-setsocksfirewallproxy"), service, QStringLiteral("127.0.0.1"),
                        QStringLiteral("7890")},
            QStringList{QStringLiteral("-setproxybypassdomains"), service, QStringLiteral("localhost,*.local")},
        };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(runsFor(standins, service), expected) << service.toStdString();
    }
    EXPECT_TRUE(runsFor(standins, QStringLiteral("*Thunderbolt Bridge")).isEmpty());
    EXPECT_TRUE(runsFor(standins, QStringLiteral("Thunderbolt Bridge")).isEmpty());
}

TEST(SystemProxy, stopTurnsEverythingOffAndEmptiesTheBypassList)
{
    CommandStandins standins({QStringLiteral("networksetup")});
    standins.script(QStringLiteral("networksetup"), listing, 0, 1);
    Proxy proxy;
    auto outcome = runTask(proxy.stopProxy());
    EXPECT_EQ(outcome.value, std::optional<std::optional<bool>>(true));
    QList<QStringList> expected{
        QStringList{QStringLiteral("-setautoproxystate"), wifi, QStringLiteral("off")},
        QStringList{QStringLiteral("-setwebproxystate"), wifi, QStringLiteral("off")},
        QStringList{QStringLiteral("-setsecurewebproxystate"), wifi, QStringLiteral("off")},
        QStringList{QStringLiteral("-setsocksfirewallproxystate"), wifi, QStringLiteral("off")},
        QStringList{QStringLiteral("-setproxybypassdomains"), wifi, QString()},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(runsFor(standins, wifi), expected);
    EXPECT_EQ(runsFor(standins, lan).size(), 5);
}

TEST(SystemProxy, noEnabledServiceRunsNothingAndAMissingToolGivesFalse)
{
    {
        CommandStandins standins({QStringLiteral("networksetup")});
        standins.script(QStringLiteral("networksetup"),
                        "An asterisk (*) denotes that a network service is disabled.\n*Wi-Fi\n");
        Proxy proxy;
        EXPECT_EQ(runTask(proxy.startProxy(7890, {})).value, std::optional<std::optional<bool>>(true));
        EXPECT_EQ(standins.callsOf(QStringLiteral("networksetup")).size(), 1);
    }
    {
        // An empty PATH: the tool cannot be started at all.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent-qel-path");
        testing_support::LogCapture log;
        Proxy proxy;
        // The failure is logged under the operation's name, which the run
        // still holds after its first wait.
        EXPECT_EQ(runTask(proxy.stopProxy()).value, std::optional<std::optional<bool>>(false));
        EXPECT_TRUE(log.contains(QStringLiteral("clear system proxy failed: "), LogLevel::warning))
            << log.dump().toStdString();
        qputenv("PATH", path);
    }
    EXPECT_EQ(Proxy::enabledServices(QStringLiteral("*Disabled\nWi-Fi\n")), QStringList{QStringLiteral("Wi-Fi")});
}

/*
 * Checks the path from a browser request to the host's launcher in two stages. The probe is run
 * against a real local socket server, which gives the readiness for each SOCKS greeting reply, for
 * silence and for a refused port. The service is then run with a scripted probe and a scripted
 * host channel, to show that launch asks the host only after the proxy has answered as ready. The
 * last tests cover how discover and quit read the host's reply and what happens when no host
 * handler is registered.
 */
#include "plugins/proxy_browser_service.h"

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QVariantMap>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include "common/host_channels.h"
#include "common/method_channel.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using common::MethodCall;
using common::MethodResult;
using plugins::ChannelProxyBrowserService;
using plugins::ProxyBrowser;
using testing_support::runTask;
using testing_support::ScopedVirtualTime;
using testing_support::waitUntil;
using testing_support::watch;
using namespace Qt::StringLiterals;

namespace {

namespace names = common::host_channels;

// A local SOCKS server that reads the three greeting bytes and answers with
// a scripted reply, or closes the connection, or stays silent.
class FakeSocksServer
{
public:
    // closeEarly sends the first byte of the reply and then ends the connection, so the client has
    // begun reading an answer that never completes.
    enum class Behaviour {
        reply,
        closeEarly,
        silent,
    };

    // The handlers capture this, so the server has to stay at one address while it is in use. An
    // empty reply is fine for the silent behaviour, which does not read it.
    explicit FakeSocksServer(QByteArray reply, Behaviour behaviour = Behaviour::reply)
        : _reply(std::move(reply)), _behaviour(behaviour)
    {
        // No port is given, so the system picks a free one and tests cannot collide on a fixed
        // number; port() tells which.
        EXPECT_TRUE(_server.listen(QHostAddress::LocalHost));
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // TCP may deliver the greeting in pieces. The bytes are gathered until three
                    // are there, since answering sooner would let a client pass that had not sent
                    // its whole greeting.
                    _greeting += socket->readAll();
                    if (_greeting.size() < 3) {
                        return;
                    }
                    switch (_behaviour) {
                    case Behaviour::reply:
                        socket->write(_reply);
                        socket->flush();
                        break;
                    case Behaviour::closeEarly:
                        socket->write(_reply.left(1));
                        // Closes once the pending byte has been written, so the client does
                        // receive it before the end of the stream.
                        socket->disconnectFromHost();
                        break;
                    case Behaviour::silent:
                        break;
                    }
                });
            }
        });
    }

    [[nodiscard]] int port() const { return _server.serverPort(); }
    [[nodiscard]] const QByteArray &greeting() const { return _greeting; }

private:
    QTcpServer _server;
    QByteArray _reply;
    Behaviour _behaviour;
    QByteArray _greeting;
};

// A port nothing listens on: one that was just given back.
int closedPort()
{
    // Asking the system for a port and closing it again gives a number that was valid and free a
    // moment ago, which a fixed number could not promise.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    server.close();
    return port;
}

// The host's browser launcher as a script on a channel of its own.
class ScriptedLauncher
{
public:
    explicit ScriptedLauncher(common::BinaryMessenger &messenger)
    {
        // The handler stays registered with the messenger after this temporary channel is gone. It
        // holds the launcher's address, so the launcher must live as long as calls can arrive.
        common::MethodChannel(names::proxyBrowser, &messenger)
            .setMethodCallHandler([this](const MethodCall &call, const common::ReplyCallback &reply) {
                // Recorded before the reply, so a call counts even when its answer is an error.
                calls.push_back(call);
                // A method without a script is answered as not implemented, the same as a host
                // that lacks it.
                reply(replies.value(call.method, MethodResult::notImplemented()));
            });
    }

    QHash<QString, MethodResult> replies;
    std::vector<MethodCall> calls;
};

// A probe that answers a fixed readiness and counts its calls.
struct ProbeScript
{
    ProxyBrowserReadiness readiness = ProxyBrowserReadiness::ready;
    int calls = 0;

    plugins::ProxyBrowserProbe probe()
    {
        // The readiness is read when the probe runs, not when it is made. The port and the timeout
        // are ignored, so the count alone shows whether the service got as far as probing.
        return [this](int, common::Duration) -> QCoro::Task<ProxyBrowserReadiness> {
            ++calls;
            co_return readiness;
        };
    }
};

} // namespace

// Ready needs version 5 and method 0. Methods 2 and ff both mean that the proxy wants credentials
// which the greeting did not offer. Another method, version 4 or a single byte followed by a close
// gives unavailable.
TEST(ProxyBrowserProbeTest, greetingRepliesGiveTheReadiness)
{
    struct Row
    {
        const char *name;
        QByteArray reply;
        FakeSocksServer::Behaviour behaviour;
        ProxyBrowserReadiness expected;
    };
    const std::vector<Row> rows{
        {"noAuthentication", QByteArray::fromHex("0500"), FakeSocksServer::Behaviour::reply,
         ProxyBrowserReadiness::ready},
        {"usernamePassword", QByteArray::fromHex("0502"), FakeSocksServer::Behaviour::reply,
         ProxyBrowserReadiness::authenticationRequired},
        {"noAcceptableMethod", QByteArray::fromHex("05ff"), FakeSocksServer::Behaviour::reply,
         ProxyBrowserReadiness::authenticationRequired},
        {"otherMethod", QByteArray::fromHex("0501"), FakeSocksServer::Behaviour::reply,
         ProxyBrowserReadiness::unavailable},
        {"socksFour", QByteArray::fromHex("0400"), FakeSocksServer::Behaviour::reply,
         ProxyBrowserReadiness::unavailable},
        {"closedAfterOneByte", QByteArray::fromHex("0500"), FakeSocksServer::Behaviour::closeEarly,
         ProxyBrowserReadiness::unavailable},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row, so the greeting compared below holds the bytes of one probe.
        FakeSocksServer server(row.reply, row.behaviour);
        const auto outcome = runTask(plugins::probeProxyBrowserSocks(server.port()));
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.value, row.expected);
        // The greeting is SOCKS version 5, one method offered, and that method is 0, no
        // authentication.
        EXPECT_EQ(server.greeting(), QByteArray::fromHex("050100"));
    }
}

// The timeout is 2000 ms: still pending after 1999, finished one millisecond later. Without it a
// proxy that accepts connections but never answers would hold the launch forever.
TEST(ProxyBrowserProbeTest, silentProxyIsUnavailableAfterTheTimeout)
{
    ScopedVirtualTime time;
    FakeSocksServer server({}, FakeSocksServer::Behaviour::silent);
    auto probe = watch(plugins::probeProxyBrowserSocks(server.port()));
    // The sockets run in real time and the timeout on the virtual clock. Waiting for the three
    // bytes makes sure the probe is already waiting for its reply before the clock moves.
    ASSERT_TRUE(waitUntil([&] { return server.greeting().size() == 3; }));

    time->advance(std::chrono::milliseconds(1999));
    EXPECT_FALSE(probe.done());
    time->advance(std::chrono::milliseconds(1));
    // The clock has fired the timeout, but the task may still need turns of the event loop to
    // finish.
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    EXPECT_EQ(probe.outcome().value, ProxyBrowserReadiness::unavailable);
}

TEST(ProxyBrowserProbeTest, refusedConnectionAndPortsOutsideTheRangeAreUnavailable)
{
    // The values just outside the range matter because a port is 16 bits wide: cut down to that,
    // 65536 would become 0 and 70000 would become 4464, an ordinary port that was not asked for.
    for (const int port : {closedPort(), 0, -1, 65536, 70000}) {
        SCOPED_TRACE(port);
        const auto outcome = runTask(plugins::probeProxyBrowserSocks(port));
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.value, ProxyBrowserReadiness::unavailable);
    }
}

// The messenger and the probe script are members, so they outlive the services and launchers that
// the tests create as locals.
class ProxyBrowserServiceTest : public ::testing::Test
{
protected:
    common::BinaryMessenger messenger;
    ProbeScript probe;
};

// The proxy's readiness is settled first and decides alone when it is not ready. Once it is, only
// the texts launched and needsRestart are understood; another text, a boolean or an error from the
// host gives unavailable.
TEST_F(ProxyBrowserServiceTest, launchAsksTheHostOnlyWhenTheProxyAnswers)
{
    struct Row
    {
        const char *name;
        ProxyBrowserReadiness readiness;
        MethodResult hostReply;
        ProxyBrowserLaunchResult expected;
        bool hostCalled;
    };
    // In the last two rows the host would answer launched. A service that asked it regardless
    // would therefore return the wrong result as well as leave a call behind.
    const std::vector<Row> rows{
        {"launched", ProxyBrowserReadiness::ready, MethodResult::success(u"launched"_s),
         ProxyBrowserLaunchResult::launched, true},
        {"needsRestart", ProxyBrowserReadiness::ready, MethodResult::success(u"needsRestart"_s),
         ProxyBrowserLaunchResult::needsRestart, true},
        {"otherText", ProxyBrowserReadiness::ready, MethodResult::success(u"started"_s),
         ProxyBrowserLaunchResult::unavailable, true},
        {"noText", ProxyBrowserReadiness::ready, MethodResult::success(true), ProxyBrowserLaunchResult::unavailable,
         true},
        {"hostError", ProxyBrowserReadiness::ready,
         MethodResult::error(u"launch_failed"_s, u"Browser could not be launched"_s),
         ProxyBrowserLaunchResult::unavailable, true},
        {"proxyWantsPassword", ProxyBrowserReadiness::authenticationRequired, MethodResult::success(u"launched"_s),
         ProxyBrowserLaunchResult::proxyAuthenticationRequired, false},
        {"proxyDown", ProxyBrowserReadiness::unavailable, MethodResult::success(u"launched"_s),
         ProxyBrowserLaunchResult::proxyUnavailable, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedLauncher host(messenger);
        // Has to be in place before launch; otherwise the host would answer that the method is not
        // implemented.
        host.replies.insert(names::proxyBrowserLaunch, row.hostReply);
        probe.readiness = row.readiness;
        ChannelProxyBrowserService service(&messenger, probe.probe());

        const auto outcome = runTask(service.launch(ProxyBrowser::edge(), 7890));
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.value, row.expected);
        // Asserted, not just expected, because front() on an empty list is undefined.
        ASSERT_EQ(host.calls.size(), row.hostCalled ? 1U : 0U);
        if (row.hostCalled) {
            EXPECT_EQ(host.calls.front().method, u"launch"_s);
            const QVariantMap arguments = host.calls.front().arguments.toMap();
            EXPECT_EQ(arguments.value(u"kind"_s), QVariant(u"edge"_s));
            EXPECT_EQ(arguments.value(u"port"_s), QVariant(7890));
        }
    }
}

// The range is checked before anything else. The probe script would answer ready, so
// proxyUnavailable can come only from the port itself.
TEST_F(ProxyBrowserServiceTest, portOutsideTheRangeIsUnavailableWithoutProbeOrHost)
{
    ScriptedLauncher host(messenger);
    ChannelProxyBrowserService service(&messenger, probe.probe());
    for (const int port : {0, 65536}) {
        EXPECT_EQ(runTask(service.launch(ProxyBrowser::chrome(), port)).value,
                  ProxyBrowserLaunchResult::proxyUnavailable);
    }
    EXPECT_EQ(probe.calls, 0);
    EXPECT_TRUE(host.calls.empty());
}

// Without a probe argument the service uses the real SOCKS probe, so this joins both stages: the
// refused connection becomes proxyUnavailable and the host is left alone.
TEST_F(ProxyBrowserServiceTest, closedLocalPortFailsWithoutCallingTheHost)
{
    ScriptedLauncher host(messenger);
    ChannelProxyBrowserService service(&messenger);
    const auto outcome = runTask(service.launch(ProxyBrowser::chrome(), closedPort()));
    EXPECT_EQ(outcome.value, ProxyBrowserLaunchResult::proxyUnavailable);
    EXPECT_TRUE(host.calls.empty());
}

// The success side of the same path, with the real probe and a server that accepts. The port given
// to the host is the one that was probed.
TEST_F(ProxyBrowserServiceTest, realGreetingLetsTheLaunchThrough)
{
    FakeSocksServer socks(QByteArray::fromHex("0500"));
    ScriptedLauncher host(messenger);
    host.replies.insert(names::proxyBrowserLaunch, MethodResult::success(u"launched"_s));
    ChannelProxyBrowserService service(&messenger);
    EXPECT_EQ(runTask(service.launch(ProxyBrowser::chrome(), socks.port())).value, ProxyBrowserLaunchResult::launched);
    ASSERT_EQ(host.calls.size(), 1U);
    EXPECT_EQ(host.calls.front().arguments.toMap().value(u"port"_s), QVariant(socks.port()));
}

TEST_F(ProxyBrowserServiceTest, discoverKnowsOnlyChromeAndEdge)
{
    struct Row
    {
        const char *name;
        MethodResult reply;
        std::optional<ProxyBrowser> expected;
    };
    // The kind decides and the name does not: a chrome kind named Chromium still equals
    // ProxyBrowser::chrome(). An unknown kind, an empty reply, plain text in place of a map and an
    // error all read as no browser.
    const std::vector<Row> rows{
        {"chrome", MethodResult::success(QVariantMap{{u"kind"_s, u"chrome"_s}, {u"name"_s, u"Chromium"_s}}),
         ProxyBrowser::chrome()},
        {"edge", MethodResult::success(QVariantMap{{u"kind"_s, u"edge"_s}}), ProxyBrowser::edge()},
        {"otherBrowser", MethodResult::success(QVariantMap{{u"kind"_s, u"safari"_s}}), std::nullopt},
        {"noBrowser", MethodResult::success(), std::nullopt},
        {"notAMap", MethodResult::success(u"chrome"_s), std::nullopt},
        {"hostError", MethodResult::error(u"discover_failed"_s), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedLauncher host(messenger);
        host.replies.insert(names::proxyBrowserDiscover, row.reply);
        ChannelProxyBrowserService service(&messenger);
        // There are two levels of optional: the outer tells whether the task gave a value, the
        // inner whether a browser was found. Wrapping the expected value keeps a task that never
        // finished from passing as no browser.
        EXPECT_EQ(runTask(service.discover()).value, std::optional<std::optional<ProxyBrowser>>(row.expected));
    }
}

// The text "true" converts to true in a QVariant, so the reply's type has to be checked before its
// value.
TEST_F(ProxyBrowserServiceTest, quitIsTrueOnlyForTheBooleanTrue)
{
    struct Row
    {
        const char *name;
        MethodResult reply;
        bool expected;
    };
    const std::vector<Row> rows{
        {"true", MethodResult::success(true), true},
        {"false", MethodResult::success(false), false},
        {"text", MethodResult::success(u"true"_s), false},
        {"hostError", MethodResult::error(u"quit_failed"_s), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedLauncher host(messenger);
        host.replies.insert(names::proxyBrowserQuit, row.reply);
        ChannelProxyBrowserService service(&messenger);
        EXPECT_EQ(runTask(service.quit(ProxyBrowser::edge())).value, row.expected);
        ASSERT_EQ(host.calls.size(), 1U);
        // Compares the whole map, so an extra argument would fail: quit sends the kind and no
        // port.
        EXPECT_EQ(host.calls.front().arguments.toMap(), (QVariantMap{{u"kind"_s, u"edge"_s}}));
    }
}

// With no launcher on the channel the calls still have to end with a value and not an error. The
// probe answers ready, so launch does get as far as the host and returns unavailable, not
// proxyUnavailable.
TEST_F(ProxyBrowserServiceTest, missingHostHandlerGivesEmptyResults)
{
    ChannelProxyBrowserService service(&messenger, probe.probe());
    // value() unwraps the task's result and throws if there is none, so what is compared with
    // nullopt is the browser.
    EXPECT_EQ(runTask(service.discover()).value.value(), std::nullopt);
    EXPECT_EQ(runTask(service.launch(ProxyBrowser::chrome(), 7890)).value, ProxyBrowserLaunchResult::unavailable);
    EXPECT_EQ(runTask(service.quit(ProxyBrowser::chrome())).value, false);
}

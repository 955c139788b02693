// The network probe channel with fake network sources: the identity token,
// argument admission, the geolocation query against an HTTPS server on
// loopback and the DNS exchange against a UDP responder on ::1.
#include <algorithm>
#include <atomic>
#include <mutex>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <QtNetwork/QSslCertificate>

#include <gtest/gtest.h>

#include "common/host_channels.h"
#include "common/method_channel.h"
#include "fake_dns_responder.h"
#include "fake_http_server.h"
#include "network_sources.h"
#include "operations_ipv6_bridge.h"
#include "operations_network_identity.h"
#include "serial_queue.h"
#include "task_runner.h"
#include "test_certificates.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
namespace names = common::host_channels;
using runner::InterfaceEntry;
using runner::InterfaceType;
using runner::NetworkPath;

namespace {

// Drives the probe channel over a hand-set network, a UDP responder and an HTTPS server on
// loopback, and checks what is answered, what is sent and when nothing is given. FakeNetwork keeps
// its facts under a mutex: tests edit them on the main thread, the code under test reads them on a
// serial queue, and path reports are posted to that queue. A token needs a first path report, so
// tests read the identity once to start the monitor and again to use it. The last tests cover
// proxy settings and the response parser without the channel.
InterfaceEntry entry(const QString &name, const QString &address, bool up = true)
{
    InterfaceEntry result;
    result.name = name;
    result.up = up;
    result.loopback = name == u"lo"_s;
    // An empty text leaves the address absent, which is not the same as an invalid address.
    if (!address.isEmpty()) {
        result.address = QHostAddress(address);
    }
    return result;
}

// A network the test sets by hand. Reads fail the test when they come on the
// main thread; path reports go to every monitor that was started and not
// cancelled.
class FakeNetwork final : public runner::NetworkSources
{
public:
    // The defaults describe a network that gets a token: one wired interface that is primary for
    // IPv4 and IPv6, a satisfied path and no proxy. Test cases change one aspect of it, so a
    // refused token can be traced to that change.
    struct Facts
    {
        // One entry for each address, so eth0 appears three times. Its last entry is the global
        // IPv6 address the DNS tests use as their source.
        std::optional<QList<InterfaceEntry>> interfaces =
            QList<InterfaceEntry>{entry(u"lo"_s, u"127.0.0.1"_s), entry(u"eth0"_s, u"192.168.1.20"_s),
                                  entry(u"eth0"_s, u"fe80::1"_s), entry(u"eth0"_s, u"2a01:4f8::20"_s)};
        runner::proc::OperationsRouteSnapshot routes{u"eth0"_s, u"eth0"_s};
        // A map with a switch at 0, because absent settings would be refused like an active proxy.
        std::optional<QVariantMap> proxy = QVariantMap{{u"HTTPEnable"_s, 0}};
        // The number is the interface's index; a case further down adds the same name with another
        // index.
        NetworkPath path{true, {{u"eth0"_s, InterfaceType::wired, 2}}, {InterfaceType::wired}};
    };

    // Changes the facts without a path report, so readers see the new values while the token's
    // report count stays as it was. The edit runs with the mutex held and must not call back into
    // this object, or it would deadlock.
    void change(const std::function<void(Facts &)> &edit)
    {
        const std::scoped_lock lock(_mutex);
        edit(_facts);
    }
    // A path report, as after any change of the network.
    void report()
    {
        const std::scoped_lock lock(_mutex);
        // Weak pointers let a monitor go away without signing off here. The report is only posted
        // under the lock; the handler runs later on its queue, where it is free to read the
        // network.
        for (const std::weak_ptr<Monitor::Core> &weak : _monitors) {
            if (const auto core = weak.lock()) {
                core->post(_facts.path);
            }
        }
    }
    [[nodiscard]] QStringList bound()
    {
        const std::scoped_lock lock(_mutex);
        return _bound;
    }

    std::optional<QList<InterfaceEntry>> interfaceList() override { return _read().interfaces; }
    runner::proc::OperationsRouteSnapshot routeSnapshot() override { return _read().routes; }
    std::optional<QVariantMap> proxySettings() override { return _read().proxy; }
    std::unique_ptr<runner::PathMonitor> pathMonitor() override { return std::make_unique<Monitor>(*this); }
    // Notes the name and claims success without touching the socket. The peers are on loopback,
    // which a socket really bound to eth0 would not reach.
    bool bindToInterface(int, const QString &name) override
    {
        const std::scoped_lock lock(_mutex);
        _bound.append(name);
        return true;
    }

private:
    class Monitor final : public runner::PathMonitor
    {
    public:
        struct Core
        {
            runner::SerialQueue *queue = nullptr;
            Handler handler;
            std::atomic_bool cancelled = false;

            void post(const NetworkPath &path)
            {
                queue->post([this, path] {
                    if (!cancelled) {
                        handler(path);
                    }
                });
            }
        };

        explicit Monitor(FakeNetwork &network) : _network(network), _core(std::make_shared<Core>()) { }
        ~Monitor() override { cancel(); }

        void start(runner::SerialQueue &queue, Handler handler) override
        {
            // The queue and the handler are set before the core is put in the list, since report()
            // may post through it from another thread right after that.
            _core->queue = &queue;
            _core->handler = std::move(handler);
            const std::scoped_lock lock(_network._mutex);
            _network._monitors.push_back(_core);
            // The current path is posted at once, as the first report. It is a task of its own, so
            // the task that called start() ends without having seen it.
            _core->post(_network._facts.path);
        }
        void cancel() override { _core->cancelled = true; }

    private:
        FakeNetwork &_network;
        // Posted reports hold the core; the queue runs them before it ends.
        std::shared_ptr<Core> _core;
    };

    Facts _read()
    {
        // The failure is recorded but the facts are still returned, so the test goes on and shows
        // its other results too.
        if (runner::onMainThread()) {
            ADD_FAILURE() << "a network source was read on the main thread";
        }
        const std::scoped_lock lock(_mutex);
        // Returns a copy, so callers work on their values after the lock is released and a later
        // change doesn't reach them.
        return _facts;
    }

    std::mutex _mutex;
    Facts _facts;
    std::vector<std::weak_ptr<Monitor::Core>> _monitors;
    QStringList _bound;
};

// Fixed, so that two tokens in a test differ because of the network or the report count and not
// because of the key.
const runner::SipHash::Key testKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Runs `work` on `queue` and waits for it.
template<typename Work>
auto onQueue(runner::SerialQueue &queue, Work work)
{
    using Result = decltype(work());
    // Shared with the posted task, so the result still has a place to go if the wait below gives
    // up first.
    auto result = std::make_shared<std::optional<Result>>();
    queue.post([result, work] { *result = work(); });
    EXPECT_TRUE(testing_support::waitUntil([&] { return result->has_value(); }));
    // After a timeout this is a default value. The work must therefore return something that can
    // be default-constructed, which is why callers with no result return true.
    return result->value_or(Result());
}

// The identities are made, read and destroyed on the queue, the same one their path reports arrive
// on. Tests on the main thread hold plain pointers to them and go through read().
class LiveNetworkIdentity : public ::testing::Test
{
protected:
    // A token read after the first path report.
    std::optional<QString> token(const runner::SipHash::Key &key = testKey)
    {
        // Makes a new identity for each call. The first path report is posted while it is being
        // made, so it runs before the separate task that reads the token below.
        runner::OperationsNetworkIdentity *identity = onQueue(_queue, [&] {
            _identities.push_back(std::make_unique<runner::OperationsNetworkIdentity>(_queue, _network, key));
            return _identities.back().get();
        });
        return read(identity);
    }
    std::optional<QString> read(runner::OperationsNetworkIdentity *identity)
    {
        return onQueue(_queue, [identity] { return identity->current(); });
    }
    void TearDown() override
    {
        // Cleared on the queue as well, so that no report can run there at the same moment.
        onQueue(_queue, [&] {
            _identities.clear();
            return true;
        });
    }

    std::shared_ptr<FakeNetwork> _network = std::make_shared<FakeNetwork>();
    runner::SerialQueue _queue{u"test.identity"_s};
    std::vector<std::unique_ptr<runner::OperationsNetworkIdentity>> _identities;
};

TEST_F(LiveNetworkIdentity, ATokenOnlyForACleanSinglePrimaryAttachment)
{
    using Facts = FakeNetwork::Facts;
    // The true cases mark the limits: one primary is enough, and a tun device does no harm while
    // it is down or has just a link-local address.
    const struct
    {
        const char *name;
        std::function<void(Facts &)> change;
        bool token;
    } cases[] =
        {
            {"wired, both primaries", [](Facts &) {}, true},
            {"IPv6 primary alone", [](Facts &f) { f.routes.ipv4.reset(); }, true},
            {"IPv4 primary alone", [](Facts &f) { f.routes.ipv6.reset(); }, true},
            {"path not satisfied", [](Facts &f) { f.path.satisfied = false; }, false},
            {"path uses an interface of kind other", [](Facts &f) { f.path.usedTypes.append(InterfaceType::other); },
             false},
            {"primaries differ", [](Facts &f) { f.routes.ipv6 = u"wlan0"_s; }, false},
            {"no primary", [](Facts &f) { f.routes = {}; }, false},
            {"primary without addresses",
             [](Facts &f) {
        // Both routes agree on eth1, but the interface list has no entry for it.
        f.routes = {u"eth1"_s, u"eth1"_s};
             },
             false},
            {"interface list unreadable", [](Facts &f) { f.interfaces.reset(); }, false},
            {"a tun device up with IPv4", [](Facts &f) { f.interfaces->append(entry(u"tun0"_s, u"10.8.0.2"_s)); },
             false},
            {"a tunnel link of any name with IPv4",
             [](Facts &f) {
        InterfaceEntry wireguard = entry(u"wg0"_s, u"10.7.0.2"_s);
        // The name wg0 says nothing about a tunnel, so the flag alone must lead to the refusal.
        wireguard.tunnelLink = true;
        f.interfaces->append(wireguard);
             },
             false},
      {"a tun device with link-local IPv6 only", [](Facts &f) { f.interfaces->append(entry(u"tun0"_s, u"fe80::9"_s)); },
       true},
      {"a tun device that is down", [](Facts &f) { f.interfaces->append(entry(u"tun0"_s, u"10.8.0.2"_s, false)); },
       true},
      {"HTTP proxy on",
       [](Facts &f) {
        f.proxy = QVariantMap{{u"HTTPEnable"_s, 1}};
       },
       false},
        {"proxy on for one interface",
         [](Facts &f) {
        // The switch sits under the interface's own settings, with nothing set at the top level.
        f.proxy = QVariantMap{{u"__SCOPED__"_s, QVariantMap{{u"eth0"_s, QVariantMap{{u"SOCKSEnable"_s, 1}}}}}};
         },
         false},
        {"proxy settings unreadable", [](Facts &f) { f.proxy.reset(); }, false},
        };
    for (const auto &c : cases) {
        // A new network for each case, so changes don't add up from one row to the next.
        _network = std::make_shared<FakeNetwork>();
        // Made before the identity exists, because the path reaches it through the first report
        // and not through a later read.
        _network->change(c.change);
        EXPECT_EQ(token().has_value(), c.token) << c.name;
    }
}

TEST_F(LiveNetworkIdentity, TokenIsStableUntilAPathReportAndDiffersBetweenRuns)
{
    runner::OperationsNetworkIdentity *identity = onQueue(_queue, [&] {
        _identities.push_back(std::make_unique<runner::OperationsNetworkIdentity>(_queue, _network, testKey));
        // Read in the task that made it: no path has been reported yet.
        EXPECT_FALSE(_identities.back()->current());
        return _identities.back().get();
    });
    // A second task on the same queue: the first report was posted before it and has been handled
    // by now.
    const std::optional<QString> first = read(identity);
    ASSERT_TRUE(first);
    // A signed decimal number without leading zeros.
    EXPECT_TRUE(QRegularExpression(u"^-?[1-9][0-9]*$"_s).match(*first).hasMatch()) << first->toStdString();
    EXPECT_EQ(read(identity), first);

    // The interface list's order does not matter; its addresses do.
    _network->change([](FakeNetwork::Facts &f) { std::reverse(f.interfaces->begin(), f.interfaces->end()); });
    EXPECT_EQ(read(identity), first);
    // No path report follows this change, so the new token shows that the interface list is read
    // again for each token.
    _network->change([](FakeNetwork::Facts &f) { f.interfaces->append(entry(u"eth0"_s, u"192.168.1.21"_s)); });
    const std::optional<QString> more = read(identity);
    ASSERT_TRUE(more);
    EXPECT_NE(more, first);

    // Every report changes the token, even on the same network.
    _network->report();
    // The report was posted to the queue before this read, so it is handled first without any
    // further wait.
    const std::optional<QString> reported = read(identity);
    ASSERT_TRUE(reported);
    EXPECT_NE(reported, more);

    // Another run of the program draws another key.
    runner::SipHash::Key otherKey = testKey;
    otherKey[0] = 99;
    // Both identities are new and have had one report on the same network, so the key is the one
    // difference between them.
    EXPECT_NE(token(otherKey), token(testKey));
}

// The channel over fake sources and loopback peers, on virtual time.
class ProbeChannel : public ::testing::Test
{
protected:
    // May be called again in the same test, after _network has been replaced, to get a bridge on
    // the new network. The key, the resolver, and the hosts, ports and certificates of the peers
    // are overwritten in whatever options are passed.
    void start(runner::OperationsIPv6Bridge::Options options = {})
    {
        options.key = testKey;
        options.resolvers = {u"::1"_s};
        options.dns.port = _dns.port();
        options.geo.host = u"127.0.0.1"_s;
        options.geo.port = _geoServer.port();
        // The test server's certificate comes from the test authority, which the system's own list
        // doesn't hold.
        options.geo.extraCaCertificates =
            QSslCertificate::fromPath(testing_support::TestCertificates::instance().caPath);
        // The old bridge takes its handler down with it.
        _bridge.reset();
        _bridge = std::make_unique<runner::OperationsIPv6Bridge>(_messenger, _network, options);
    }

    // Returns at once with a watch on the reply, for tests that must move the time or change the
    // network while the call is open.
    testing_support::TaskWatch<common::MethodResult> send(const QString &method, QVariant arguments = {})
    {
        const common::MethodChannel channel(names::operationsIpv6, &_messenger);
        return testing_support::watch(channel.invokeMethod(method, std::move(arguments)));
    }
    // The reply of a call that needs no time to pass.
    common::MethodResult call(const QString &method, QVariant arguments = {})
    {
        auto watched = send(method, std::move(arguments));
        EXPECT_TRUE(testing_support::waitUntil([&] { return watched.done(); })) << method.toStdString();
        // A call that did not finish gives an error result in place of an outcome that isn't
        // there, so the caller's checks fail and don't crash.
        return watched.done() ? *watched.outcome().value : common::MethodResult::error(u"not-done"_s);
    }
    // A token the network gives now (the first reading only starts the monitor).
    QString identity()
    {
        // The first call makes the identity and answers nothing. Its path report is on the queue
        // by then, so the second call finds it handled.
        call(names::probeNetworkIdentity);
        const QVariant token = call(names::probeNetworkIdentity).value;
        EXPECT_EQ(token.typeId(), QMetaType::QString);
        return token.toString();
    }
    // The defaults fit the default network and start(): the server is the one listed resolver and
    // the source is eth0's global address. Tests break one argument at a time.
    QVariantMap dnsArguments(const QString &token, QByteArray packet = query())
    {
        return {{u"networkIdentity"_s, token},
                {u"server"_s, u"::1"_s},
                {u"source"_s, u"2a01:4f8::20"_s},
                {u"packet"_s, std::move(packet)}};
    }
    // A 29-byte query for the AAAA records of example.com.
    static QByteArray query()
    {
        // 12 bytes of header, 13 of name and 4 of type and class make 29. The length 13 takes in
        // the literal's closing zero, which ends the DNS name after 1+7+1+3 bytes. The literal is
        // split because the letters e and c are hex digits and would be read as part of the
        // escapes before them.
        return QByteArray::fromHex("beef01000001000000000000")
               + QByteArray("\x07"
                            "example\x03"
                            "com",
                            13)
               + QByteArray::fromHex("001c0001");
    }
    // Moves virtual time, then makes a round trip through the bridge's
    // queue (or `queue`): what the time set off there has answered on the
    // main thread by the time it is back.
    void advance(std::chrono::milliseconds step, runner::SerialQueue *queue = nullptr)
    {
        _time->advance(step);
        // A query started directly on a queue of its own is not reached by a call through the
        // bridge, so the round trip has to use that queue and then run the main thread's events.
        if (queue) {
            onQueue(*queue, [] { return true; });
            testing_support::VirtualScheduler::flushEvents();
        } else {
            call(names::probeNetworkIdentity);
        }
    }

    // Declared first, so virtual time is in place before the peers and the bridge are made and
    // lasts until they are gone. The bridge comes last and is destroyed before the messenger it
    // uses.
    testing_support::ScopedVirtualTime _time;
    std::shared_ptr<FakeNetwork> _network = std::make_shared<FakeNetwork>();
    common::BinaryMessenger _messenger;
    testing_support::FakeDnsResponder _dns;
    testing_support::FakeHttpServer _geoServer{testing_support::TestCertificates::instance().serverConfiguration};
    std::unique_ptr<runner::OperationsIPv6Bridge> _bridge;
};

TEST_F(ProbeChannel, FirstIdentityIsEmptyThenStable)
{
    start();
    // Passes text where other methods need a map: this method takes no arguments and must still
    // succeed.
    const common::MethodResult first = call(names::probeNetworkIdentity, u"ignored"_s);
    EXPECT_TRUE(first.isSuccess());
    // Having no identity yet is a success with an empty value, not an error.
    EXPECT_FALSE(first.value.isValid());
    const QVariant second = call(names::probeNetworkIdentity).value;
    EXPECT_EQ(second.typeId(), QMetaType::QString);
    EXPECT_EQ(call(names::probeNetworkIdentity).value, second);
}

TEST_F(ProbeChannel, AdmissionAnswersEmptyAtOnceAndSendsNothing)
{
    start();
    // A valid token, so each case below fails because of its arguments and not because of the
    // identity.
    const QString token = identity();
    QVariantMap leadingZeros = dnsArguments(token);
    // The same address as ::1 in another spelling. It has to be refused, so the server must be
    // written as the resolver list has it.
    leadingZeros[u"server"_s] = u"0:0:0:0:0:0:0:1"_s;
    QVariantMap noSource = dnsArguments(token);
    noSource.remove(u"source"_s);
    QVariantMap packetAsText = dnsArguments(token);
    packetAsText[u"packet"_s] = QString::fromLatin1(query());
    // The packet sizes 11 and 513 lie just outside the admitted range; a later test shows that 12
    // and 512 pass.
    const struct
    {
        const char *name;
        QString method;
        QVariant arguments;
    } cases[] = {
        {"geo without arguments", names::probeQueryGeo, {}},
        {"geo without identity", names::probeQueryGeo, QVariantMap{{u"other"_s, token}}},
        {"geo with a numeric identity", names::probeQueryGeo, QVariantMap{{u"networkIdentity"_s, token.toLongLong()}}},
        {"address with arguments not a map", names::probeEligibleAddress, QVariantList{token}},
        {"dns packet of 11 bytes", names::probeQueryDns, dnsArguments(token, query().left(11))},
        {"dns packet of 513 bytes", names::probeQueryDns, dnsArguments(token, query().leftJustified(513, '\0'))},
        {"dns packet not bytes", names::probeQueryDns, packetAsText},
        {"dns server written another way", names::probeQueryDns, leadingZeros},
        {"dns without source", names::probeQueryDns, noSource},
    };
    for (const auto &c : cases) {
        // Virtual time stands still during the call, so the empty answer can't come from a time
        // limit.
        const common::MethodResult result = call(c.method, c.arguments);
        EXPECT_TRUE(result.isSuccess()) << c.name;
        EXPECT_FALSE(result.value.isValid()) << c.name;
    }
    // Checked after all the cases: no datagram, no request and not even a socket bound to the
    // interface.
    EXPECT_TRUE(_dns.received().isEmpty());
    EXPECT_TRUE(_geoServer.requests().isEmpty());
    EXPECT_TRUE(_network->bound().isEmpty());
    // An unknown method is told apart from a refused call, which succeeds with an empty value.
    EXPECT_TRUE(call(u"queryWeather"_s).isNotImplemented());
}

TEST_F(ProbeChannel, EligibleAddressIsTheLastGlobalAddressOfTheIpv6Primary)
{
    using Facts = FakeNetwork::Facts;
    const struct
    {
        const char *name;
        std::function<void(Facts &)> change;
        QVariant address;
    } cases[] =
        {
            {"one global address", [](Facts &) {}, u"2a01:4f8::20"_s},
            {"the last of two", [](Facts &f) { f.interfaces->append(entry(u"eth0"_s, u"2a01:4f8::21"_s)); },
             u"2a01:4f8::21"_s},
            {"IPv4 primary alone", [](Facts &f) { f.routes.ipv6.reset(); }, {}},
            {"only reserved IPv6 ranges",
             [](Facts &f) {
        // Replaces the whole list, so eth0 loses its default global address and keeps an IPv4 one.
        // The token is still given, as the primary has an address.
        f.interfaces = QList<InterfaceEntry>{entry(u"eth0"_s, u"192.168.1.20"_s)};
        for (const char *address :
             {"fe80::1", "fd00::1", "2002::1", "2001:1::1", "2001:db8::1", "3ffe::1", "3fff::1"}) {
            f.interfaces->append(entry(u"eth0"_s, QString::fromLatin1(address)));
        }
             },
             {}},
            {"a global address on another kind of interface",
             [](Facts &f) {
        // This is the last global address in the list, yet it must not win: the interface is not
        // the primary and its kind is other.
        f.interfaces->append(entry(u"virbr0"_s, u"2a01:4f8::99"_s));
        f.path.availableInterfaces.append({u"virbr0"_s, InterfaceType::other, 5});
             },
             {}},
      {"a global address on an interface the path does not have",
       [](Facts &f) { f.interfaces->append(entry(u"eth9"_s, u"2a01:4f8::98"_s)); },
       {}},
      {"one name on two indexes",
       [](Facts &f) {
        // eth0 now has the indexes 2 and 7, so the name no longer points to one interface and no
        // address is given.
        f.path.availableInterfaces.append({u"eth0"_s, InterfaceType::wired, 7});
       },
       {}},
        };
    for (const auto &c : cases) {
        _network = std::make_shared<FakeNetwork>();
        _network->change(c.change);
        // A new bridge for each case, since the old one still holds the network it was made with.
        start();
        const QString token = identity();
        // Every case keeps its token. An empty address below therefore comes from the address
        // rules and not from a missing identity.
        ASSERT_FALSE(token.isEmpty()) << c.name;
        EXPECT_EQ(call(names::probeEligibleAddress, QVariantMap{{u"networkIdentity"_s, token}}).value, c.address)
            << c.name;
    }
}

TEST_F(ProbeChannel, DnsRepliesArePassedOnByLengthOnly)
{
    // Dereferenced without a check, because the queries sent in this test are well formed.
    const auto question = [](const QByteArray &query) { return *testing_support::readDnsQuery(query); };
    const QByteArray answer = QByteArray::fromHex("2a0104f8000000000000000000000020");
    const auto reply = [&](const QByteArray &query) { return testing_support::dnsReply(question(query), {answer}); };
    // Lengths from 12 to 4096 bytes are delivered, both ends included. Within them the content
    // doesn't matter: another id, a set flag or a cut record still comes through unchanged.
    const struct
    {
        const char *name;
        testing_support::FakeDnsResponder::Answer respond;
        bool delivered;
    } cases[] =
        {
            {"a matching reply", reply, true},
            {"11 bytes", [](const QByteArray &) { return QByteArray(11, '\x01'); }, false},
            {"12 bytes", [](const QByteArray &) { return QByteArray(12, '\x01'); }, true},
            {"4096 bytes", [&](const QByteArray &q) { return reply(q).leftJustified(4096, '\0'); }, true},
            {"4097 bytes", [&](const QByteArray &q) { return reply(q).leftJustified(4097, '\0'); }, false},
            {"another id",
             [&](const QByteArray &q) {
        QByteArray r = reply(q);
        // The query's id starts with the byte be, so a 0 here is enough to make it another id.
        r[0] = 0;
        return r;
             },
             true},
            {"truncated bit",
             [&](const QByteArray &q) {
        QByteArray r = reply(q);
        // Sets one bit in the first flag byte and leaves the length alone.
        r[2] = static_cast<char>(r[2] | 0x02);
        return r;
             },
             true},
      {"compression loop",
       [&](const QByteArray &q) {
        QByteArray r = reply(q);
        r.append("\xc0\x21", 2);
        r.append("\xc0\x1f", 2);
        return r;
       },
       true},
        {"cut answer", [&](const QByteArray &q) { return reply(q).chopped(5); }, true},
        };
    start();
    for (const auto &c : cases) {
        // Read anew for each case, so a query is not refused for an outdated token.
        const QString token = identity();
        QByteArray sent;
        _dns.setAnswer([&](const QByteArray &q) {
            const QByteArray r = c.respond(q);
            // Keeps the bytes that really went out, so the delivered value can be compared with
            // them exactly.
            sent = r;
            return r;
        });
        const common::MethodResult result = call(names::probeQueryDns, dnsArguments(token));
        // Shows that the query arrived. Without this a query that was never sent would look like a
        // reply dropped for its length.
        ASSERT_FALSE(_dns.received().isEmpty()) << c.name;
        EXPECT_EQ(_dns.received().back(), query()) << c.name;
        if (c.delivered) {
            EXPECT_EQ(result.value, QVariant(sent)) << c.name;
        } else {
            // A reply of a wrong length must end the query at once: virtual time doesn't move
            // here, so the time limit can't be what ends it.
            EXPECT_FALSE(result.value.isValid()) << c.name;
        }
    }
    EXPECT_EQ(_network->bound().front(), u"eth0"_s);
}

TEST_F(ProbeChannel, DnsIgnoresOtherPortsAndGivesUpAfterThreeSeconds)
{
    start();
    const QString token = identity();
    // Packets of 12 and 512 bytes are admitted and sent as they are.
    for (const qsizetype size : {12, 512}) {
        // The 29-byte query is padded with zeros to 512 and stays as it is for 12, where left()
        // then cuts it. Neither needs to be a sensible query, as the packet is passed on unread.
        const QByteArray packet = query().leftJustified(size, '\0').left(size);
        _dns.setAnswer([](const QByteArray &q) { return q; });
        EXPECT_EQ(call(names::probeQueryDns, dnsArguments(token, packet)).value, QVariant(packet)) << size;
    }

    // 40 bytes would be an acceptable length, so the datagram can be ignored only because of where
    // it comes from.
    _dns.setStrayDatagram(QByteArray(40, 'x'));
    _dns.setAnswer([](const QByteArray &q) { return q + "reply"; });
    EXPECT_EQ(call(names::probeQueryDns, dnsArguments(token)).value, QVariant(query() + "reply"));

    _dns.setStrayDatagram({});
    // Without an answer function the responder stays silent, so only the time limit can end the
    // next query.
    _dns.setAnswer({});
    auto silent = send(names::probeQueryDns, dnsArguments(token));
    // The fourth query, after the two sizes and the one with the stray datagram. Time must not
    // move before it is out, or the steps below would not measure its limit.
    ASSERT_TRUE(testing_support::waitUntil([&] { return _dns.received().size() == 4; }));
    // One millisecond short of the limit: 2999 leaves the query open, and 1 more makes the 3000 at
    // which it gives up.
    advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(silent.done());
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return silent.done(); }));
    EXPECT_FALSE(silent.outcome().value->value.isValid());

    // A source that is not the interface's address: nothing is sent.
    QVariantMap wrongSource = dnsArguments(token);
    // Ends in 21 where eth0 has 20. The token is still valid, so the source alone is refused.
    wrongSource[u"source"_s] = u"2a01:4f8::21"_s;
    EXPECT_FALSE(call(names::probeQueryDns, wrongSource).value.isValid());
    // Still four, so the refused query sent no datagram.
    EXPECT_EQ(_dns.received().size(), 4);
}

TEST_F(ProbeChannel, DnsAnswerIsDroppedWhenTheNetworkChangedMeanwhile)
{
    start();
    const QString token = identity();
    // The reply is of a valid length, but the interface got another address first.
    _dns.setAnswer([&](const QByteArray &q) {
        // Runs after the query was received and before its reply leaves. No path report is made,
        // so the change shows only if the network is read again once the reply is in.
        _network->change([](FakeNetwork::Facts &f) { f.interfaces->append(entry(u"eth0"_s, u"192.168.1.21"_s)); });
        return q;
    });
    EXPECT_FALSE(call(names::probeQueryDns, dnsArguments(token)).value.isValid());
    // One query did go out, so it was the answer that was dropped and not the call that was
    // refused.
    EXPECT_EQ(_dns.received().size(), 1);
}

// Gives a complete answer whose Content-Length matches the body. The head grows with the digits of
// that number, which the size tests below have to allow for.
QByteArray geoAnswer(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

TEST_F(ProbeChannel, GeoAnswersTheBodyOfAClosedCompleteReply)
{
    const QByteArray body = R"({"country_code":"DE","connection":{"asn":24940,"isp":"Hetzner"}})";
    // Sent without the second argument that keeps the connection open, so the end of the
    // connection marks the end of the answer.
    _geoServer.route("GET", "/", testing_support::FakeResponse::rawAnswer(geoAnswer(body)));
    start();
    EXPECT_EQ(call(names::probeQueryGeo, QVariantMap{{u"networkIdentity"_s, identity()}}).value, QVariant(body));
    ASSERT_EQ(_geoServer.requests().size(), 1);
    const testing_support::RecordedRequest &request = _geoServer.requests().front();
    // The address stands alone, without the port the server listens on.
    EXPECT_EQ(request.header("Host"), "127.0.0.1");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Accept-Encoding"), "identity");
    EXPECT_EQ(request.header("Connection"), "close");
    // One query, one bound socket: the connection goes through the primary interface.
    EXPECT_EQ(_network->bound(), QStringList{u"eth0"_s});

    // Exactly 65536 bytes in all is still an answer.
    const qsizetype headSize = geoAnswer(QByteArray(60000, 'x')).size() - 60000;
    const QByteArray large(65536 - headSize, 'x');
    // Guards the sum above: if the head changes in length, this fails and not the limit check.
    ASSERT_EQ(geoAnswer(large).size(), 65536);
    _geoServer.route("GET", "/", testing_support::FakeResponse::rawAnswer(geoAnswer(large)));
    EXPECT_EQ(call(names::probeQueryGeo, QVariantMap{{u"networkIdentity"_s, identity()}}).value, QVariant(large));
}

TEST_F(ProbeChannel, GeoGivesNothingForAnAnswerThatIsTooLargeOrNeverEnds)
{
    start();
    const QString token = identity();
    // One byte too many: none before the connection ends.
    const qsizetype headSize = geoAnswer(QByteArray(60000, 'x')).size() - 60000;
    // With a head of 74 bytes the body is 65463, which makes 65537 in all. The connection stays
    // open and time stands still, so the size alone has to end the query.
    _geoServer.route("GET", "/",
                     testing_support::FakeResponse::rawAnswer(geoAnswer(QByteArray(65537 - headSize, 'x')), true));
    EXPECT_FALSE(call(names::probeQueryGeo, QVariantMap{{u"networkIdentity"_s, token}}).value.isValid());

    // A complete answer on a connection kept open: none at 6.0 s, not before.
    _geoServer.route("GET", "/", testing_support::FakeResponse::rawAnswer(geoAnswer("{}"), true));
    auto open = send(names::probeQueryGeo, QVariantMap{{u"networkIdentity"_s, token}});
    // The second request, after the oversized answer. Time moves only once it has arrived.
    ASSERT_TRUE(testing_support::waitUntil([&] { return _geoServer.requests().size() == 2; }));
    // 5999 ms leave the query open although the full answer may be there already; the next
    // millisecond reaches the limit of 6000.
    advance(std::chrono::milliseconds(5999));
    EXPECT_FALSE(open.done());
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return open.done(); }));
    EXPECT_FALSE(open.outcome().value->value.isValid());
}

TEST_F(ProbeChannel, GeoDropsTheAnswerWhenTheIdentityChangedWhileReading)
{
    start();
    const QString token = identity();
    testing_support::FakeResponse delayed = testing_support::FakeResponse::rawAnswer(geoAnswer("{}"));
    // Keeps the answer back on virtual time, which leaves room for a path report between the
    // request and the reply. One second is well below the six of the time limit, so that limit
    // can't be the reason for the empty result.
    delayed.delay = std::chrono::milliseconds(1000);
    _geoServer.route("GET", "/", delayed);
    auto pending = send(names::probeQueryGeo, QVariantMap{{u"networkIdentity"_s, token}});
    ASSERT_TRUE(testing_support::waitUntil([&] { return _geoServer.requests().size() == 1; }));
    // The network's facts stay the same, but the report alone gives a new token, and the one sent
    // with the query no longer matches.
    _network->report();
    advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(testing_support::waitUntil([&] { return pending.done(); }));
    EXPECT_FALSE(pending.outcome().value->value.isValid());
}

TEST_F(ProbeChannel, AQueryAnswersOnceAndOnlyForTheExpectedIdentity)
{
    const QByteArray body = R"({"country_code":"DE"})";
    _geoServer.route("GET", "/", testing_support::FakeResponse::rawAnswer(geoAnswer(body)));
    start();
    // A stale token: none, nothing sent.
    EXPECT_FALSE(call(names::probeQueryGeo, QVariantMap{{u"networkIdentity"_s, u"12345"_s}}).value.isValid());
    // The token is compared before a connection is made, so the server sees no request.
    EXPECT_TRUE(_geoServer.requests().isEmpty());

    // Directly, to count the answers: one, and none more after the time limit.
    auto queue = std::make_shared<runner::SerialQueue>(u"test.geo"_s);
    // Does for this queue what the bridge does for its own: the identity is made on first use and
    // given the queue, the network and the key.
    auto holder = std::make_shared<runner::IdentityHolder>(queue, _network, testKey);
    const runner::ProbeContext context{queue, _network, holder};
    // The first reading only starts the monitor, so its result is not used. The next line runs
    // after the report and gets the token.
    onQueue(*queue, [&] { return holder->get().current().has_value(); });
    const QString expected = onQueue(*queue, [&] { return holder->get().current().value_or(QString()); });
    std::atomic_int answers = 0;
    QVariant answered;
    runner::PhysicalGeoQuery::Options options;
    options.host = u"127.0.0.1"_s;
    options.port = _geoServer.port();
    options.extraCaCertificates = QSslCertificate::fromPath(testing_support::TestCertificates::instance().caPath);
    auto query = runner::PhysicalGeoQuery::create(context, options, expected, [&](QVariant value) {
        // The value is stored before the count goes up, because the wait below takes a count of 1
        // as the sign that it can be read.
        answered = value;
        ++answers;
    });
    query->start();
    // Drops the caller's pointer while the query is under way. It must keep itself alive until it
    // has answered.
    query.reset();
    ASSERT_TRUE(testing_support::waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(answered, QVariant(body));
    // Goes past the limit of 6000 ms, so a timer left running would add a second answer. The
    // query's own queue is passed, as the bridge's queue would not show that.
    advance(std::chrono::milliseconds(7000), queue.get());
    EXPECT_EQ(answers, 1);
}

TEST(ProxySettingsSource, SwitchesFromTheEnvironmentGnomeAndKde)
{
    QTemporaryDir home;
    const QString kioslaverc = home.filePath(u"kioslaverc"_s);
    // The file is closed at the end of the call, so its content is on disk before the settings are
    // read.
    const auto writeKde = [&](const QByteArray &content) {
        QFile file(kioslaverc);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // The reader is expected to give all five switches each time, with those that are off at 0, so
    // the full map is built here and only the listed ones are raised.
    const auto switches = [](std::initializer_list<std::pair<const char *, int>> on) {
        QVariantMap map{{u"HTTPEnable"_s, 0},
                        {u"HTTPSEnable"_s, 0},
                        {u"SOCKSEnable"_s, 0},
                        {u"ProxyAutoConfigEnable"_s, 0},
                        {u"ProxyAutoDiscoveryEnable"_s, 0}};
        for (const auto &[key, value] : on) {
            map[QString::fromLatin1(key)] = value;
        }
        return map;
    };
    // Hosts count only in a manual mode: the GNOME and KDE rows that are off keep a host and still
    // give no switch. An empty variable or host counts as unset, and a ProxyType outside the proxy
    // section is ignored.
    const struct
    {
        const char *name;
        QStringList environment;
        QByteArray gnome;
        QByteArray kde;
        QVariantMap expected;
    } cases[] = {
        {"nothing set", {}, {}, {}, switches({})},
        {"variables",
         {u"https_proxy=http://p:1"_s, u"ALL_PROXY=socks5://p:2"_s},
         {},
         {},
         switches({{"HTTPSEnable", 1}, {"SOCKSEnable", 1}})},
        {"empty variable", {u"http_proxy="_s}, {}, {}, switches({})},
        {"GNOME manual",
         {},
         "org.gnome.system.proxy mode 'manual'\norg.gnome.system.proxy.http host 'proxy'\norg.gnome.system.proxy.socks "
         "host ''\n",
         {},
         switches({{"HTTPEnable", 1}})},
        {"GNOME automatic with a script",
         {},
         "org.gnome.system.proxy mode 'auto'\norg.gnome.system.proxy autoconfig-url 'http://w/p.pac'\n",
         {},
         switches({{"ProxyAutoConfigEnable", 1}})},
        {"GNOME automatic without one",
         {},
         "org.gnome.system.proxy mode 'auto'\norg.gnome.system.proxy autoconfig-url ''\n",
         {},
         switches({{"ProxyAutoDiscoveryEnable", 1}})},
        {"GNOME off with hosts left",
         {},
         "org.gnome.system.proxy mode 'none'\norg.gnome.system.proxy.http host 'proxy'\n",
         {},
         switches({})},
        {"KDE manual",
         {},
         {},
         "[Proxy Settings]\nProxyType=1\nhttpsProxy=http://p 8080\nhttpProxy=\n",
         switches({{"HTTPSEnable", 1}})},
        {"KDE script",
         {},
         {},
         "[Other]\nProxyType=1\n[Proxy Settings]\nProxyType=2\n",
         switches({{"ProxyAutoConfigEnable", 1}})},
        {"KDE off", {}, {}, "[Proxy Settings]\nProxyType=0\nhttpProxy=http://p 8080\n", switches({})},
    };
    for (const auto &c : cases) {
        // Removes the file of the case before, so a case without KDE text has no file at all and
        // not an empty one.
        QFile::remove(kioslaverc);
        if (!c.kde.isEmpty()) {
            writeKde(c.kde);
        }
        runner::ProxySettingsSource::Options options;
        options.environment = QProcessEnvironment();
        for (const QString &variable : c.environment) {
            options.environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        }
        options.kioslaverc = kioslaverc;
        const QByteArray gnome = c.gnome;
        options.gnomeSettings = [gnome]() -> std::optional<QByteArray> {
            // An empty text stands for GNOME settings that are not available, which the reader
            // takes as an absent value.
            return gnome.isEmpty() ? std::nullopt : std::optional<QByteArray>(gnome);
        };
        // The result must be present even when nothing is set: no proxy is an answer, while absent
        // settings would mean they can't be read.
        EXPECT_EQ(runner::ProxySettingsSource(options).read(), std::optional<QVariantMap>(c.expected)) << c.name;
    }
}

TEST(ProxySettingsSource, ReadsGnomeSettingsThroughGsettings)
{
    if (QStandardPaths::findExecutable(u"gsettings"_s).isEmpty()) {
        GTEST_SKIP() << "no gsettings";
    }
    QTemporaryDir config;
    // The keyfile backend of GSettings looks for its file at this path below XDG_CONFIG_HOME,
    // which is set to the temporary directory further down.
    QDir().mkpath(config.filePath(u"glib-2.0/settings"_s));
    QFile keyfile(config.filePath(u"glib-2.0/settings/keyfile"_s));
    ASSERT_TRUE(keyfile.open(QIODevice::WriteOnly));
    keyfile.write("[system/proxy]\nmode='manual'\n\n[system/proxy/socks]\nhost='10.0.0.1'\n");
    // Closed before the read, as another process opens the file and would miss text still in the
    // buffer.
    keyfile.close();
    runner::ProxySettingsSource::Options options;
    // Starts from the real environment, which gsettings needs to run, and then points it at the
    // keyfile. This leaves the user's own settings out of the test.
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(u"GSETTINGS_BACKEND"_s, u"keyfile"_s);
    options.environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
    // Proxy variables of the machine would raise switches of their own. Both spellings are removed
    // because both are read.
    for (const QString &variable : {u"http_proxy"_s, u"https_proxy"_s, u"all_proxy"_s}) {
        options.environment.remove(variable);
        options.environment.remove(variable.toUpper());
    }
    // Nothing is written at this path, so no KDE settings mix with the GNOME ones.
    options.kioslaverc = config.filePath(u"kioslaverc"_s);
    const std::optional<QVariantMap> read = runner::ProxySettingsSource(options).read();
    ASSERT_TRUE(read);
    if (read->value(u"SOCKSEnable"_s) == 0) {
        GTEST_SKIP() << "the proxy schema is not installed";
    }
    EXPECT_EQ(read->value(u"SOCKSEnable"_s), 1);
    // The mode is manual, but no HTTP host is given, so that switch stays at 0.
    EXPECT_EQ(read->value(u"HTTPEnable"_s), 0);
}

TEST(GeoResponse, ParseResponse)
{
    // Its 42 bytes match the rows that declare 42 in an odd form. The malformed ones are therefore
    // refused for how the number is written and not for a body of another length.
    const QByteArray body42(42, 'b');
    // The length must be a whole number from 1 to 65536 and equal the bytes after the head: "{}"
    // passes with 2 and fails with 3. A sign and blanks around the number are allowed, so a tab,
    // "+42", a space and a no-break space read as 42. Of two lengths the first decides, which is
    // why 2 followed by 3 still gives the body.
    const struct
    {
        const char *name;
        QByteArray response;
        std::optional<QByteArray> body;
    } cases[] = {
        {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", QByteArray("{}")},
        {"status without trailing space", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\n{}", std::nullopt},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n{}", std::nullopt},
        {"204", "HTTP/1.1 204 No Content\r\nContent-Length: 2\r\n\r\n{}", std::nullopt},
        {"no end of head", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n{}", std::nullopt},
        {"transfer-encoding in any case",
         "HTTP/1.1 200 OK\r\nTRANSFER-encoding: identity\r\nContent-Length: 2\r\n\r\n{}", std::nullopt},
        {"signed length with blanks", "HTTP/1.1 200 OK\r\ncontent-length: \t+42 \xc2\xa0\r\n\r\n" + body42, body42},
        {"length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", std::nullopt},
        {"length -1", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", std::nullopt},
        {"length 42abc", "HTTP/1.1 200 OK\r\nContent-Length: 42abc\r\n\r\n" + body42, std::nullopt},
        {"length 4 2", "HTTP/1.1 200 OK\r\nContent-Length: 4 2\r\n\r\n" + body42, std::nullopt},
        {"empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n{}", std::nullopt},
        {"length beyond 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n{}", std::nullopt},
        {"length above 65536", "HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n{}", std::nullopt},
        {"no length", "HTTP/1.1 200 OK\r\n\r\n{}", std::nullopt},
        {"first of two lengths counts", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         QByteArray("{}")},
        {"body a byte longer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{} ", std::nullopt},
        {"body a byte shorter", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n{}", std::nullopt},
        {"head not UTF-8", "HTTP/1.1 200 OK\r\nX: \xff\r\nContent-Length: 2\r\n\r\n{}", std::nullopt},
    };
    for (const auto &c : cases) {
        // An absent result means the response was refused. No row expects an empty body, as a
        // length of 0 is refused too.
        EXPECT_EQ(runner::PhysicalGeoQuery::parseResponse(c.response), c.body) << c.name;
    }
}

} // namespace

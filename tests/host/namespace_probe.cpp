// The probe channel on the real network sources, for the namespace test:
// run inside a network namespace, it answers each "round" line on standard
// input with one line per probe ("identity", "address", "dns", "geo", each
// followed by its answer, "-" for none) and ends at "quit". With "--monitor"
// it prints a "report <n>" line for each report of the path monitor and
// answers "flush" lines on standard input.
//   namespace_probe <interface> <resolver> <dns port> <geo port> <CA file>
//   namespace_probe --monitor
#include <array>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>
#include <QtCore/QVariantMap>
#include <QtNetwork/QSslCertificate>

#include <unistd.h>

#include "common/future_ext.h"
#include "common/host_channels.h"
#include "common/method_channel.h"
#include "network_sources.h"
#include "operations_ipv6_bridge.h"
#include "serial_queue.h"

using namespace Qt::StringLiterals;
namespace names = common::host_channels;

namespace {

QVariant call(common::BinaryMessenger &messenger, const QString &method, const QVariant &arguments = {})
{
    const common::MethodChannel channel(names::operationsIpv6, &messenger);
    auto reply = std::make_shared<std::optional<common::MethodResult>>();
    common::detach([](common::MethodChannel channel, QString method, QVariant arguments,
                      std::shared_ptr<std::optional<common::MethodResult>> out) -> QCoro::Task<void> {
        *out = co_await channel.invokeMethod(method, arguments);
    }(channel, method, arguments, reply));
    QDeadlineTimer deadline(10000);
    while (!reply->has_value() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return reply->has_value() && (*reply)->isSuccess() ? (*reply)->value : QVariant();
}

QString text(const QVariant &value)
{
    if (!value.isValid()) {
        return u"-"_s;
    }
    if (value.typeId() == QMetaType::QByteArray) {
        return QString::fromLatin1(value.toByteArray().toHex());
    }
    return value.toString();
}

// A 29-byte query for the AAAA records of example.com.
QByteArray query()
{
    return QByteArray::fromHex("beef01000001000000000000")
           + QByteArray("\x07"
                        "example\x03"
                        "com",
                        13)
           + QByteArray::fromHex("001c0001");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--monitor") {
        runner::SerialQueue queue(u"monitor"_s);
        runner::NetlinkPathMonitor monitor([] { return runner::readLinuxPath(runner::InterfaceTypes()); });
        auto reports = std::make_shared<std::atomic_int>(0);
        monitor.start(queue,
                      [reports](const runner::NetworkPath &) { std::cout << "report " << ++*reports << std::endl; });
        // Each "flush" line is answered with "flushed" once the changes the
        // kernel has queued by then have been read and reported.
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray pending;
        QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
            std::array<char, 256> buffer{};
            const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (got <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(buffer.data(), got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                if (pending.left(end).trimmed() == "flush") {
                    monitor.whenSettled([] { std::cout << "flushed" << std::endl; });
                }
                pending.remove(0, end + 1);
            }
        });
        return QCoreApplication::exec();
    }
    if (argc != 6) {
        std::cerr << "usage: namespace_probe <interface> <resolver> <dns port> <geo port> <CA file>\n";
        return 2;
    }
    const QString interface = QString::fromLocal8Bit(argv[1]);
    runner::LinuxNetworkSources::Options sources;
    // The veth link stands for a wired Ethernet card.
    sources.types = runner::InterfaceTypes(u"/sys/class/net"_s, {{interface, runner::InterfaceType::wired}});
    sources.proxySettings = runner::ProxySettingsSource(runner::ProxySettingsSource::Options{
        QProcessEnvironment(), u"/nonexistent/kioslaverc"_s, [] { return std::optional<QByteArray>(); }});
    runner::OperationsIPv6Bridge::Options options;
    options.resolvers = {QString::fromLocal8Bit(argv[2])};
    options.dns.port = static_cast<quint16>(QByteArray(argv[3]).toUInt());
    options.geo.host = u"localhost"_s;
    options.geo.port = static_cast<quint16>(QByteArray(argv[4]).toUInt());
    options.geo.extraCaCertificates = QSslCertificate::fromPath(QString::fromLocal8Bit(argv[5]));
    common::BinaryMessenger messenger;
    const runner::OperationsIPv6Bridge bridge(
        messenger, std::make_shared<runner::LinuxNetworkSources>(std::move(sources)), options);

    std::string line;
    while (std::getline(std::cin, line) && line == "round") {
        // The first reading starts the path monitor; its first report follows.
        QVariant identity;
        QDeadlineTimer settle(3000);
        while (!identity.isValid() && !settle.hasExpired()) {
            identity = call(messenger, names::probeNetworkIdentity);
        }
        const QVariantMap withIdentity{{names::probeIdentityKey, identity.toString()}};
        const QVariant address = call(messenger, names::probeEligibleAddress, withIdentity);
        QVariantMap dns = withIdentity;
        dns.insert(names::probeServerKey, options.resolvers.front());
        dns.insert(names::probeSourceKey, address.toString());
        dns.insert(names::probePacketKey, query());
        const QVariant reply = call(messenger, names::probeQueryDns, dns);
        const QVariant geo = call(messenger, names::probeQueryGeo, withIdentity);
        std::cout << "identity " << text(identity).toStdString() << "\naddress " << text(address).toStdString()
                  << "\ndns " << text(reply).toStdString() << "\ngeo " << text(geo).toStdString() << std::endl;
    }
    return 0;
}

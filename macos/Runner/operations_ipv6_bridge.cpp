/*
 * Answers the probe channel by checking each call and passing it to the identity reader or to a
 * one-shot query. The handler runs the checks itself, while the identity reading goes to a serial
 * queue because it may block. Results travel back through a post to the main thread. The queue,
 * the sources and the identity holder sit in one shared core, which the handler holds only weakly.
 */
#include "operations_ipv6_bridge.h"

#include <QtCore/QVariantMap>

#include "common/host_channels.h"
#include "common/method_channel.h"
#include "network_sources.h"
#include "operations_network_identity.h"
#include "serial_queue.h"

using namespace Qt::StringLiterals;

namespace runner {

namespace {

namespace names = common::host_channels;

constexpr qsizetype minPacketBytes = 12;
// Both bounds are inclusive: 12 and 512 bytes pass, 11 and 513 get an empty reply.
constexpr qsizetype maxPacketBytes = 512;

// Answers on the main thread: the value, or nothing.
void answer(const common::ReplyCallback &reply, QVariant value)
{
    // The value is moved into the task, as the caller's copy may be gone by the time the main
    // thread runs it.
    postToMainThread([reply, value = std::move(value)] { reply(common::MethodResult::success(value)); });
}

} // namespace

OperationsIPv6Bridge::Options::Options()
{
    // Fills in the default list; a caller can change it before handing the options over.
    for (const QString &resolver : names::probeResolvers) {
        resolvers.append(resolver);
    }
}

// Held strongly by the bridge and by each identity task on the queue, so a task already posted can
// finish after the bridge is gone.
struct OperationsIPv6Bridge::Core
{
    ProbeContext context;
    Options options;
};

OperationsIPv6Bridge::OperationsIPv6Bridge(common::BinaryMessenger &messenger, std::shared_ptr<NetworkSources> sources)
    : OperationsIPv6Bridge(messenger, std::move(sources), Options())
{ }

OperationsIPv6Bridge::OperationsIPv6Bridge(common::BinaryMessenger &messenger, std::shared_ptr<NetworkSources> sources,
                                           Options options)
    : _messenger(messenger), _core(std::make_shared<Core>())
{
    auto queue = std::make_shared<SerialQueue>(u"qel.operations_ipv6"_s);
    // Read before the options are moved away below. The argument of value_or is evaluated either
    // way, so the process key is drawn even when the options bring their own.
    const SipHash::Key key = options.key.value_or(OperationsNetworkIdentity::processKey());
    _core->context = {queue, sources, std::make_shared<IdentityHolder>(queue, sources, key)};
    _core->options = std::move(options);

    const common::MethodChannel channel(names::operationsIpv6, &_messenger);
    channel.setMethodCallHandler(
        [weak = std::weak_ptr<Core>(_core)](const common::MethodCall &call, const common::ReplyCallback &reply) {
        // The messenger keeps the handler, so a strong capture would keep the core alive for as
        // long as the channel is set. Once the core is gone a call gets an empty success.
        const std::shared_ptr<Core> core = weak.lock();
        if (!core) {
            reply(common::MethodResult::success());
            return;
        }
        const QString &method = call.method;
        // Unknown names are turned away before the arguments are looked at, so they get "not
        // implemented" whatever they carry.
        if (method != names::probeQueryDns && method != names::probeEligibleAddress && method != names::probeQueryGeo
            && method != names::probeNetworkIdentity) {
            reply(common::MethodResult::notImplemented());
            return;
        }
        if (method == names::probeNetworkIdentity) {
            // This call needs no arguments. The task holds the core strongly, and a missing token
            // is answered as an empty value.
            core->context.queue->post([core, reply] {
                const std::optional<QString> token = core->context.identity->get().current();
                answer(reply, token ? QVariant(*token) : QVariant());
            });
            return;
        }
        const QVariantMap arguments = call.arguments.toMap();
        const QVariant expected = arguments.value(names::probeIdentityKey);
        // toMap gives an empty map for any other type, so the type of the arguments is checked on
        // the original value. Without an expected token as text no query starts.
        if (call.arguments.typeId() != QMetaType::QVariantMap || expected.typeId() != QMetaType::QString) {
            reply(common::MethodResult::success());
            return;
        }
        const auto completion = [reply](QVariant value) { answer(reply, std::move(value)); };
        if (method == names::probeQueryGeo) {
            const auto query =
                PhysicalGeoQuery::create(core->context, core->options.geo, expected.toString(), completion);
            query->start();
            return;
        }
        const QVariant server = arguments.value(names::probeServerKey);
        const QVariant source = arguments.value(names::probeSourceKey);
        const QVariant packet = arguments.value(names::probePacketKey);
        const QString serverText = server.typeId() == QMetaType::QString ? server.toString() : QString();
        // A source of the wrong type becomes none, which the check below refuses for a DNS query.
        const std::optional<QString> sourceText =
            source.typeId() == QMetaType::QString ? std::optional<QString>(source.toString()) : std::nullopt;
        const QByteArray packetBytes = packet.typeId() == QMetaType::QByteArray ? packet.toByteArray() : QByteArray();
        const bool addressOnly = method == names::probeEligibleAddress;
        // The resolver must match an entry exactly as text, so another spelling of the same
        // address is refused. An address-only call skips these checks, because below it passes on
        // none of the three values.
        if (!addressOnly
            && (!core->options.resolvers.contains(serverText) || packetBytes.size() < minPacketBytes
                || packetBytes.size() > maxPacketBytes || !sourceText)) {
            reply(common::MethodResult::success());
            return;
        }
        const auto query = std::make_shared<IPv6DNSQuery>(
            core->context, core->options.dns, addressOnly ? QString() : serverText,
            addressOnly ? QByteArray() : packetBytes, addressOnly ? std::nullopt : sourceText, addressOnly,
            expected.toString(), completion);
        query->start();
    });
}

OperationsIPv6Bridge::~OperationsIPv6Bridge()
{
    // An empty handler takes the channel down before the core is released.
    _messenger.setHandler(names::operationsIpv6, {});
}

} // namespace runner

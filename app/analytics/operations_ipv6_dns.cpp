/*
 * Finds out whether IPv6 reaches the internet from a given source address by asking public
 * resolvers one small DNS question. check() first filters the address, then for each resolver
 * builds a query, hands it to the caller's QueryFunction and judges the bytes that come back.
 * Sending is left to that function; the code here only builds and checks packets.
 */
#include "operations_ipv6_dns.h"

#include <algorithm>

#include "analytics/operations_constants.h"
#include "common/future_ext.h"
#include "common/random_source.h"

namespace analytics {

namespace {

struct Prefix
{
    const char *network;
    int length;
};

bool inPrefix(const QHostAddress &address, const Prefix &prefix)
{
    return address.isInSubnet(QHostAddress(QString::fromLatin1(prefix.network)), prefix.length);
}

} // namespace

bool isOperationsPublicIpv6(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return false;
    }
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // The mask keeps the top three bits, which must be 001, so the first byte lies between 0x20
    // and 0x3F. A link-local fe80:: address gives 0xE0 and fails.
    if ((bytes[0] & 0xE0) != 0x20) {
        return false;
    }
    // Ranges inside 2000::/3 that still do not count. 2001::/23 ends at 2001:1ff, so 2001:db8::/32
    // needs its own entry.
    static const Prefix excluded[] = {
        {"2001:db8::", 32}, {"3fff::", 20}, {"3ffe::", 16}, {"2001::", 23}, {"2002::", 16}};
    return std::none_of(std::begin(excluded), std::end(excluded),
                        [&](const Prefix &prefix) { return inPrefix(address, prefix); });
}

// Numbers go out high byte first. With the two labels the packet has 35 bytes: 12 of header, 10 +
// 8 + 1 of name, 4 of type and class.
QByteArray buildDnsQuery(quint16 identifier)
{
    QByteArray query;
    query.append(char(identifier >> 8)).append(char(identifier & 0xFF));
    query.append(char(0x01)).append(char(0x00));
    query.append(char(0x00)).append(char(0x01));
    query.append(6, char(0x00));
    for (const char *label : questionLabels) {
        const QByteArray text(label);
        query.append(char(text.size())).append(text);
    }
    query.append(char(0x00));
    query.append(char(0x00)).append(char(0x01));
    query.append(char(0x00)).append(char(0x01));
    return query;
}

bool isAcceptedDnsReply(const QByteArray &query, const QByteArray &reply)
{
    const qsizetype n = query.size();
    const qsizetype length = reply.size();
    const auto byte = [&](qsizetype index) { return quint8(reply.at(index)); };
    // Also keeps the fixed-position reads below inside the reply.
    if (n < 12 || length < n + 12) {
        return false;
    }
    if (reply.at(0) != query.at(0) || reply.at(1) != query.at(1)) {
        return false;
    }
    // The mask ignores the authoritative and recursion-desired bits: 0x81 passes, while 0x83
    // leaves 0x82, a truncated reply, and fails.
    if ((byte(2) & 0xFA) != 0x80 || (byte(3) & 0x0F) != 0) {
        return false;
    }
    if (byte(4) != 0 || byte(5) != 1) {
        return false;
    }
    if (byte(6) == 0 && byte(7) == 0) {
        return false;
    }
    if (reply.mid(12, n - 12) != query.mid(12, n - 12)) {
        return false;
    }
    qsizetype p = n;
    if (byte(p) < 0xC0) {
        // Steps over the labels to find where the name ends; a length above 63 is not a plain
        // label.
        while (true) {
            if (p >= length) {
                return false;
            }
            const quint8 label = byte(p);
            if (label == 0) {
                ++p;
                break;
            }
            if (label > 63) {
                return false;
            }
            p += 1 + label;
            if (p > length) {
                return false;
            }
        }
    } else {
        if (p + 1 >= length || (byte(p) & 0x3F) != 0 || byte(p + 1) != 12) {
            return false;
        }
        p += 2;
    }
    if (length < p + 10) {
        return false;
    }
    // Type, class, time to live and length take 10 bytes; the last two hold the data length, so 00
    // 04 means 4.
    const qsizetype dataLength = qsizetype(byte(p + 8)) * 256 + byte(p + 9);
    return length >= p + 10 + dataLength;
}

OperationsIpv6DnsProbe::OperationsIpv6DnsProbe(QueryFunction query) : _query(std::move(query)) { }

QCoro::Task<std::optional<bool>> OperationsIpv6DnsProbe::check(QString source) const
{
    // The copy keeps the function and its captures alive while this coroutine is suspended.
    const QueryFunction query = _query;
    if (!isOperationsPublicIpv6(QHostAddress(source))) {
        co_return std::nullopt;
    }
    for (const QString &resolver : resolverAddresses) {
        // A new identifier for each resolver, so a late reply to the first query is unlikely to
        // match the second.
        const auto identifier = quint16(common::SecureRandomSource::instance().bounded(65536));
        const QByteArray packet = buildDnsQuery(identifier);
        std::optional<QByteArray> reply;
        try {
            auto asked = common::withTimeout<std::optional<QByteArray>>(
                query(source, QHostAddress(resolver), packet, limits::dnsCallLimit), limits::dnsCallLimit,
                [] { return std::optional<QByteArray>(); });
            reply = co_await std::move(asked);
        } catch (...) {
            // An error counts as no reply, and the next resolver gets its turn.
            reply.reset();
        }
        if (reply && isAcceptedDnsReply(packet, *reply)) {
            co_return true;
        }
    }
    co_return std::nullopt;
}

} // namespace analytics

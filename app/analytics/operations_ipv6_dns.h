#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtNetwork/QHostAddress>

#include <qcoro/qcorotask.h>

namespace analytics {

// A public IPv6 address: in 2000::/3 and outside 2001:db8::/32, 3fff::/20,
// 3ffe::/16, 2001::/23 and 2002::/16.
[[nodiscard]] bool isOperationsPublicIpv6(const QHostAddress &address);

// The query for an A record of the probe's question with `identifier`,
// recursion desired.
[[nodiscard]] QByteArray buildDnsQuery(quint16 identifier);

// Whether `reply` answers `query`: same identifier, a response without
// truncation and with response code 0, exactly one question that comes back
// byte for byte, at least one answer whose name is the question (as labels
// or the pointer 0xC0 0x0C) and whose fixed part and data fit.
[[nodiscard]] bool isAcceptedDnsReply(const QByteArray &query, const QByteArray &reply);

// Whether IPv6 reaches the internet from one source address: a DNS query to
// each public resolver in turn, from that address.
class OperationsIpv6DnsProbe
{
public:
    // (source text, resolver, query bytes, time limit) → the reply or none.
    using QueryFunction = std::function<QCoro::Task<std::optional<QByteArray>>(QString, QHostAddress, QByteArray,
                                                                               std::chrono::milliseconds)>;

    explicit OperationsIpv6DnsProbe(QueryFunction query);

    // True when a resolver's reply passes the check; none otherwise.
    [[nodiscard]] QCoro::Task<std::optional<bool>> check(QString source) const;

private:
    QueryFunction _query;
};

} // namespace analytics

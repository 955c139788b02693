#pragma once

#include <map>

#include <QtCore/QByteArray>

#include "network_identity.h"
#include "probe_query.h"

class QSocketNotifier;

namespace runner {

// The two IPv6 probes over the physical interface that carries IPv6:
// "eligibleAddress" answers that interface's global address as text;
// "queryDns" sends the caller's query datagram unchanged to an allowed
// resolver from that interface and answers the reply datagram. None on every
// failure.
class IPv6DNSQuery final : public ProbeQuery
{
public:
    struct Options
    {
        quint16 port = 53;
        common::Duration timeLimit{3000};
    };

    static constexpr qsizetype minReplyBytes = 12;
    static constexpr qsizetype maxReplyBytes = 4096;

    // `addressOnly` for "eligibleAddress"; `server`, `packet` and `source`
    // are the admitted arguments of "queryDns".
    IPv6DNSQuery(ProbeContext context, Options options, QString server, QByteArray packet,
                 std::optional<QString> source, bool addressOnly, QString expected, Completion completion);
    ~IPv6DNSQuery() override;

    // Each interface that is up, not loopback, with a global unicast IPv6
    // address, and the text of its last such address; none when the list
    // could not be read.
    [[nodiscard]] static std::optional<std::map<QString, QString>>
    globalIPv6Interfaces(const std::optional<QList<InterfaceEntry>> &interfaces);
    // 2000::/3 outside 2002::/16, 2001::/23, 2001:db8::/32, 3ffe::/16 and 3fff::/20.
    [[nodiscard]] static bool isGlobalUnicast(const QHostAddress &address);

private:
    void startOnPath(const NetworkPath &path) override;
    void closeConnection() override;

    void _exchange(const PathInterface &chosen);
    void _onReadable();

    Options _options;
    QString _server;
    QByteArray _packet;
    std::optional<QString> _source;
    bool _addressOnly;
    int _fd = -1;
    QSocketNotifier *_reading = nullptr;
};

} // namespace runner

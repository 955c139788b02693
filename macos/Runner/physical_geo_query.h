#pragma once

#include <QtCore/QByteArray>
#include <QtNetwork/QSslCertificate>

#include "probe_query.h"

class QSocketNotifier;
class QSslSocket;

namespace runner {

// One HTTPS request to the geolocation service over the physical Wi-Fi or
// wired interface that carries the default routes; the answer is the body
// of a complete 200 reply, or none.
class PhysicalGeoQuery final : public ProbeQuery
{
public:
    struct Options
    {
        QString host = QStringLiteral("ipwho.is");
        quint16 port = 443;
        common::Duration timeLimit{6000};
        // Trusted besides the system's authorities (tests).
        QList<QSslCertificate> extraCaCertificates;
    };

    static constexpr qsizetype maxResponseBytes = 65536;
    static constexpr qsizetype maxReadBytes = 8192;

    [[nodiscard]] static std::shared_ptr<PhysicalGeoQuery> create(ProbeContext context, Options options,
                                                                  QString expected, Completion completion);
    ~PhysicalGeoQuery() override;

    // The body of a whole reply: "HTTP/1.1 200 ", no Transfer-Encoding, the
    // first Content-Length of 1 to 65536 equal to the body's length.
    [[nodiscard]] static std::optional<QByteArray> parseResponse(QByteArrayView response);
    // The request, sent as it is.
    [[nodiscard]] static QByteArray request(const QString &host);

    PhysicalGeoQuery(ProbeContext context, Options options, QString expected, Completion completion);

private:
    void startOnPath(const NetworkPath &path) override;
    void closeConnection() override;

    void _connect(const PathInterface &chosen);
    void _ready();
    void _receive();
    void _endOfStream();

    Options _options;
    int _fd = -1;
    QSocketNotifier *_connecting = nullptr;
    QSslSocket *_socket = nullptr;
    bool _hasConnection = false;
    QByteArray _response;
};

} // namespace runner

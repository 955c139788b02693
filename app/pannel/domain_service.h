#pragma once

#include <memory>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace pannel {

// Address discovery: reads the endpoint list and gives the first listed
// candidate that answers the panel's public configuration endpoint. The list
// and each probe are limited to 4 s and probed one after the other, so a
// discovery lasts at most 4 s plus 4 s per candidate. Both take the ordinary
// proxy decision: their hosts are not direct hosts.
class DomainService
{
public:
    explicit DomainService(QString endpointListUrl);

    // The first candidate that passes its probe, in its accepted form; none
    // when none passes. The list unreachable, not 200, not a JSON array, an
    // element that is not an object or whose "url" is not a text: none at
    // once, no later candidate tried. A "url" that is not an accepted origin
    // is skipped like a candidate that fails its probe. Never raises.
    [[nodiscard]] QCoro::Task<std::optional<QString>> fetchValidDomain() const;

private:
    // Whether origin + the configuration path answers 200 within 4 s.
    [[nodiscard]] static QCoro::Task<bool> _checkDomainAccessibility(std::shared_ptr<QNetworkAccessManager> client,
                                                                     QString origin);
    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    _fetchValidDomain(std::shared_ptr<QNetworkAccessManager> client, QString endpointListUrl);

    std::shared_ptr<QNetworkAccessManager> _client;
    QString _endpointListUrl;
};

// A listed candidate as an origin: only "https://host[:port]" is accepted,
// with one trailing "/" trimmed; none for anything else (another scheme, a
// path, a query, user information, no host).
[[nodiscard]] std::optional<QString> acceptedCandidateOrigin(const QString &listed);

} // namespace pannel

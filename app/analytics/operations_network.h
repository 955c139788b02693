#pragma once

#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include "analytics/operations_io.h"

namespace analytics {

enum class GeoProviderFormat {
    // A flat object: "success", "error", "country_code", "region_code",
    // "region", "city", "isp", "asn", and an optional "connection" object
    // with "isp" and "asn".
    lookupJson
};

// The geolocation lookup the host asks; its name is the "source" of every
// location.
struct GeoProvider
{
    QString name;
    GeoProviderFormat format = GeoProviderFormat::lookupJson;

    [[nodiscard]] static const GeoProvider &instance();
};

// Turns a lookup's reply into a location. Every text passes the text rule
// first, which keeps addresses, e-mail-like and URL-like values out of the
// statistics.
class OperationsGeoNormalizer
{
public:
    // None when the lookup failed, or its country is not an assigned code.
    [[nodiscard]] static std::optional<OperationsGeo> parse(const Json &json, const GeoProvider &provider,
                                                            const QDateTime &time);

    // None for a value that is not a text, that holds a control character,
    // "@", "/", ":" or a dotted quad, or that is empty or longer than 80
    // code points once trimmed and its white space runs made single spaces.
    [[nodiscard]] static std::optional<QString> text(const Json &value);
    [[nodiscard]] static bool isCountryCode(const QString &code);
    // The two-letter code of a mainland Chinese province, from a code
    // (optionally "CN-") or an English name.
    [[nodiscard]] static std::optional<QString> province(const QString &candidate);
};

} // namespace analytics

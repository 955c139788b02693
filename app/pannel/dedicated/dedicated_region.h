#pragma once

#include <optional>

#include <QtCore/QString>

#include "pannel/dedicated/dedicated_models.h"

// How a region is named in the user's language: the city and country
// tables of the catalogue, the label "Country · City" and the city of a
// machine in the catalog. The texts are read from the current localization
// at each call.

namespace pannel::dedicated {

// The key of a city: lower case, accents folded, letters a to z only
// ("São Paulo" gives "saopaulo").
[[nodiscard]] QString cityKey(const QString &city);
// The localized city; a trailing number stays ("Tokyo 2"); a city outside
// the table comes back trimmed; none or blank gives "".
[[nodiscard]] QString dedicatedCityName(const std::optional<QString> &city);
// The localized country of a code; the upper-cased code outside the table.
[[nodiscard]] QString dedicatedCountryName(const std::optional<QString> &code);
// Country " · " city, or the one of them that is not empty, else `fallback`.
[[nodiscard]] QString dedicatedRegionLabel(const std::optional<QString> &city,
                                           const std::optional<QString> &countryCode, const QString &fallback);
// The city of the machine's region among the offers of its kind, in
// catalog order; none without a catalog or region.
[[nodiscard]] std::optional<QString> dedicatedCityForMachine(const DedicatedMachine &machine,
                                                             const std::optional<DedicatedCatalog> &catalog);

} // namespace pannel::dedicated

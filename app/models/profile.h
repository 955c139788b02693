#pragma once

// Profiles, their usage figures and the records of how their rules change.

#include <optional>

#include "models/generated/profile.h"

namespace models {

namespace ProfilesExt {
// The first profile with the id, or none.
[[nodiscard]] std::optional<Profile> getProfile(const ImmutableList<Profile> &profiles, const QString &id);
} // namespace ProfilesExt

} // namespace models

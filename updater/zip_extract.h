// Unpacking of the update package into the staging directory and the signed
// build number it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace installer {

// Recreates `stagingDir` and unpacks the package into it. Entries are
// streamed; nothing is written outside the staging directory or through a
// symbolic link, and link targets must stay inside the bundle that holds them.
[[nodiscard]] Status extract_zip(const std::string &packageZip, const std::string &stagingDir);

// The build number in QEL_BUILD at the root of the staging directory.
[[nodiscard]] std::optional<std::uint64_t> authoritative_build(const std::string &stagingDir);

// The components of an entry name after walking "." and ".." lexically, or
// none when the name is rooted or climbs above its start.
[[nodiscard]] std::optional<std::vector<std::string>> normalizedEntryComponents(std::string_view name);

// Whether a link at the entry path `linkComponents` may point to `target`: a
// relative path whose ".." steps all come first and never leave the top-level
// entry that holds the link (the staging root for a link at the top).
[[nodiscard]] bool symlinkTargetIsContained(const std::vector<std::string> &linkComponents, std::string_view target);

} // namespace installer

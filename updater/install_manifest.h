// The install manifest that the application writes for the installer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace installer {

struct InstallManifest
{
    std::uint32_t schema = 0;
    std::string package_zip;
    std::string package_sha256;
    std::string signature;
    std::string install_dir;
    std::string exe_name;
    std::vector<std::string> wait_processes;
    std::uint64_t to_build = 0;
    std::uint64_t from_build = 0;
    std::string updates_dir;

    // Reads and checks the manifest at the given path.
    [[nodiscard]] static Result<InstallManifest> load(const std::string &path);
    // Parses manifest text (the part of load after reading the file).
    [[nodiscard]] static Result<InstallManifest> parse(std::string_view text);
    // True when the bundle name may be joined to the installation directory.
    [[nodiscard]] static bool exe_name_is_safe(std::string_view name);
};

} // namespace installer

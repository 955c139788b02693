// libFuzzer target: what the installer program reads: its JSON reader and
// the install manifest over any text, the names and link targets of package
// entries, and a whole package unpacked into a scratch folder (the listing
// of its entries included). What the JSON reader accepts another reader
// parses too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "install_manifest.h"
#include "json_reader.h"
#include "zip_extract.h"

namespace {

// A scratch folder of this process, below the current one.
const std::filesystem::path &scratch()
{
    static const std::filesystem::path folder =
        std::filesystem::current_path() / ("installer_scratch." + std::to_string(::getpid()));
    return folder;
}

void unpack(std::string_view bytes)
{
    const std::filesystem::path package = scratch() / "package.zip";
    const std::filesystem::path staging = scratch() / "staging";
    std::filesystem::create_directories(scratch());
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    (void)installer::extract_zip(package.string(), staging.string());
    (void)installer::authoritative_build(staging.string());
    // Nothing lands beside the staging folder.
    for (const auto &entry : std::filesystem::directory_iterator(scratch())) {
        if (entry.path() != package && entry.path() != staging) {
            __builtin_trap();
        }
    }
    std::filesystem::remove_all(staging);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const installer::Result<installer::JsonValue> json = installer::parseJson(text);
    if (json.ok()) {
        try {
            (void)nlohmann::json::parse(text);
        } catch (const nlohmann::json::out_of_range &) {
            // A number beyond a double's range ("28e888"): valid JSON that
            // the other reader cannot hold; this one keeps its text.
        } catch (const nlohmann::json::parse_error &) {
            __builtin_trap();
        }
    }
    (void)installer::InstallManifest::parse(text);
    (void)installer::isValidUtf8(text);
    const std::size_t cut = text.find('\n');
    const std::string_view name = text.substr(0, cut);
    if (const auto components = installer::normalizedEntryComponents(name)) {
        (void)installer::symlinkTargetIsContained(*components,
                                                  cut == std::string_view::npos ? "" : text.substr(cut + 1));
    }
    // A package: the local file header's signature.
    if (text.starts_with("PK")) {
        unpack(text);
    }
    return 0;
}

// libFuzzer target: the body of a profile, downloaded or imported, as the
// stand-in core reads it before anything else does: the YAML reader into
// JSON, the profile check, and loading the checked profile into the model
// (groups, members, providers; a provider's relative path stays below the
// home folder given). What the check accepts the model loads without error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "standin_model.h"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    standin::Json profile;
    try {
        profile = standin::parseYamlText(text);
    } catch (const std::runtime_error &) {
        return 0;
    }
    if (!standin::validateProfile(profile).empty()) {
        return 0;
    }
    standin::Model model;
    const std::string failure =
        model.load(profile, standin::Json::object(), QStringLiteral("/nonexistent-fuzz-home"), 1'700'000'000'000);
    if (!failure.empty()) {
        std::fprintf(stderr, "checked, then refused: %s\n", failure.c_str());
        __builtin_trap();
    }
    (void)model.proxiesObject();
    (void)model.providersArray();
    return 0;
}

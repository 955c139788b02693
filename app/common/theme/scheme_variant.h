#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace theme {

// How a colour scheme is derived from its seed colour. The names are the
// stored texts of the theme settings.
enum class SchemeVariant {
    tonalSpot, // calm: a muted primary with a hint of the seed
    fidelity, // the seed itself as primary container, kept at its chroma
    monochrome, // greys only
    neutral, // nearly grey
    vibrant, // a strongly coloured primary, neighbouring hues
    expressive, // hues turned well away from the seed
    content, // as fidelity, with an analogous tertiary
    rainbow, // a playful primary over grey surfaces
    fruitSalad, // hues turned 50° back from the seed
};

inline constexpr std::array<SchemeVariant, 9> allSchemeVariants{
    SchemeVariant::tonalSpot, SchemeVariant::fidelity, SchemeVariant::monochrome,
    SchemeVariant::neutral,   SchemeVariant::vibrant,  SchemeVariant::expressive,
    SchemeVariant::content,   SchemeVariant::rainbow,  SchemeVariant::fruitSalad,
};

[[nodiscard]] constexpr std::string_view schemeVariantName(SchemeVariant variant)
{
    constexpr std::array<std::string_view, 9> names{"tonalSpot",  "fidelity", "monochrome", "neutral",   "vibrant",
                                                    "expressive", "content",  "rainbow",    "fruitSalad"};
    return names[std::size_t(variant)];
}

[[nodiscard]] constexpr std::optional<SchemeVariant> schemeVariantFromName(std::string_view name)
{
    for (SchemeVariant variant : allSchemeVariants) {
        if (schemeVariantName(variant) == name) {
            return variant;
        }
    }
    return std::nullopt;
}

} // namespace theme

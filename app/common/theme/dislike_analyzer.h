#pragma once

#include "common/theme/hct.h"

namespace theme::dislike_analyzer {

// Dark yellow-greens (hue 90..111, chroma above 16, tone below 65) read as
// bile or mud; such colours are disliked.
[[nodiscard]] bool isDisliked(const Hct &hct);
// A disliked colour lifted to tone 70; any other colour unchanged.
[[nodiscard]] Hct fixIfDisliked(const Hct &hct);

} // namespace theme::dislike_analyzer

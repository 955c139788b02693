#pragma once

#include <QtCore/QString>

namespace models {

// A random version-4 UUID as 36 lower-case characters (8-4-4-4-12), drawn
// from the injectable random source.
[[nodiscard]] QString uuidV4();

} // namespace models

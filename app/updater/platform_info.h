#pragma once

#include <optional>

#include <QtCore/QString>

namespace updater {

struct UpdateTarget
{
    QString platform;
    QString arch;

    bool operator==(const UpdateTarget &) const = default;
};

// The update target of an "<os>_<cpu>" build name; none for unknown builds.
[[nodiscard]] std::optional<UpdateTarget> mapAbiName(const QString &abiName);
// The target of the running build (this Linux build asks for "linux").
[[nodiscard]] std::optional<UpdateTarget> currentUpdateTarget();

} // namespace updater

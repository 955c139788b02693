#pragma once

#include <optional>

#include <QtCore/QString>

#include "core/global_state.h"

namespace pannel {

// The access token of the process-wide state; none when missing or empty.
[[nodiscard]] inline std::optional<QString> currentAccessToken()
{
    const std::optional<QString> &token = core::globalState().accessToken();
    if (!token || token->isEmpty()) {
        return std::nullopt;
    }
    return token;
}

} // namespace pannel

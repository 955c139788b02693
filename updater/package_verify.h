// Checks an update package against its SHA-256 digest and the release
// signature over the digest.
#pragma once

#include <string>
#include <string_view>

#include "status.h"

namespace installer {

// Succeeds when the package has the given digest (hexadecimal, either case)
// and `signature` (standard Base64) is a valid Ed25519 signature of the 32
// digest bytes under `releasePublicKey` (44 Base64 characters). An empty key
// fails every package before it is opened.
[[nodiscard]] Status verify_package(const std::string &packageZip, const std::string &packageSha256,
                                    const std::string &signature, std::string_view releasePublicKey);

} // namespace installer

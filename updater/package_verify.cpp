/*
 * Reads the package in chunks, hashes it with SHA-256, and checks first the expected digest text
 * and then an Ed25519 signature over the digest computed here. The checks run in a fixed order,
 * and the first to fail ends the call with its own message. No state survives between calls.
 */
#include "package_verify.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "fs_ops.h"
#include "text_util.h"
#include "updater_constants.h"

namespace installer {

Status verify_package(const std::string &packageZip, const std::string &packageSha256, const std::string &signature,
                      std::string_view releasePublicKey)
{
    const std::string_view keyText = trimWhitespace(releasePublicKey);
    if (keyText.empty()) {
        return Status::failure("release public key not embedded (fail-closed)");
    }
    // sodium_init returns 1 when the library is already initialised, so just a negative result is
    // a failure.
    if (sodium_init() < 0) {
        return Status::failure("sodium: library could not be initialised");
    }

    UniqueFd fd(::open(packageZip.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return Status::failure("open zip: " + systemErrorText(errno));
    }

    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> buffer(readChunkSize);
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            // A signal that interrupts the read before data arrives is no error; the read is
            // repeated.
            if (errno == EINTR) {
                continue;
            }
            return Status::failure("read zip: " + systemErrorText(errno));
        }
        if (got == 0) {
            break;
        }
        // A read may fill part of the buffer, so got bytes are hashed, not the whole buffer.
        crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(got));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);

    if (!equalsIgnoringAsciiCase(toLowerHex(digest, sizeof digest), packageSha256)) {
        return Status::failure("sha256 mismatch");
    }

    const auto key = decodeBase64Strict(keyText);
    if (!key.ok()) {
        return Status::failure("pubkey b64: " + key.error());
    }
    // The libsodium calls below take bare pointers and read fixed lengths, so both sizes must be
    // checked before them.
    if (key.value().size() != crypto_sign_PUBLICKEYBYTES) {
        return Status::failure("pubkey must be 32 bytes");
    }

    const auto signatureBytes = decodeBase64Strict(trimWhitespace(signature));
    if (!signatureBytes.ok()) {
        return Status::failure("signature b64: " + signatureBytes.error());
    }
    if (signatureBytes.value().size() != crypto_sign_BYTES) {
        return Status::failure("signature must be 64 bytes");
    }

    if (crypto_core_ed25519_is_valid_point(key.value().data()) != 1) {
        return Status::failure("pubkey: not a valid Ed25519 public key point");
    }

    // The signed message is the 32 raw digest bytes, not their hexadecimal text. The call returns
    // 0 for a valid signature.
    if (crypto_sign_verify_detached(signatureBytes.value().data(), digest, sizeof digest, key.value().data()) != 0) {
        return Status::failure("ed25519 verification failed");
    }
    return {};
}

} // namespace installer

// Verification of a package against its digest and the release signature.
#include <string>

#include <gtest/gtest.h>
#include <sodium.h>

#include "package_verify.h"
#include "text_util.h"
#include "updater_test_support.h"

using installer::verify_package;
using namespace updater_testing;

namespace {

// Gives each test a valid set of package, digest, signature and key. The tests then alter one
// input at a time, so a failure points at the check concerned.
class VerifyPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        key = KeyPair::generate();
        package = tree / "pkg.zip";
        std::string error;
        ASSERT_TRUE(PackageBuilder()
                        .file("QEL_BUILD", "5\n")
                        .file("Qel.app/Contents/MacOS/Qel", "binary", 0100755)
                        .write(package, &error))
            << error;
        // Both values come from the finished file on disk, so write() has to succeed first. The
        // digest is passed on as hex, while the signature covers its 32 raw bytes.
        digestHex = sha256HexOfFile(package);
        signature = key.signDigest(sha256OfFile(package));
    }

    std::string upper(std::string text) const
    {
        for (char &c : text) {
            // The cast to unsigned char is needed because toupper() is undefined for negative char
            // values.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    }

    TempTree tree;
    KeyPair key;
    std::string package;
    std::string digestHex;
    std::string signature;
};

} // namespace

TEST_F(VerifyPackage, acceptsTheSignedPackage)
{
    struct Case
    {
        const char *name;
        std::string digest;
        std::string signature;
        std::string key;
    };
    // Accepted variations: hex digits in either case, and white space around the key or after the
    // signature. The digest gets no such tolerance, as the trailing-space case in the next test
    // shows.
    const Case cases[] = {
        {"asWritten", digestHex, signature, key.publicKeyBase64()},
        {"upperCaseDigest", upper(digestHex), signature, key.publicKeyBase64()},
        {"signatureWithNewline", digestHex, signature + "\n", key.publicKeyBase64()},
        {"keyWithSpace", digestHex, signature, "  " + key.publicKeyBase64() + "\n"},
    };
    for (const Case &c : cases) {
        const auto status = verify_package(package, c.digest, c.signature, c.key);
        EXPECT_TRUE(status.ok()) << c.name << ": " << status.error();
    }
}

// The expected prefix names the step that stopped, which also pins the order of the checks:
// blankKey points at an absent package, yet the key error must be the one reported.
TEST_F(VerifyPackage, rejectsWithTheFailedStep)
{
    const std::string goodKey = key.publicKeyBase64();
    std::string flipped = signature;
    // The replacement differs from the original and is still a Base64 letter. The signature
    // therefore decodes to 64 bytes and fails at the verification itself.
    flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
    const KeyPair otherKey = KeyPair::generate();
    // A 32-byte value that does not decode to a curve point.
    std::array<unsigned char, 32> notAPoint{};
    notAPoint.fill(0xFF);
    // Ed25519 keeps y in little-endian order with the sign of x in the top bit. 0x7F in the last
    // byte leaves that bit clear, so y is 2^255 - 1.
    notAPoint[31] = 0x7F;
    const std::string badPointKey = base64(notAPoint.data(), notAPoint.size());

    struct Case
    {
        const char *name;
        std::string packagePath;
        std::string digest;
        std::string signature;
        std::string key;
        std::string expected; // prefix of the failure
    };
    // Length cases use valid Base64 so that decoding passes first: "AAAA" gives 3 bytes for a key,
    // and the 32-byte value stands in for a signature. Dropping two characters from a signature
    // removes just its "==".
    const Case cases[] = {
        {"emptyKey", package, digestHex, signature, "", "release public key not embedded (fail-closed)"},
        {"blankKey", tree / "absent.zip", digestHex, signature, " \n", "release public key not embedded (fail-closed)"},
        {"missingPackage", tree / "absent.zip", digestHex, signature, goodKey, "open zip: "},
        {"wrongDigest", package, std::string(64, '0'), signature, goodKey, "sha256 mismatch"},
        {"digestWithTrailingSpace", package, digestHex + " ", signature, goodKey, "sha256 mismatch"},
        {"shortDigest", package, digestHex.substr(0, 63), signature, goodKey, "sha256 mismatch"},
        {"keyNotBase64", package, digestHex, signature, "not base64!", "pubkey b64: "},
        {"keyWrongLength", package, digestHex, signature, "AAAA", "pubkey must be 32 bytes"},
        {"keyNotAPoint", package, digestHex, signature, badPointKey, "pubkey: "},
        {"signatureBadChar", package, digestHex, "*" + signature.substr(1), goodKey, "signature b64: "},
        {"signatureWithoutPadding", package, digestHex, signature.substr(0, signature.size() - 2), goodKey,
         "signature b64: "},
        {"signatureWrongLength", package, digestHex, base64(notAPoint.data(), notAPoint.size()), goodKey,
         "signature must be 64 bytes"},
        {"signatureTampered", package, digestHex, flipped, goodKey, "ed25519 verification failed"},
        {"otherKey", package, digestHex, signature, otherKey.publicKeyBase64(), "ed25519 verification failed"},
        {"signedHexTextNotBytes", package, digestHex, key.signText(digestHex), goodKey, "ed25519 verification failed"},
    };
    for (const Case &c : cases) {
        const auto status = verify_package(c.packagePath, c.digest, c.signature, c.key);
        ASSERT_FALSE(status.ok()) << c.name;
        // Just the prefix is compared, because the text after a colon may hold details from the
        // system or a library.
        EXPECT_EQ(status.error().substr(0, c.expected.size()), c.expected) << c.name << ": " << status.error();
    }
}

// Strict decoding accepts one spelling per value. In "QQ==" the second Q is 010000: two bits
// finish the letter A and four spare bits are zero. R is 010001 and sets a spare bit, so "QR==" is
// refused. In "QUJ=" the J, 001001, does the same with two spare bits.
TEST(StrictBase64, paddingAndSpareBits)
{
    struct Case
    {
        const char *text;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"", true, ""},      {"QQ==", true, "A"}, {"QUI=", true, "AB"},    {"QUJD", true, "ABC"},
        {"QR==", false, ""}, // spare bits set
        {"QUJ=", false, ""}, // spare bits set
        {"QQ", false, ""}, // padding missing
        {"QQ=", false, ""}, // padding short
        {"Q===", false, ""}, {"====", false, ""}, {"QQ==QQ==", false, ""}, {"QU-D", false, ""}, // URL-safe alphabet
        {"QU D", false, ""},
    };
    for (const Case &c : cases) {
        const auto decoded = installer::decodeBase64Strict(c.text);
        EXPECT_EQ(decoded.ok(), c.ok) << c.text;
        // The bytes are compared just for texts that should decode and did; value() is not touched
        // after a failure.
        if (c.ok && decoded.ok()) {
            EXPECT_EQ(std::string(decoded.value().begin(), decoded.value().end()), c.bytes) << c.text;
        }
    }
}

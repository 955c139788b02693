// Unpacking the package into the staging directory: entry kinds, modes,
// stale staging, and every way an entry could write outside the staging
// directory or through a link.
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include "fs_ops.h"
#include "updater_test_support.h"
#include "zip_extract.h"

using installer::extract_zip;
using namespace updater_testing;

namespace {

// Builds real archives with PackageBuilder, unpacks them with extract_zip into a staging directory
// inside a temporary tree, then checks either the start of the error text or what lies on disk.
// The fixture gives each test a fresh tree. Several tests extract repeatedly into the same staging
// path, which works because extraction first discards whatever is there. Checks after a refused
// archive look at the places an entry would have reached had it been followed out of staging or
// through a link.
class ExtractZip : public ::testing::Test
{
protected:
    // A write failure is recorded without ending the test, so the path is returned even then. A
    // second build under the same name reuses the same path.
    std::string build(const PackageBuilder &builder, const std::string &name = "pkg.zip")
    {
        const std::string path = tree / name;
        std::string error;
        EXPECT_TRUE(builder.write(path, &error)) << error;
        return path;
    }

    testing::AssertionResult failsWith(const PackageBuilder &builder, const std::string &prefix)
    {
        return failsWith(build(builder), prefix);
    }

    // The caller names the failing step and leaves out the details that follow it. The actual
    // message travels in the result, so EXPECT_TRUE prints it on a mismatch.
    testing::AssertionResult failsWith(const std::string &packagePath, const std::string &prefix)
    {
        const auto status = extract_zip(packagePath, staging);
        if (status.ok()) {
            return testing::AssertionFailure() << "extraction succeeded";
        }
        // Searching backwards from position 0 can match only at the start, so 0 means the error
        // begins with the prefix and a mismatch gives npos.
        if (status.error().rfind(prefix, 0) != 0) {
            return testing::AssertionFailure() << "failure was: " << status.error();
        }
        return testing::AssertionSuccess();
    }

    // Writes the package and renames every entry called `from` to `to` (same
    // length) in its headers.
    std::string withDuplicateNames(const PackageBuilder &builder, const std::string &from, const std::string &to)
    {
        const std::string path = build(builder, "duplicates.zip");
        std::string bytes = readFile(path);
        // A zip file stores an entry's name in its local header and again in the central
        // directory, so one entry needs two patches. Names of equal length keep the recorded
        // offsets valid. The search resumes behind the new text, and it would also change file
        // contents that happen to hold the old name.
        for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
            bytes.replace(at, from.size(), to);
        }
        writeFile(path, bytes);
        return path;
    }

    TempTree tree;
    // Built from tree, so it must stay declared after it. From here one .. leads to install and
    // two lead to the root of the tree.
    std::string staging = tree / "install/.qel-staging";
};

} // namespace

TEST_F(ExtractZip, unpacksFilesDirectoriesLinksAndModes)
{
    // Long enough that a reader with a buffer of ordinary size needs several rounds, so the
    // comparison below would notice a lost or repeated piece.
    const std::string big(300000, 'x');
    PackageBuilder builder;
    // A mode such as 0100755 joins the regular file type 0100000 with the permission bits 0755.
    // The link target has a space before it and a newline after it on purpose, and the last two
    // names hold . and .. parts that have to be resolved.
    builder.file("QEL_BUILD", "1234\n", std::nullopt)
        .directory("Qel.app/")
        .file("Qel.app/Contents/MacOS/Qel", "#!/bin/sh\n", 0100755, false)
        .file("Qel.app/Contents/Resources/big.bin", big, 0100640, true)
        .directory("Qel.app/Contents/Empty/")
        .symlink("Qel.app/Contents/Current", " Resources\n")
        .file("./Qel.app/Contents/dotted", "d", 0100644)
        .file("Qel.app/Contents/x/../climbed", "c", 0100644);
    const auto status = extract_zip(build(builder), staging);
    ASSERT_TRUE(status.ok()) << status.error();

    EXPECT_EQ(readFile(staging + "/QEL_BUILD"), "1234\n");
    EXPECT_EQ(readFile(staging + "/Qel.app/Contents/MacOS/Qel"), "#!/bin/sh\n");
    EXPECT_EQ(permissions(staging + "/Qel.app/Contents/MacOS/Qel"), 0755u);
    EXPECT_EQ(readFile(staging + "/Qel.app/Contents/Resources/big.bin"), big);
    EXPECT_EQ(permissions(staging + "/Qel.app/Contents/Resources/big.bin"), 0640u);
    EXPECT_TRUE(listNames(staging + "/Qel.app/Contents/Empty").empty());
    ASSERT_TRUE(isSymlink(staging + "/Qel.app/Contents/Current"));
    // The archive holds " Resources\n". Without trimming, the link would point at a name that does
    // not exist.
    EXPECT_EQ(linkTarget(staging + "/Qel.app/Contents/Current"), "Resources");
    EXPECT_EQ(readFile(staging + "/Qel.app/Contents/dotted"), "d");
    // x/.. cancels out, so the entry lands in Contents. A .. in a name is no reason to refuse it
    // as long as the path stays inside staging.
    EXPECT_EQ(readFile(staging + "/Qel.app/Contents/climbed"), "c");
    EXPECT_EQ(installer::authoritative_build(staging), 1234u);
}

TEST_F(ExtractZip, staleStagingIsGoneBeforeTheFirstEntry)
{
    writeFile(staging + "/old/leftover", "old");
    ASSERT_TRUE(extract_zip(build(PackageBuilder().file("QEL_BUILD", "1")), staging).ok());
    EXPECT_EQ(listNames(staging), std::vector<std::string>{"QEL_BUILD"});

    // A staging path that is a link loses the link, not what it points to.
    writeFile(tree / "elsewhere/keep", "keep");
    // symlink() fails with EEXIST while something has that name, so the directory from the first
    // extraction has to go first.
    ASSERT_TRUE(installer::remove_recursive(staging).ok());
    makeDirectories(tree / "install");
    ASSERT_EQ(::symlink((tree / "elsewhere").c_str(), staging.c_str()), 0);
    ASSERT_TRUE(extract_zip(build(PackageBuilder().file("QEL_BUILD", "1")), staging).ok());
    // Staging must be a real directory again. Had the cleanup followed the link, keep would be
    // gone.
    EXPECT_FALSE(isSymlink(staging));
    EXPECT_EQ(readFile(tree / "elsewhere/keep"), "keep");
}

TEST_F(ExtractZip, namesThatLeaveTheStagingDirectoryAreRefused)
{
    // Each name is absolute or climbs above the root. For example a/../../evil goes down one
    // level, back to the root and then one above it, which would be install/evil.
    const char *names[] = {"../evil", "/etc/evil", "a/../../evil", "a/b/../../../evil", "./../evil"};
    for (const char *name : names) {
        // A valid entry comes first, so the refusal has to work with extraction already under way.
        // The message repeats the name as it stands in the archive.
        EXPECT_TRUE(
            failsWith(PackageBuilder().file("ok", "1").file(name, "x"), std::string("zip entry escapes root: ") + name))
            << name;
        EXPECT_FALSE(exists(tree / "evil")) << name;
        EXPECT_FALSE(exists(tree / "install/evil")) << name;
    }
}

TEST_F(ExtractZip, linkTargetsMustStayInsideTheBundle)
{
    struct Case
    {
        const char *link;
        const char *target;
        bool accepted;
    };
    // Targets are resolved from the directory of the link, and for links in the bundle the limit
    // is the bundle, not staging. From Contents/Frameworks, ../.. reaches Qel.app itself and is
    // accepted. From Contents, ../../outside would still lie inside staging but has left Qel.app,
    // so it is refused.
    const Case cases[] = {
        {"Qel.app/Contents/Frameworks/Current", "A", true},
        {"Qel.app/Contents/Frameworks/Lib", "../Resources/lib", true},
        {"Qel.app/Contents/Frameworks/Top", "../..", true},
        {"QelAlias", "Qel.app", true},
        {"Qel.app/Contents/Abs", "/etc/passwd", false},
        {"Qel.app/Contents/Out", "../../outside", false},
        {"Qel.app/Contents/Deep", "../../../../etc", false},
        {"Qel.app/Contents/Weave", "Frameworks/../../..", false},
        {"QelUp", "../outside", false},
        {"Qel.app/Contents/Empty", "", false},
    };
    for (const Case &c : cases) {
        const auto status =
            extract_zip(build(PackageBuilder().directory("Qel.app/").symlink(c.link, c.target)), staging);
        EXPECT_EQ(status.ok(), c.accepted)
            << c.link << " -> " << c.target << ": " << (status.ok() ? "" : status.error());
        if (!c.accepted && !status.ok()) {
            EXPECT_EQ(status.error().rfind("symlink: ", 0), 0u) << status.error();
        }
        if (c.accepted) {
            // Only the link is checked, because targets such as A are not in the archive: a link
            // may dangle.
            EXPECT_TRUE(isSymlink(staging + "/" + c.link)) << c.link;
        }
    }
}

TEST_F(ExtractZip, neverWritesThroughAnExtractedLink)
{
    writeFile(staging + "/../victim", "untouched");

    // An entry beneath a link is refused even when the link itself stays inside.
    EXPECT_TRUE(failsWith(PackageBuilder()
                              .file("Qel.app/Contents/Resources/a", "1")
                              .symlink("Qel.app/Contents/Res", "Resources")
                              .file("Qel.app/Contents/Res/b", "2"),
                          "zip entry escapes root: Qel.app/Contents/Res/b"));
    // Had the entry followed Res, its data would have appeared here, under the name of the link's
    // target.
    EXPECT_FALSE(exists(staging + "/Qel.app/Contents/Resources/b"));

    // A file entry after a link entry of the same name does not follow it.
    // (Archive writers refuse duplicate names, so the second name is patched.)
    EXPECT_TRUE(failsWith(withDuplicateNames(PackageBuilder()
                                                 .file("Qel.app/Contents/real", "original")
                                                 .symlink("Qel.app/Contents/alias", "real")
                                                 .file("Qel.app/Contents/DUPLI", "overwrite"),
                                             "DUPLI", "alias"),
                          "create: "));
    // DUPLI and alias both have five characters, which keeps the archive layout. Opening the file
    // through the link would have left "overwrite" here.
    EXPECT_EQ(readFile(staging + "/Qel.app/Contents/real"), "original");

    // A directory entry beneath a link is refused as well.
    EXPECT_TRUE(failsWith(PackageBuilder()
                              .directory("Qel.app/Contents/A/")
                              .symlink("Qel.app/Contents/B", "A")
                              .directory("Qel.app/Contents/B/sub/"),
                          "zip entry escapes root: "));
    EXPECT_FALSE(exists(staging + "/Qel.app/Contents/A/sub"));

    // Two link entries of one name: the second fails instead of replacing.
    EXPECT_TRUE(failsWith(
        withDuplicateNames(PackageBuilder().symlink("LinkOne", "a").symlink("LinkTwo", "b"), "LinkTwo", "LinkOne"),
        "symlink: "));
    EXPECT_EQ(readFile(staging + "/../victim"), "untouched");
}

TEST_F(ExtractZip, damagedArchivesFailWithTheReadersStep)
{
    EXPECT_EQ(extract_zip(tree / "absent.zip", staging).error().rfind("open zip: ", 0), 0u);

    writeFile(tree / "text.zip", "this is not an archive");
    EXPECT_EQ(extract_zip(tree / "text.zip", staging).error().rfind("zip: ", 0), 0u);

    const std::string whole = build(PackageBuilder().file("a", std::string(5000, 'a')));
    const std::string content = readFile(whole);
    // The index of a zip file stands at its end, closed by a record of at least 22 bytes. Losing
    // 30 bytes therefore breaks the index while the data of the entry is still whole.
    writeFile(tree / "truncated.zip", content.substr(0, content.size() - 30));
    EXPECT_EQ(extract_zip(tree / "truncated.zip", staging).error().rfind("zip: ", 0), 0u);
}

TEST_F(ExtractZip, crcMismatchIsAWriteOrLinkFailure)
{
    const std::string payload = "PAYLOAD-0123456789-PAYLOAD";
    struct Case
    {
        const char *name;
        PackageBuilder builder;
        const char *expected;
    };
    Case cases[] = {
        {"file", PackageBuilder().file("f", payload, 0100644, false), "write: "},
        {"link", PackageBuilder().symlink("l", payload), "read symlink: "},
    };
    for (Case &c : cases) {
        std::string bytes = readFile(build(c.builder));
        const auto at = bytes.find(payload);
        ASSERT_NE(at, std::string::npos) << c.name;
        // Index 8 is the 0 that follows "PAYLOAD-". The length stays the same, but the data no
        // longer matches the CRC-32 recorded for the entry.
        bytes[at + 8] = 'X';
        writeFile(tree / "corrupt.zip", bytes);
        const auto status = extract_zip(tree / "corrupt.zip", staging);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().rfind(c.expected, 0), 0u) << c.name << ": " << status.error();
    }
}

TEST_F(ExtractZip, onlyStoredOrDeflatedUnencryptedEntries)
{
    // libzip can be built without bzip2 or AES, so each case runs only if the library is able to
    // write such an entry. The argument 1 asks about writing rather than reading.
    if (zip_compression_method_supported(ZIP_CM_BZIP2, 1) != 0) {
        EXPECT_TRUE(failsWith(PackageBuilder().file("ok", "1").fileWithMethod("b", "bzip", ZIP_CM_BZIP2),
                              "zip entry: unsupported compression method"));
    }
    if (zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0) {
        // The method is the permitted deflate, so only the password sets this entry apart.
        EXPECT_TRUE(
            failsWith(PackageBuilder().fileWithMethod("secret", "data", ZIP_CM_DEFLATE, "password"), "zip entry: "));
    }
}

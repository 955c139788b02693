// The install manifest reader, the bundle-name rule, and the build numbers and
// health marker the installer reads from files.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install_manifest.h"
#include "run_flow.h"
#include "updater_test_support.h"
#include "zip_extract.h"

using installer::InstallManifest;
using namespace updater_testing;

namespace {

// Feeds the manifest parser and the small readers and writers around it with tables of inputs.
// Many manifest cases take this one valid text and change a single spot with replaced(), so that a
// different outcome can only come from that change. Accepted texts are judged by the parsed
// values, rejected ones by the start of the message. The later tests cover the build-number files,
// the health marker and the result file; for the writers, SyncRecorder also shows what was flushed
// and in which order.
const std::string fullManifest = R"({"schema":1,"package_zip":"/u/pkg.zip","package_sha256":"ab",)"
                                 R"("signature":"c2ln","install_dir":"/Applications","exe_name":"Qel.app",)"
                                 R"("wait_processes":["Qel"],"to_build":20261122,"from_build":7,"updates_dir":"/u"})";

// Changes the first occurrence only and works on a copy, so the shared text stays intact. A
// missing `from` fails the test, as the case would otherwise quietly run on the unchanged text.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

TEST(InstallManifest, fullObjectLoadsEveryField)
{
    // White space is accepted on both sides of the object, while the trailingContent case below
    // shows that a letter after it is an error.
    const auto manifest = InstallManifest::parse("  \n" + fullManifest + "\n\t ");
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    const InstallManifest &m = manifest.value();
    EXPECT_EQ(m.schema, 1u);
    EXPECT_EQ(m.package_zip, "/u/pkg.zip");
    EXPECT_EQ(m.package_sha256, "ab");
    EXPECT_EQ(m.signature, "c2ln");
    EXPECT_EQ(m.install_dir, "/Applications");
    EXPECT_EQ(m.exe_name, "Qel.app");
    EXPECT_EQ(m.wait_processes, std::vector<std::string>{"Qel"});
    EXPECT_EQ(m.to_build, 20261122u);
    EXPECT_EQ(m.from_build, 7u);
    EXPECT_EQ(m.updates_dir, "/u");
}

TEST(InstallManifest, acceptedVariants)
{
    struct Case
    {
        const char *name;
        std::string text;
        // A manifest without from_build loads with 0 here, the only key these tests show to be
        // optional.
        std::uint64_t fromBuild;
    };
    // 18446744073709551615 is 2^64 - 1, the largest value a build can have. The unknown key holds
    // nested values, which have to be skipped as a whole. The array form gives the ten values
    // without names, in the same order as in fullManifest.
    const Case cases[] = {
        {"withoutFromBuild", replaced(fullManifest, R"("from_build":7,)", ""), 0},
        {"unknownKeyIgnored", replaced(fullManifest, R"("schema":1,)", R"("schema":1,"extra":{"a":[1.5,null]},)"), 7},
        {"emptyWaitList", replaced(fullManifest, R"(["Qel"])", "[]"), 7},
        {"largestBuild", replaced(fullManifest, "20261122", "18446744073709551615"), 7},
        {"escapedText", replaced(fullManifest, R"("/u"})", R"("\/u\u00e9"})"), 7},
        {"arrayOfTen", R"([1,"/u/pkg.zip","ab","c2ln","/Applications","Qel.app",["Qel"],20261122,7,"/u"])", 7},
    };
    for (const Case &c : cases) {
        const auto manifest = InstallManifest::parse(c.text);
        ASSERT_TRUE(manifest.ok()) << c.name << ": " << manifest.error();
        EXPECT_EQ(manifest.value().from_build, c.fromBuild) << c.name;
        EXPECT_EQ(manifest.value().exe_name, "Qel.app") << c.name;
    }
    EXPECT_EQ(InstallManifest::parse(cases[4].text).value().updates_dir, "/u\xc3\xa9");
    EXPECT_EQ(InstallManifest::parse(cases[3].text).value().to_build, UINT64_MAX);
}

TEST(InstallManifest, rejectedManifestsSayWhy)
{
    struct Case
    {
        const char *name;
        std::string text;
        std::string expected; // the whole message starts with this
    };
    // 4294967297 is 2^32 + 1, which would turn into the valid schema 1 if it were merely cut to 32
    // bits, and 18446744073709551616 is one more than a build can hold. 20261122.0 and 2e7 are
    // whole in value, but their notation makes them floating point. The first 40 characters of the
    // manifest end just after the opening quote of "package_sha256", so the truncated text stops
    // inside a string.
    const Case cases[] = {
        {"duplicateKey", replaced(fullManifest, R"("from_build":7,)", R"("from_build":7,"to_build":3,)"),
         "parse manifest: duplicate field `to_build` at line 1 column "},
        {"schemaTwo", replaced(fullManifest, R"("schema":1)", R"("schema":2)"), "unsupported manifest schema 2"},
        {"negativeBuild", replaced(fullManifest, "20261122", "-5"),
         "parse manifest: invalid value: negative integer `-5`"},
        {"fractionalBuild", replaced(fullManifest, "20261122", "20261122.0"),
         "parse manifest: invalid type: floating point `20261122.0`"},
        {"exponentBuild", replaced(fullManifest, "20261122", "2e7"), "parse manifest: invalid type: floating point"},
        {"buildOverflow", replaced(fullManifest, "20261122", "18446744073709551616"),
         "parse manifest: number out of range"},
        {"schemaOverU32", replaced(fullManifest, R"("schema":1)", R"("schema":4294967297)"),
         "parse manifest: number out of range for u32"},
        {"buildAsText", replaced(fullManifest, "20261122", "\"20261122\""), "parse manifest: invalid type: string"},
        {"missingKey", replaced(fullManifest, R"(,"updates_dir":"/u")", ""),
         "parse manifest: missing field `updates_dir`"},
        {"waitNotList", replaced(fullManifest, R"(["Qel"])", R"("Qel")"), "parse manifest: invalid type: string"},
        {"waitItemNumber", replaced(fullManifest, R"(["Qel"])", "[1]"), "parse manifest: invalid type: integer `1`"},
        {"trailingContent", fullManifest + " x", "parse manifest: trailing characters at line 1 column "},
        {"twoValues", fullManifest + fullManifest, "parse manifest: trailing characters"},
        {"arrayOfNine", R"([1,"/u/pkg.zip","ab","c2ln","/Applications","Qel.app",["Qel"],20261122,7])",
         "parse manifest: invalid length 9, expected an array of 10 values"},
        {"arrayOfEleven", R"([1,"/u/pkg.zip","ab","c2ln","/Applications","Qel.app",["Qel"],20261122,7,"/u",0])",
         "parse manifest: invalid length 11"},
        {"scalarRoot", "42", "parse manifest: invalid type: integer `42`, expected a manifest object"},
        {"empty", "", "parse manifest: EOF while parsing a value at line 1 column 1"},
        {"truncated", fullManifest.substr(0, 40), "parse manifest: EOF while parsing"},
        {"rawControlCharacter", replaced(fullManifest, "Qel.app", "Qel\t.app"), "parse manifest: control character"},
    };
    for (const Case &c : cases) {
        const auto manifest = InstallManifest::parse(c.text);
        ASSERT_FALSE(manifest.ok()) << c.name;
        // substr clips to the length of the message, so a message that is too short compares
        // unequal instead of throwing.
        EXPECT_EQ(manifest.error().substr(0, c.expected.size()), c.expected) << c.name << ": " << manifest.error();
    }
}

TEST(InstallManifest, errorsPointAtLineAndColumn)
{
    const std::string text = "{\n  \"schema\": 1,\n  \"to_build\": 1,\n  \"to_build\": 2\n}";
    const auto duplicate = InstallManifest::parse(text);
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.error(), "parse manifest: duplicate field `to_build` at line 4 column 3");

    // Columns count characters, not bytes.
    const auto badValue = InstallManifest::parse("{\"é\":\"x\", \"schema\": 1.5}");
    ASSERT_FALSE(badValue.ok());
    // The number starts at character 21. Counted in bytes it would be 22, since é takes two bytes
    // in UTF-8.
    EXPECT_EQ(badValue.error(), "parse manifest: invalid type: floating point `1.5`, expected u32 at line 1 column 21");

    const auto missing = InstallManifest::parse("{\n\"schema\": 1\n}");
    ASSERT_FALSE(missing.ok());
    // That a field is missing is known only when the object closes, so the position is that of the
    // closing brace. Of the missing fields, the one that comes next after schema is named.
    EXPECT_EQ(missing.error(), "parse manifest: missing field `package_zip` at line 3 column 1");
}

TEST(InstallManifest, loadReportsUnreadableFiles)
{
    TempTree tree;
    const auto missing = InstallManifest::load(tree / "absent.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("read manifest: ", 0), 0u) << missing.error();

    // The byte E9 is é in Latin-1, but followed by l it is not valid UTF-8. The file can be read,
    // yet the error belongs to the read step and not to the parser.
    writeFile(tree / "latin1.json", "{\"schema\":1,\"exe_name\":\"Q\xe9l\"}");
    const auto invalid = InstallManifest::load(tree / "latin1.json");
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().rfind("read manifest: ", 0), 0u) << invalid.error();

    writeFile(tree / "install.json", fullManifest);
    const auto loaded = InstallManifest::load(tree / "install.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value().to_build, 20261122u);
}

TEST(InstallManifest, bundleNameRule)
{
    struct Case
    {
        std::string name;
        bool safe;
    };
    // A name must be a single path component. Two dots in a row are refused even inside a name, as
    // in Qel..app, while a single leading dot is fine. The last name is built with its length of
    // 8, because a plain literal would end at the zero byte and pass as "Qel".
    const Case cases[] = {
        {"Qel.app", true},     {"Qel", true},
        {".hidden.app", true}, {"", false},
        {".", false},          {"..", false},
        {"a/b.app", false},    {"/Qel.app", false},
        {"Qel.app/", false},   {"a\\b.app", false},
        {"Qel..app", false},   {"..Qel.app", false},
        {"Qel.app..", false},  {std::string("Qel\0.app", 8), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InstallManifest::exe_name_is_safe(c.name), c.safe) << '"' << c.name << '"';
    }
}

TEST(BuildNumbers, signedBuildFromStagingDirectory)
{
    struct Case
    {
        const char *name;
        std::optional<std::string> content; // none: no QEL_BUILD at all
        std::optional<std::uint64_t> build;
    };
    // Surrounding white space and one plus sign are tolerated. 18446744073709551616 is 2^64 and
    // must give no value: wrapped around it would be 0, which counts as a valid build here.
    const Case cases[] = {
        {"digitsAndNewline", "1234\n", 1234},
        {"plusSign", "+1234", 1234},
        {"surroundingSpace", " \t42 \r\n", 42},
        {"largest", "18446744073709551615", UINT64_MAX},
        {"zero", "0", 0},
        {"minus", "-1234", std::nullopt},
        {"letterInside", "12a4", std::nullopt},
        {"innerSpace", "12 34", std::nullopt},
        {"empty", "", std::nullopt},
        {"onlyPlus", "+", std::nullopt},
        {"twoPlus", "++1", std::nullopt},
        {"overflow", "18446744073709551616", std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // A new directory for each case keeps an earlier QEL_BUILD from answering for the case
        // that has none.
        TempTree tree;
        if (c.content) {
            writeFile(tree / "QEL_BUILD", *c.content);
        }
        EXPECT_EQ(installer::authoritative_build(tree.path()), c.build) << c.name;
    }
}

TEST(BuildNumbers, installedBuildRecordTreatsZeroAsAbsent)
{
    TempTree tree;
    EXPECT_EQ(installer::installed_build_record(tree.path()), std::nullopt);
    // QEL_BUILD may hold 0, but in this record 0 means the same as no file at all.
    writeFile(tree / ".qel-installed-build", "0");
    EXPECT_EQ(installer::installed_build_record(tree.path()), std::nullopt);
    writeFile(tree / ".qel-installed-build", "garbage");
    EXPECT_EQ(installer::installed_build_record(tree.path()), std::nullopt);
    writeFile(tree / ".qel-installed-build", " 77\n");
    EXPECT_EQ(installer::installed_build_record(tree.path()), 77u);

    ASSERT_TRUE(installer::write_installed_build(tree.path(), 20261122));
    EXPECT_EQ(readFile(tree / ".qel-installed-build"), "20261122");
}

TEST(DurableWrites, buildRecordAndResultReplaceTheirFileThroughAFlushedTemporaryOne)
{
    // A record truncated in place and torn by a power loss would lose the
    // downgrade guard: the new text goes to a flushed temporary file that is
    // renamed over the old one, and the directory is flushed after.
    struct Case
    {
        const char *name;
        const char *file;
        std::function<bool(const std::string &directory)> write;
        const char *written;
    };
    // The lambdas give both writers one signature. The case for the result file returns true
    // whatever happens, so it is judged only by the flushes and the file contents.
    const Case cases[] =
        {
            {"installed build", ".qel-installed-build",
             [](const std::string &directory) { return installer::write_installed_build(directory, 42); }, "42"},
            {"last result", "last_result.json",
             [](const std::string &directory) {
        installer::write_update_result(directory, "install_timeout", 42);
        return true;
             },
             R"({"status":"install_timeout","build":42})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string target = tree / c.file;
        writeFile(target, "old");
        {
            SyncRecorder syncs;
            ASSERT_TRUE(c.write(tree.path()));
            // The order counts. Flushing the temporary file first keeps the rename from exposing
            // incomplete text, and flushing the directory makes the rename itself last.
            EXPECT_EQ(syncs.paths(),
                      (std::vector<std::string>{canonicalPath(target + ".new"), canonicalPath(tree.path())}));
        }
        EXPECT_EQ(readFile(target), c.written);
        // The temporary file must be gone as well, having become the target through the rename.
        EXPECT_EQ(listNames(tree.path()), std::vector<std::string>{c.file});

        // A temporary file that cannot be written leaves the old text whole.
        writeFile(target, "old");
        // A directory with something in it can be neither opened for writing nor removed by a
        // plain unlink or rmdir, so the writer cannot get past it.
        makeDirectories(target + ".new/blocked");
        (void)c.write(tree.path());
        EXPECT_EQ(readFile(target), "old");
    }
}

TEST(HealthMarker, onlyTheExactBuildAsAnIntegerCounts)
{
    struct Case
    {
        const char *text;
        bool healthy;
    };
    // The type counts, not only the value: "5" and 5.0 are refused. A repeated key is refused even
    // when both values agree, and so is an object without its closing brace, as a half-written
    // marker would look. Other keys do no harm.
    const Case cases[] = {
        {R"({"build":5})", true},
        {R"( {"core":"ok","build":5} )", true},
        {R"({"build":"5"})", false},
        {R"({"build":5.0})", false},
        {R"({"build":-5})", false},
        {R"({"build":6})", false},
        {R"({"build":5,"build":5})", false},
        {R"({"other":5})", false},
        {R"([5])", false},
        {R"({"build":5)", false},
        {"", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(installer::isHealthyMarker(c.text, 5), c.healthy) << c.text;
    }
}

TEST(UpdateResult, writtenCompactlyWithStatusThenBuild)
{
    TempTree tree;
    // Neither nested nor updates exists yet, so the writer has to create the whole path.
    const std::string updates = tree / "nested/updates";
    installer::write_update_result(updates, "verify_failed", 20261122);
    EXPECT_EQ(readFile(updates + "/last_result.json"), R"({"status":"verify_failed","build":20261122})");
    // The second text is shorter than the first, so a file overwritten in place without being cut
    // would show a leftover tail.
    installer::write_update_result(updates, "bad_manifest", 3);
    EXPECT_EQ(readFile(updates + "/last_result.json"), R"({"status":"bad_manifest","build":3})");
}

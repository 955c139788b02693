/*
 * Drives a preference store through its coroutine interface and checks both the returned values
 * and the files left on disk. Plain values and the configuration go into one JSON document, while
 * tokens and the backup password go into a separate credential file. ScopedFoundationPaths is made
 * before the Preferences object, because it supplies the process-wide paths and credential store.
 * Two tests use a virtual clock to step through the delay before a second opening attempt. The
 * results tell apart a store that never opened, a document that cannot be parsed and a single
 * write that failed.
 */
#include "common/preferences.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "common/constants.h"
#include "common/credential_store.h"
#include "common/private_file.h"
#include "foundation_fixture.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using common::CorruptPreferencesException;
using common::Preferences;
using common::PreferencesUnavailableException;
using common::StoredConfig;
using foundation_testing::finish;
using foundation_testing::readAll;
using foundation_testing::ScopedFoundationPaths;
using foundation_testing::writeAll;
using Json = nlohmann::ordered_json;
namespace keys = common::preference_keys;

namespace {

// An empty or unreadable file makes parse throw, which fails the test instead of passing for an
// empty document. ordered_json keeps members in the order of the file.
Json readJsonFile(const QString &path)
{
    const QByteArray bytes = readAll(path);
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Gives the permission bits with the file type masked off: a regular file with mode 0100600 gives
// 0600. lstat does not follow a link, so a link in place of the file would show its own mode. If
// the call fails, the zeroed struct gives 0, which none of the tests expects.
mode_t modeOf(const QString &path)
{
    struct stat info
    { };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Whether `call` raised an exception of type E, and its text form.
template<typename E, typename T>
std::optional<QString> raisedText(QCoro::Task<T> task)
{
    // Only exceptions of type E are turned into text; another type passes through and fails the
    // calling test. A task that ends normally gives nothing, and its value is dropped.
    try {
        finish(std::move(task));
    } catch (const E &error) {
        return error.toString();
    }
    return std::nullopt;
}

} // namespace

TEST(Preferences, typedValuesAndCredentialsSurviveARestartAndSecretsStayOutOfTheDocument)
{
    ScopedFoundationPaths paths;
    Json config = {{"appSetting", {{"locale", "en"}}}, {"dav", {{"uri", "https://dav.example"}, {"user", "me"}}}};
    {
        // The inner scope ends this object before the second one is made, so the values read later
        // have to come from the files and not from memory.
        Preferences first;
        EXPECT_TRUE(finish(first.isInit()));
        EXPECT_EQ(finish(first.saveStringByKey(keys::rememberedEmail, u"me@example.com"_s)), true);
        EXPECT_EQ(finish(first.saveStringByKey(keys::supportLastSeen, u"true"_s)), true);
        EXPECT_EQ(finish(first.saveBoolByKey(keys::dedicatedAboutExpanded, true)), true);
        EXPECT_EQ(finish(first.saveIsLoggedIn(true)), true);
        // The call is the same as for plain values: the key alone decides that the two tokens go
        // to the credential file.
        EXPECT_EQ(finish(first.saveStringByKey(keys::accessToken, u"access-secret"_s)), true);
        EXPECT_EQ(finish(first.saveStringByKey(keys::userToken, u"user-secret"_s)), true);
        EXPECT_EQ(finish(first.saveStringByKey(keys::rememberedPassword, u"password-secret"_s)), true);
        EXPECT_TRUE(finish(first.saveConfig(config, u"dav-secret"_s)));
        EXPECT_EQ(finish(first.clearStringByKey(keys::rememberedPassword)), true);
    }

    Preferences second;
    EXPECT_EQ(finish(second.getStringByKey(keys::rememberedEmail)), u"me@example.com"_s);
    // A text that reads like a flag stays a text.
    EXPECT_EQ(finish(second.getStringByKey(keys::supportLastSeen)), u"true"_s);
    EXPECT_TRUE(finish(second.getBoolByKey(keys::dedicatedAboutExpanded)));
    EXPECT_TRUE(finish(second.getIsLoggedIn()));
    EXPECT_EQ(finish(second.getStringByKey(keys::accessToken)), u"access-secret"_s);
    EXPECT_EQ(finish(second.getStringByKey(keys::userToken)), u"user-secret"_s);
    const std::optional<StoredConfig> stored = finish(second.getConfig());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->json, config);
    EXPECT_EQ(stored->backupPassword, u"dav-secret"_s);

    const QByteArray document = readAll(paths.preferencesFile());
    // The four secret values all contain the word secret, so one search covers them.
    EXPECT_FALSE(document.contains("secret")) << document.constData();
    EXPECT_FALSE(document.contains("remembered_password")) << document.constData();
    EXPECT_EQ(modeOf(paths.preferencesFile()), 0600u);
    const Json parsed = readJsonFile(paths.preferencesFile());
    EXPECT_TRUE(parsed.at("support_last_seen").is_string());
    EXPECT_TRUE(parsed.at("is_logged_in").is_boolean());
    // The configuration is stored as JSON text inside a string, so reading it from the file takes
    // a second parse.
    EXPECT_TRUE(parsed.at("config").is_string());

    const Json credentials = readJsonFile(paths.credentialsFile());
    for (const auto &[key, value] : credentials.items()) {
        EXPECT_TRUE(key == "access_token" || key == "user_token" || key == "backup_password") << key;
    }
    EXPECT_EQ(credentials.size(), 3u);
    EXPECT_EQ(modeOf(paths.credentialsFile()), 0600u);
    EXPECT_EQ(modeOf(paths.home() + u"/credentials"_s), 0700u);
}

TEST(Preferences, aSaveIsOnDiskWithItsDirectoryBeforeItIsReported)
{
    // Without the directory flushed, the rename of a reported save can be
    // lost in a power loss and the old document come back.
    ScopedFoundationPaths paths;
    Preferences preferences;
    // Opening comes first, so that whatever it flushes stays out of the lists below.
    EXPECT_TRUE(finish(preferences.isInit()));
    struct Case
    {
        const char *name;
        QString key;
        QString file;
    };
    const Case cases[] = {
        {"preferences", keys::rememberedEmail, paths.preferencesFile()},
        {"credentials", keys::accessToken, paths.credentialsFile()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList flushed;
        bool saved = false;
        {
            const common::ScopedFlushObserver observer([&](const QString &path) { flushed.append(path); });
            saved = finish(preferences.saveStringByKey(c.key, u"value"_s)) == true;
        }
        EXPECT_TRUE(saved);
        const QFileInfo file(c.file);
        // A save flushes the new content under a temporary name beside the target, such as
        // .preferences.json.tmp- with a suffix, and then the directory that holds the renamed
        // file. The order matters: with the directory first, it could name a file whose bytes are
        // not yet on disk.
        ASSERT_EQ(flushed.size(), 2) << flushed.join(u", "_s).toStdString();
        EXPECT_TRUE(flushed[0].startsWith(file.absolutePath() + u"/."_s + file.fileName() + u".tmp-"_s))
            << flushed[0].toStdString();
        EXPECT_EQ(flushed[1], file.absolutePath());
    }
}

TEST(Preferences, aConfigurationSavedWithItsMarkIsOneWriteOfBoth)
{
    ScopedFoundationPaths paths;
    Preferences preferences;
    // Puts a value in the document first, so the test can see that the combined write keeps what
    // was already there.
    EXPECT_TRUE(finish(preferences.saveStringByKey(keys::rememberedEmail, u"kept@example.com"_s)) == true);
    QStringList flushed;
    bool saved = false;
    {
        const common::ScopedFlushObserver observer([&](const QString &path) { flushed.append(path); });
        // The password is given twice: inside the configuration, where it must be cut out before
        // writing, and as an argument that goes to the credential store. The last argument names
        // the flag that is set to true in the same write.
        saved = finish(preferences.saveConfigMarking(Json{{"dav", {{"password", "secret"}}}}, u"secret"_s, u"mark"_s));
    }
    EXPECT_TRUE(saved);
    // One document written (the file, then its directory), besides the
    // credential file that takes the password.
    EXPECT_EQ(flushed.filter(u"preferences.json.tmp-"_s).size(), 1) << flushed.join(u", "_s).toStdString();
    const Json document = readJsonFile(paths.preferencesFile());
    EXPECT_EQ(document.at("mark"), true);
    EXPECT_EQ(Json::parse(document.at("config").get<std::string>()), (Json{{"dav", Json::object()}}));
    EXPECT_EQ(document.at("remembered_email"), "kept@example.com");
    EXPECT_EQ(finish(preferences.getBoolByKey(u"mark"_s)), true);
    EXPECT_EQ(finish(preferences.getBackupPassword()), u"secret"_s);
}

TEST(Preferences, aFlushObserverHearsOnlyWhileItLivesAndLeavesTheOneBeforeIt)
{
    const ScopedFoundationPaths paths;
    const QString file = paths.root() + u"/removed"_s;
    // Removing the file durably flushes the directory it was in, so one call reports root once.
    // The write before it goes through plain QFile and is not observed.
    const auto removeOnce = [&] {
        ASSERT_TRUE(writeAll(file, "x"));
        EXPECT_EQ(common::removeFileDurably(file), std::nullopt);
    };
    QStringList outer;
    QStringList inner;
    {
        const common::ScopedFlushObserver outerObserver([&](const QString &path) { outer.append(path); });
        {
            const common::ScopedFlushObserver innerObserver([&](const QString &path) { inner.append(path); });
            removeOnce();
        }
        removeOnce();
    }
    removeOnce();
    // Of three removals the first is heard by inner alone, the second by outer once inner has
    // ended, and the third by neither. An inner observer thus replaces the outer one for its
    // lifetime instead of adding to it.
    EXPECT_EQ(inner, QStringList{paths.root()});
    EXPECT_EQ(outer, QStringList{paths.root()});
}

TEST(Preferences, aWriteThatFailsAfterTheStoreOpenedReportsFailure)
{
    ScopedFoundationPaths paths;
    Preferences preferences;
    EXPECT_EQ(finish(preferences.saveStringByKey(keys::rememberedEmail, u"kept@example.com"_s)), true);
    // The directory goes away under the open store: no temporary file can be
    // made beside the document (a permission would not stop root).
    const QString moved = paths.root() + u"/moved-home"_s;
    ASSERT_TRUE(QDir().rename(paths.home(), moved));
    // false means that an open store could not write; a store that never opened answers with
    // nothing instead. The old document must survive the failed attempt.
    EXPECT_EQ(finish(preferences.saveStringByKey(keys::rememberedEmail, u"lost@example.com"_s)), false);
    EXPECT_EQ(readJsonFile(moved + u"/preferences.json"_s).at("remembered_email"), "kept@example.com");
}

TEST(Preferences, wronglyTypedValuesAreDroppedWithOneBootLogLineEach)
{
    ScopedFoundationPaths paths;
    ASSERT_TRUE(QDir().mkpath(paths.home()));
    ASSERT_TRUE(writeAll(paths.preferencesFile(),
                         R"({"is_logged_in":"true","remembered_email":true,"support_last_seen":5,"kept":"x"})"));
    Preferences preferences;

    EXPECT_FALSE(finish(preferences.getIsLoggedIn()));
    EXPECT_EQ(finish(preferences.getStringByKey(keys::rememberedEmail)), std::nullopt);
    EXPECT_EQ(finish(preferences.getStringByKey(keys::supportLastSeen)), std::nullopt);

    // One line for each of the three reads above, in their order. Only the end of a line is
    // compared, so what the log puts before the message is left open.
    const QStringList lines = paths.bootLogLines();
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(uR"( prefs["is_logged_in"] holds String, expected bool — dropping it)"_s))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(uR"( prefs["remembered_email"] holds bool, expected String — dropping it)"_s));
    EXPECT_TRUE(lines[2].endsWith(uR"( prefs["support_last_seen"] holds int, expected String — dropping it)"_s));
    EXPECT_EQ(readJsonFile(paths.preferencesFile()), Json({{"kept", "x"}}));
    // Dropped, not converted: a second read finds nothing and logs nothing.
    EXPECT_FALSE(finish(preferences.getIsLoggedIn()));
    EXPECT_EQ(paths.bootLogLines().size(), 3);
}

TEST(Preferences, unusableStoredConfigurationRaisesTheCorruptionMessage)
{
    struct Case
    {
        const char *name;
        Json stored; // the value of "config"; null: no key
        std::function<int(const StoredConfig &)> reader;
        std::optional<QString> expectedPrefix; // nothing: no error
    };
    const auto plainReader = [](const StoredConfig &) { return 1; };
    // A text is parsed once more: "[1,2]" is valid JSON but a List, so it is refused, and "{"
    // fails to parse. The number 42 is refused before any parsing. An exception thrown by the
    // reader becomes the same corruption error, with its own text behind the prefix.
    const std::vector<Case> cases{
        {"missing", nullptr, plainReader, std::nullopt},
        {"valid object", "{\"a\":1}", plainReader, std::nullopt},
        {"array", "[1,2]", plainReader, u"config decodes to List, expected object"_s},
        {"not json", "{", plainReader, u"config parse failed: "_s},
        {"not text", 42, plainReader, u"config key holds int, expected String"_s},
        {"reader fails", "{\"a\":1}", [](const StoredConfig &) -> int { throw std::runtime_error("bad mode"); },
         u"config parse failed: bad mode"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFoundationPaths paths;
        ASSERT_TRUE(QDir().mkpath(paths.home()));
        Json document = Json::object();
        // A null row leaves the key out; writing null into the document would be a different case.
        if (!c.stored.is_null()) {
            document["config"] = c.stored;
        }
        ASSERT_TRUE(writeAll(paths.preferencesFile(), QByteArray::fromStdString(document.dump())));
        Preferences preferences;
        const auto raised = raisedText<CorruptPreferencesException>(preferences.getConfig(c.reader));
        if (!c.expectedPrefix) {
            EXPECT_EQ(raised, std::nullopt);
            continue;
        }
        ASSERT_TRUE(raised);
        EXPECT_TRUE(raised->startsWith(u"CorruptPreferencesException: "_s + *c.expectedPrefix))
            << raised->toStdString();
        // Reporting changes nothing: start-up decides about the reset.
        EXPECT_EQ(readJsonFile(paths.preferencesFile()), document);
    }
}

TEST(Preferences, storeThatCannotBeOpenedIsRetriedOnceThenFailsWithoutTouchingAnything)
{
    // The virtual clock has to be in place before the store starts waiting, or the delay would run
    // in real time.
    testing_support::ScopedVirtualTime time;
    ScopedFoundationPaths paths;
    ASSERT_TRUE(QDir().mkpath(paths.home()));
    // A file where the store's directory should be: opening fails, not "missing".
    const QString blocker = paths.home() + u"/store"_s;
    ASSERT_TRUE(writeAll(blocker, "keep me"));
    ASSERT_TRUE(paths.credentials().write(keys::accessToken, u"token"_s));

    Preferences preferences({blocker + u"/preferences.json"_s});
    auto opened = testing_support::watch(preferences.isInit());
    // The second attempt comes after 200 ms: at 199 the task is still waiting, and 1 ms more ends
    // it. The failure is a false result, with the reason kept in initError.
    time->advance(199ms);
    EXPECT_FALSE(opened.done());
    time->advance(1ms);
    ASSERT_TRUE(opened.done());
    EXPECT_EQ(opened.outcome().value, false);
    EXPECT_FALSE(preferences.initError().isEmpty());

    // The two exception types must stay apart: corruption leads to a reset, which could discard
    // data that merely could not be reached.
    try {
        finish(preferences.getConfig());
        ADD_FAILURE() << "getConfig did not raise";
    } catch (const PreferencesUnavailableException &error) {
        EXPECT_TRUE(error.message().startsWith(u"the platform preference store failed to initialise: "_s));
    } catch (const CorruptPreferencesException &) {
        ADD_FAILURE() << "an unopened store must not start the reset path";
    }
    EXPECT_FALSE(finish(preferences.saveConfig(Json::object(), std::nullopt)));
    EXPECT_FALSE(finish(preferences.getBoolByKey(keys::isLoggedIn)));
    // Nothing, not false: no write was tried because the store never opened. The calls around it
    // that answer with a plain yes or no give false.
    EXPECT_EQ(finish(preferences.saveStringByKey(keys::rememberedEmail, u"x"_s)), std::nullopt);
    EXPECT_EQ(finish(preferences.dumpAll()), std::nullopt);
    EXPECT_FALSE(finish(preferences.clearPreferences()));

    EXPECT_EQ(readAll(blocker), QByteArray("keep me"));
    EXPECT_EQ(paths.credentials().read(keys::accessToken), u"token"_s);
    ASSERT_FALSE(paths.bootLogLines().isEmpty());
    EXPECT_TRUE(paths.bootLogLines().last().contains(u"preferences store failed to open"_s));
}

TEST(Preferences, storeThatFailsOnceOpensOnItsRetryAfter200Milliseconds)
{
    testing_support::ScopedVirtualTime time;
    ScopedFoundationPaths paths;
    const QString directory = paths.home() + u"/store"_s;
    ASSERT_TRUE(QDir().mkpath(paths.home()));
    ASSERT_TRUE(writeAll(directory, "not yet a directory"));

    Preferences preferences({directory + u"/preferences.json"_s});
    auto opened = testing_support::watch(preferences.isInit());
    time->advance(100ms);
    // The obstacle is replaced at 100 ms, between the two attempts. The task must still wait at
    // 199 and finish at 200, so it neither notices the change early nor counts a new delay from
    // it.
    ASSERT_TRUE(QFile::remove(directory));
    ASSERT_TRUE(QDir().mkpath(directory));
    ASSERT_TRUE(writeAll(directory + u"/preferences.json"_s, R"({"remembered_email":"me@example.com"})"));
    time->advance(99ms);
    EXPECT_FALSE(opened.done());
    time->advance(1ms);
    ASSERT_TRUE(opened.done());
    EXPECT_EQ(opened.outcome().value, true);
    EXPECT_TRUE(preferences.initError().isEmpty());
    EXPECT_EQ(finish(preferences.getStringByKey(keys::rememberedEmail)), u"me@example.com"_s);
}

TEST(Preferences, corruptDocumentIsKeptUntilTheResetWhichMovesItAside)
{
    ScopedFoundationPaths paths;
    ASSERT_TRUE(QDir().mkpath(paths.home()));
    ASSERT_TRUE(writeAll(paths.preferencesFile(), "{\"config\": \"{\\\"half"));
    Preferences preferences;

    // A damaged document still counts as an opened store. The damage is reported by getConfig, and
    // until the reset saves give false, so that they cannot overwrite what might be recovered.
    EXPECT_TRUE(finish(preferences.isInit()));
    const auto raised = raisedText<CorruptPreferencesException>(preferences.getConfig());
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->startsWith(u"CorruptPreferencesException: preferences document unreadable: "_s));
    EXPECT_EQ(finish(preferences.saveStringByKey(keys::rememberedEmail, u"x"_s)), false);
    EXPECT_FALSE(finish(preferences.saveConfig(Json::object(), std::nullopt)));
    EXPECT_EQ(finish(preferences.dumpAll()), std::nullopt);
    EXPECT_EQ(readAll(paths.preferencesFile()), QByteArray("{\"config\": \"{\\\"half"));

    // The reset moves the damaged file aside and starts with an empty object; the bytes are
    // compared to show that nothing was altered on the way. Afterwards a missing configuration is
    // a plain empty result again, not an error.
    EXPECT_TRUE(finish(preferences.clearPreferences()));
    const QStringList aside = QDir(paths.home()).entryList({u"preferences.json.corrupt-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(paths.home() + u"/"_s + aside.first()), QByteArray("{\"config\": \"{\\\"half"));
    EXPECT_EQ(readJsonFile(paths.preferencesFile()), Json::object());
    EXPECT_EQ(finish(preferences.saveStringByKey(keys::rememberedEmail, u"x"_s)), true);
    EXPECT_EQ(finish(preferences.getConfig()).has_value(), false);
}

TEST(Preferences, aDamagedCredentialFileIsSetAsideBeforeTheStoreStartsAgain)
{
    ScopedFoundationPaths paths;
    ASSERT_TRUE(paths.credentials().write(keys::accessToken, u"token"_s));
    const QByteArray damaged = "{\"access_token\":\"tok";
    // The file changes behind the store's back. The next read gives nothing, so the store answers
    // from the file and not from a remembered value.
    ASSERT_TRUE(writeAll(paths.credentialsFile(), damaged));

    EXPECT_EQ(paths.credentials().read(keys::accessToken), std::nullopt);
    // A write on top of a damaged file sets that file aside and starts from an empty store. That
    // is why the user token can be read afterwards while the old access token stays lost.
    ASSERT_TRUE(paths.credentials().write(keys::userToken, u"user"_s));
    const QFileInfo file(paths.credentialsFile());
    const QStringList aside = file.dir().entryList({file.fileName() + u".rejected-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(file.dir().filePath(aside.first())), damaged);
    EXPECT_EQ(paths.credentials().read(keys::userToken), u"user"_s);
    EXPECT_EQ(paths.credentials().read(keys::accessToken), std::nullopt);
}

TEST(Preferences, backupPasswordMovesToTheCredentialStoreAndLeavesWithTheBackupAccount)
{
    ScopedFoundationPaths paths;
    Preferences preferences;
    // An older stored form still carries the password inside "dav".
    const Json withPassword = {{"dav", {{"uri", "https://dav.example"}, {"user", "me"}, {"password", "p1"}}}};
    EXPECT_TRUE(finish(preferences.saveConfig(withPassword, u"p1"_s)));
    // Reading does not put the password back into dav: it comes separately in backupPassword,
    // taken from the credential store.
    const StoredConfig stored = *finish(preferences.getConfig());
    EXPECT_FALSE(stored.json.at("dav").contains("password"));
    EXPECT_EQ(stored.backupPassword, u"p1"_s);
    EXPECT_FALSE(readAll(paths.preferencesFile()).contains("p1"));

    // A null dav together with no password removes the stored one, so a password cannot outlive
    // the account it belonged to.
    EXPECT_TRUE(finish(preferences.saveConfig({{"dav", nullptr}}, std::nullopt)));
    EXPECT_EQ(finish(preferences.getBackupPassword()), std::nullopt);
    EXPECT_EQ(finish(preferences.getConfig())->backupPassword, std::nullopt);
}

TEST(Preferences, signOutRemovesBothTokensAndClearRemovesEverything)
{
    ScopedFoundationPaths paths;
    Preferences preferences;
    finish(preferences.saveStringByKey(keys::accessToken, u"a"_s));
    finish(preferences.saveStringByKey(keys::userToken, u"u"_s));
    finish(preferences.saveStringByKey(keys::rememberedEmail, u"me@example.com"_s));
    finish(preferences.saveConfig({{"x", 1}}, u"p"_s));

    // The dump covers the document alone, so the tokens saved above must be missing from it.
    const Json dump = *finish(preferences.dumpAll());
    EXPECT_TRUE(dump.contains("remembered_email"));
    EXPECT_FALSE(dump.contains("access_token"));
    EXPECT_FALSE(dump.contains("user_token"));

    // Narrower than the reset below: it takes the two tokens and leaves the remembered address in
    // place.
    EXPECT_TRUE(finish(preferences.clearAccountTokens()));
    EXPECT_EQ(finish(preferences.getStringByKey(keys::accessToken)), std::nullopt);
    EXPECT_EQ(finish(preferences.getStringByKey(keys::userToken)), std::nullopt);
    EXPECT_EQ(finish(preferences.getStringByKey(keys::rememberedEmail)), u"me@example.com"_s);

    EXPECT_TRUE(finish(preferences.clearPreferences()));
    EXPECT_EQ(readJsonFile(paths.preferencesFile()), Json::object());
    // The credential file is deleted, not emptied, and the backup password goes with it.
    EXPECT_FALSE(QFile::exists(paths.credentialsFile()));
    EXPECT_EQ(finish(preferences.getBackupPassword()), std::nullopt);
}

TEST(Preferences, legacyEngineConfigurationIsReadOnceOrDroppedWithABootLogLine)
{
    struct Case
    {
        const char *name;
        Json stored;
        bool readerFails;
        std::optional<Json> expected;
        QString logged; // empty: no line
    };
    // Unlike with getConfig, a value that cannot be used costs a log line and the key, not an
    // exception. For example "{}" parses, but the reader raises "no port", and that text ends up
    // behind the common prefix. The good row gives the object with 7890 and logs nothing.
    const std::vector<Case> cases{
        {"missing", nullptr, false, std::nullopt, {}},
        {"text", "{\"mixed-port\":7890}", false, Json({{"mixed-port", 7890}}), {}},
        {"not text", 3, false, std::nullopt,
         u"getClashConfig failed, falling back to defaults: clash_config holds int"_s},
        {"bad json", "{", false, std::nullopt, u"getClashConfig failed, falling back to defaults: "_s},
        {"reader fails", "{}", true, std::nullopt, u"getClashConfig failed, falling back to defaults: no port"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFoundationPaths paths;
        ASSERT_TRUE(QDir().mkpath(paths.home()));
        Json document = Json::object();
        if (!c.stored.is_null()) {
            document["clash_config"] = c.stored;
        }
        ASSERT_TRUE(writeAll(paths.preferencesFile(), QByteArray::fromStdString(document.dump())));
        Preferences preferences;
        const bool fails = c.readerFails;
        // Returning the parsed JSON unchanged makes the result comparable with expected; an empty
        // result stands for the fallback to defaults.
        const auto result = finish(preferences.getClashConfig([fails](const Json &json) {
            if (fails) {
                throw std::runtime_error("no port");
            }
            return json;
        }));
        EXPECT_EQ(result, c.expected);
        const QStringList lines = paths.bootLogLines();
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty());
        } else {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.first().contains(u" "_s + c.logged)) << lines.first().toStdString();
            // The unusable value is removed from the document, so a later read does not meet it
            // again.
            EXPECT_FALSE(readJsonFile(paths.preferencesFile()).contains("clash_config"));
        }
    }
}

TEST(Preferences, missingConfigurationWithProfilesOnDiskIsCorruption)
{
    // The argument says whether profiles exist. Without them a missing key is a normal state; with
    // them it means that a configuration was lost.
    EXPECT_NO_THROW(common::configForMissingConfigKey(false));
    try {
        common::configForMissingConfigKey(true);
        ADD_FAILURE() << "no exception";
    } catch (const CorruptPreferencesException &error) {
        EXPECT_EQ(error.toString(), u"CorruptPreferencesException: config key missing but profiles dir is non-empty"_s);
    }
}

TEST(Preferences, whatCanStillBeReadOfADocumentIsEveryMemberBeforeItsBreak)
{
    // A member counts once its value is complete. In the row cut inside the last value, a and b
    // end before the cut and are kept, while config breaks off inside its text and is dropped. In
    // the row with commas, the cut falls inside the name e, so again a and b remain. Input that is
    // empty or not an object gives an empty object, not an error.
    const struct
    {
        const char *name;
        QByteArray document;
        Json readable;
    } rows[] = {
        {"whole", R"({"a": 1, "b": "x"})", Json{{"a", 1}, {"b", "x"}}},
        {"empty", "", Json::object()},
        {"not an object", "[1, 2]", Json::object()},
        {"cut inside the last value", R"({"a": 1, "b": {"c": [1, 2], "d": "e"}, "config": "{\"pro)",
         Json{{"a", 1}, {"b", {{"c", {1, 2}}, {"d", "e"}}}}},
        // Commas inside strings and nested values are no member boundaries.
        {"cut after a text with commas", R"({"a": "x, \"y\", z", "b": [1, {"c": 2, "d": 3}], "e)",
         Json{{"a", "x, \"y\", z"}, {"b", {1, {{"c", 2}, {"d", 3}}}}}},
        {"cut inside the first value", R"({"config": "{\"pro)", Json::object()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(common::readableMembers(row.document), row.readable);
    }
}

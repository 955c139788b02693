// The identity file with its credential item, and the statistics client
// against the loopback panel over TLS: origins it refuses before sending,
// the register answer it accepts, and credential rejections.
#include "analytics/operations_io.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include "analytics_fixture.h"
#include "common/exceptions.h"
#include "common/process_instance.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using analytics::FileOperationsStore;
using analytics::HttpOperationsApi;
using analytics::Json;
using analytics::OperationsIdentity;
using testing_support::FakeResponse;

namespace {

const QByteArray validId = QByteArray(64, 'a');

// The id is put in quotes here, but sequence and credential go in as raw JSON. A case can
// therefore pass a wrong type: "1.5" becomes a number and "\"1\"" a string.
QByteArray identityText(const QByteArray &id, const QByteArray &sequence, const QByteArray &credential = "null")
{
    return R"({"installation_id":")" + id + R"(","first_started_at":"2026-01-01T00:00:00.000Z","credential":)"
           + credential + R"(,"sequence":)" + sequence + R"(,"registration_attempted":true})";
}

TEST(OperationsIdentityFile, validation)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        bool valid;
    };
    // The sequence must be a whole number from 0 to 9007199254739999, which stays below 2^53, the
    // point up to which a double holds integers exactly. The id must be 64 characters long and
    // lower case. The credential may be null or a string that is not empty; a string in clear is
    // valid so that such files can still be read.
    const Case cases[] = {
        {"valid", identityText(validId, "3"), true},
        {"largest sequence", identityText(validId, "9007199254739999"), true},
        {"sequence at the limit", identityText(validId, "9007199254740000"), false},
        {"negative sequence", identityText(validId, "-1"), false},
        {"real sequence", identityText(validId, "1.5"), false},
        {"text sequence", identityText(validId, "\"1\""), false},
        {"upper-case id", identityText(QByteArray(64, 'A'), "1"), false},
        {"short id", identityText(QByteArray(63, 'a'), "1"), false},
        {"empty credential", identityText(validId, "1", "\"\""), false},
        {"numeric credential", identityText(validId, "1", "5"), false},
        {"clear credential", identityText(validId, "1", "\"secret\""), true},
        {"bad time", QByteArray(identityText(validId, "1")).replace("2026-01-01T", "yesterday"), false},
        {"not an object", "[1]", false},
        {"not JSON", "{", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileOperationsStore::parse(c.text).has_value(), c.valid) << c.name;
    }
    const auto read = FileOperationsStore::parse(identityText(validId, "1", "\"secret\""));
    EXPECT_EQ(read->credential, u"secret");
    EXPECT_TRUE(read->registrationAttempted);
}

class IdentityStoreTest : public analytics_testing::AnalyticsTest
{
protected:
    IdentityStoreTest() : store(storage.filePath(u"operations_analytics"_s))
    {
        // writeFile() opens the file directly, and QFile does not create missing directories.
        QDir().mkpath(storage.filePath(u"operations_analytics"_s));
    }

    void writeFile(const QByteArray &text)
    {
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The data reaches the disk when file goes out of scope and closes, so the store can read
        // it once this returns.
        file.write(text);
    }
    QByteArray fileText()
    {
        QFile file(store.filePath());
        // EXPECT, because ASSERT cannot be used in a function that returns a value. If the file
        // does not open, the caller sees empty text.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    FileOperationsStore store;
};

TEST_F(IdentityStoreTest, theCredentialLivesOnlyInTheCredentialStore)
{
    OperationsIdentity identity = OperationsIdentity::create();
    EXPECT_EQ(identity.installationId.size(), 64);
    identity.credential = u"cred-1"_s;
    identity.sequence = 4;
    run(store.write(identity));
    EXPECT_FALSE(fileText().contains("cred-1"));
    // Matches the raw text, so the test also fixes the compact form and the order of these two
    // keys.
    EXPECT_TRUE(fileText().contains(R"("credential":null,"sequence":4,)"));
    EXPECT_EQ(credentials.read(analytics::credentialKey), u"cred-1"_s);
    const auto read = run(store.read());
    // Two levels: the outer value says that the task ended with a result, the inner one that an
    // identity was found.
    ASSERT_TRUE(read.value && *read.value);
    EXPECT_EQ((*read.value)->credential, u"cred-1");

    // A file with its credential in clear is read; the next write moves it.
    credentials.remove(analytics::credentialKey);
    // The credential item has just been removed, so "clear" can come from nowhere but the file.
    writeFile(identityText(validId, "1", "\"clear\""));
    const auto legacy = run(store.read());
    EXPECT_EQ((*legacy.value)->credential, u"clear");
    run(store.write(**legacy.value));
    EXPECT_FALSE(fileText().contains("clear"));
    EXPECT_EQ(credentials.read(analytics::credentialKey), u"clear"_s);
}

TEST_F(IdentityStoreTest, oversizedFilesAreNotReadAndUnreadableStoresFail)
{
    QByteArray big = identityText(validId, "1");
    // Padded with trailing spaces, which JSON allows, so the size is the one thing wrong: 4097
    // bytes is refused and, after the chop below, 4096 is read.
    big.append(QByteArray(4097 - big.size(), ' '));
    writeFile(big);
    const auto oversized = run(store.read());
    ASSERT_TRUE(oversized.value);
    // An oversized file counts as no identity, not as an error: the task has a value and that
    // value is empty.
    EXPECT_FALSE(oversized.value->has_value());
    big.chop(1);
    writeFile(big);
    EXPECT_TRUE(run(store.read()).value->has_value());

    // The credential store's directory is not a directory: an error, not "no credential".
    common::FileCredentialStore broken(store.filePath());
    // This store takes the identity file's own path as its location and replaces the fixture's
    // store until the end of the test. The file was read successfully a moment ago, so the failure
    // must come from the credential side.
    const common::ScopedInstance brokenInstalled{broken};
    const auto failed = run(store.read());
    EXPECT_TRUE(failed.error);
}

class StatisticsClientTest : public analytics_testing::AnalyticsTest
{
protected:
    StatisticsClientTest()
    {
        // The routes return the members as they are when a request arrives, so a test changes the
        // panel's answer by assigning registerAnswer or heartbeatAnswer before it calls the
        // client.
        panel.server().route("POST", "/api/v1/analytics/register",
                             [this](const testing_support::RecordedRequest &) { return registerAnswer; });
        panel.server().route("POST", "/api/v1/analytics/heartbeat",
                             [this](const testing_support::RecordedRequest &) { return heartbeatAnswer; });
    }

    HttpOperationsApi api(QUrl origin)
    {
        // The client takes a coroutine that yields the origin, not a URL. The origin is captured
        // by value because the parameter is gone by the time a request asks for it.
        return HttpOperationsApi([origin]() -> QCoro::Task<QUrl> { co_return origin; });
    }
    QUrl panelOrigin() const { return QUrl(panel.origin()); }

    FakeResponse registerAnswer = FakeResponse::json(R"({"data":{"credential":"cred-1"}})");
    FakeResponse heartbeatAnswer = FakeResponse::json(R"({"data":true})");
};

TEST_F(StatisticsClientTest, registersOverHttpsWithItsOwnHeaders)
{
    // The path is there to be dropped: the target checked below starts at the root of the origin.
    HttpOperationsApi client([this]() -> QCoro::Task<QUrl> { co_return QUrl(panel.origin() + u"/some/path"_s); });
    const auto credential = run(client.registerInstallation(Json{{"installation_id", "x"}}));
    ASSERT_TRUE(credential.value) << credential.errorText().toStdString();
    EXPECT_EQ(*credential.value, u"cred-1");
    const auto request = panel.server().requests().last();
    EXPECT_EQ(request.target, "/api/v1/analytics/register");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // At registration no credential exists yet, so the header must be absent; the heartbeat below
    // has to carry it.
    EXPECT_TRUE(request.header("X-Installation-Credential").isEmpty());
    EXPECT_FALSE(request.header("User-Agent").startsWith("Qel/"));

    run(client.heartbeat(u"cred-1"_s, Json{{"sequence", 1}}));
    EXPECT_EQ(panel.server().requests().last().header("X-Installation-Credential"), "cred-1");
}

TEST_F(StatisticsClientTest, onlyAPlainHttpsOriginIsUsed)
{
    // One fault per row: no TLS, user and password, a query, a fragment, and no host.
    const QString origins[] = {
        u"http://127.0.0.1:1"_s,
        u"https://user:pw@127.0.0.1:1"_s,
        u"https://127.0.0.1:1?x=1"_s,
        u"https://127.0.0.1:1#frag"_s,
        u"https://"_s,
    };
    for (const QString &origin : origins) {
        HttpOperationsApi client = api(QUrl(origin));
        // The exact text matters: a plain failure to connect to port 1 would also be an error, but
        // not a refusal of the origin.
        EXPECT_EQ(run(client.registerInstallation(Json::object())).errorText(),
                  u"Analytics requires an HTTPS panel origin")
            << origin.toStdString();
        EXPECT_EQ(run(client.heartbeat(u"c"_s, Json::object())).errorText(),
                  u"Analytics requires an HTTPS panel origin");
    }
    EXPECT_TRUE(panel.server().requests().isEmpty());
}

TEST_F(StatisticsClientTest, registerAnswersWithoutAGoodCredentialFail)
{
    // The credential must be a string of 1 to 256 characters inside "data". The rows are one
    // character too long, a number, an empty string, a credential at the wrong level, and a body
    // that does not parse; they share one error text.
    const QByteArray answers[] = {
        R"({"data":{"credential":")" + QByteArray(257, 'c') + R"("}})",
        R"({"data":{"credential":12}})",
        R"({"data":{"credential":""}})",
        R"({"credential":"top-level"})",
        "not json",
    };
    HttpOperationsApi client = api(panelOrigin());
    for (const QByteArray &answer : answers) {
        registerAnswer = FakeResponse::json(answer);
        EXPECT_EQ(run(client.registerInstallation(Json::object())).errorText(), u"Invalid collection credential")
            << answer.toStdString();
    }
    registerAnswer = FakeResponse::json(R"({"data":{"credential":")" + QByteArray(256, 'c') + R"("}})");
    EXPECT_EQ(run(client.registerInstallation(Json::object())).value->size(), 256);
}

TEST_F(StatisticsClientTest, rejectionsRedirectsAndOtherStatuses)
{
    HttpOperationsApi client = api(panelOrigin());
    // Both statuses must arrive as this exception type and not as a general failure, since the
    // service reacts to a rejected credential by making a new identity.
    for (const int status : {401, 409}) {
        heartbeatAnswer = FakeResponse::json("{}", status);
        const auto outcome = run(client.heartbeat(u"c"_s, Json::object()));
        ASSERT_TRUE(outcome.error) << status;
        EXPECT_THROW(std::rethrow_exception(outcome.error), analytics::OperationsCredentialRejected) << status;
    }
    FakeResponse redirect = FakeResponse::text("", 302);
    // The redirect points back at the panel, so a client that followed it would leave a request to
    // /elsewhere in the record.
    redirect.headers.append({"Location", panel.origin().toUtf8() + "/elsewhere"});
    registerAnswer = redirect;
    EXPECT_TRUE(run(client.registerInstallation(Json::object())).error);
    EXPECT_TRUE(panel.server().requestsTo("/elsewhere").isEmpty());
}

TEST_F(StatisticsClientTest, aStalledRequestTimesOutAfterEightSeconds)
{
    FakeResponse stall;
    stall.stall = true;
    heartbeatAnswer = stall;
    HttpOperationsApi client = api(panelOrigin());
    // watch() hands back a running task where run() would wait for its end, so the test can move
    // time while the request is out.
    auto watched = testing_support::watch(client.heartbeat(u"c"_s, Json::object()));
    // The request travels over a real socket while the timeout runs on virtual time. Moving the
    // clock earlier could end the call before the panel had seen it.
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel.server().requests().size() == 1; }));
    advance(7s);
    EXPECT_FALSE(watched.done());
    // 7 s + 1 s reaches the limit exactly; the check above shows that it does not fire sooner.
    advance(1s);
    ASSERT_TRUE(testing_support::waitUntil([&] { return watched.done(); }));
    EXPECT_TRUE(watched.outcome().error);

    heartbeatAnswer = stall;
    auto cancelled = testing_support::watch(client.heartbeat(u"c"_s, Json::object()));
    // The panel's record still holds the request that timed out, so the second one makes two.
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel.server().requests().size() == 2; }));
    // The clock is not moved after this, so the error has to come from the cancellation and not
    // from the timeout.
    client.cancelHeartbeat();
    ASSERT_TRUE(testing_support::waitUntil([&] { return cancelled.done(); }));
    EXPECT_TRUE(cancelled.outcome().error);
}

} // namespace

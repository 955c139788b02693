// The statistics service on virtual time with the identity file, the
// statistics client against the loopback panel over TLS, and either the
// real probe on a scripted host or a probe the test steers.
#include "analytics/operations_service.h"

#include <set>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include "analytics/operations_macos_probe.h"
#include "analytics_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using analytics::Json;
using analytics::OperationsObservation;
using analytics::OperationsService;
using common::MethodResult;
using testing_support::FakeResponse;
using testing_support::RecordedRequest;
using testing_support::waitUntil;

namespace {

// A probe whose answers the test sets.
class SteeredProbe final : public analytics::OperationsNetworkProbe
{
public:
    // The same flag answers revalidate(), so a test turns the direct path on or off in both places
    // at once.
    [[nodiscard]] bool directPathVerified() const override { return direct; }
    [[nodiscard]] QCoro::Task<OperationsObservation> observe() override
    {
        ++observations;
        // Returns a copy, so the next call gives the same observation until the test assigns
        // another.
        co_return OperationsObservation(observation);
    }
    [[nodiscard]] QCoro::Task<bool> revalidate() override { co_return direct; }
    void invalidate() override { ++invalidations; }

    bool direct = false;
    OperationsObservation observation;
    int observations = 0;
    int invalidations = 0;
};

class OperationsServiceTest : public analytics_testing::AnalyticsTest
{
protected:
    OperationsServiceTest()
        : store(std::make_shared<analytics::FileOperationsStore>(storage.filePath(u"operations_analytics"_s)))
    {
        QDir().mkpath(storage.filePath(u"operations_analytics"_s));
        panel.server().route("POST", "/api/v1/analytics/register", [this](const RecordedRequest &request) {
            // Keeps the identity file as it was when the request arrived, which lets a test check
            // what was saved before the panel answered.
            fileAtRegistration = fileText();
            Q_UNUSED(request);
            // Queued answers go first, in order. After that the panel issues "cred-1", "cred-2"
            // and so on, so a second registration can be told from the first.
            if (!registerAnswers.isEmpty()) {
                return registerAnswers.takeFirst();
            }
            return FakeResponse::json(R"({"data":{"credential":"cred-)" + QByteArray::number(++credentials_)
                                      + R"("}})");
        });
        panel.server().route("POST", "/api/v1/analytics/heartbeat", [this](const RecordedRequest &) {
            if (!heartbeatAnswers.isEmpty()) {
                return heartbeatAnswers.takeFirst();
            }
            return FakeResponse::json(R"({"data":true})");
        });
    }

    // Runs before the base fixture is torn down, so the service stops while the virtual clock and
    // the installed instances still exist. The pointer is null if a test did not start a service.
    ~OperationsServiceTest() override
    {
        if (service) {
            service->dispose();
        }
    }

    void startService(std::shared_ptr<analytics::OperationsNetworkProbe> probe, QString origin = {})
    {
        // An empty origin means the loopback panel; a test passes its own to have it refused.
        const QUrl url(origin.isEmpty() ? panel.origin() : origin);
        auto api = std::make_shared<analytics::HttpOperationsApi>([this, url]() -> QCoro::Task<QUrl> {
            ++originRequests;
            co_return url;
        });
        service = std::make_unique<OperationsService>(store, api, std::move(probe), u"1.2.3"_s, 45);
        // Waits for start() and then for the network, so a first registration has been answered by
        // the time this returns.
        run(service->start());
        settle();
    }

    QByteArray fileText()
    {
        QFile file(store->filePath());
        // Returns empty text when there is no file, as the register route may call this at a
        // moment when none exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QList<Json> heartbeats()
    {
        QList<Json> bodies;
        for (const auto &request : panel.server().requestsTo("/api/v1/analytics/heartbeat")) {
            bodies << Json::parse(request.body.toStdString());
        }
        return bodies;
    }
    QList<qint64> sequences()
    {
        QList<qint64> out;
        for (const Json &body : heartbeats()) {
            out << body.at("sequence").get<qint64>();
        }
        return out;
    }
    // Waits until `count` heartbeats reached the panel and the last answer
    // came back, so that the next one is scheduled before time moves on.
    [[nodiscard]] bool heartbeatsAnswered(qsizetype count)
    {
        // The count is compared for equality, so one heartbeat too many fails the wait just as one
        // too few does.
        return waitUntil([&] { return heartbeats().size() == count && !service->isSendingHeartbeat(); });
    }
    // Moves time a second at a time until one more heartbeat has been
    // answered. Time stands still while one is out, so its timeout cannot
    // fire before the loopback panel answers.
    [[nodiscard]] bool nextHeartbeatAnswered()
    {
        const auto idle = [&] { return !service->isSendingHeartbeat(); };
        if (!waitUntil(idle)) {
            return false;
        }
        const qsizetype before = heartbeats().size();
        // 70 steps of 1 s are more than the longest interval of 60 s, so running out of steps
        // means that no heartbeat was due.
        for (int second = 0; second < 70; ++second) {
            time->advance(1s);
            if (!waitUntil(idle)) {
                return false;
            }
            if (heartbeats().size() > before) {
                return true;
            }
        }
        return false;
    }
    qsizetype registrations() { return panel.server().requestsTo("/api/v1/analytics/register").size(); }

    std::shared_ptr<analytics::FileOperationsStore> store;
    std::unique_ptr<OperationsService> service;
    QByteArray fileAtRegistration;
    QList<FakeResponse> registerAnswers;
    QList<FakeResponse> heartbeatAnswers;
    // Numbers the credentials the panel has issued; the inherited member credentials is the store
    // that keeps them.
    int credentials_ = 0;
    int originRequests = 0;
};

TEST_F(OperationsServiceTest, firstStartMarksTheAttemptBeforeRegistering)
{
    startService(std::make_shared<SteeredProbe>());
    ASSERT_EQ(registrations(), 1);
    const Json atRequest = Json::parse(fileAtRegistration.toStdString());
    // The mark is already on disk while the request is out. If the process ended here, the next
    // start would find an attempt without a credential, the state the following test begins from.
    EXPECT_TRUE(atRequest.at("registration_attempted").get<bool>());
    EXPECT_TRUE(atRequest.at("credential").is_null());
    EXPECT_EQ(atRequest.at("sequence"), 0);

    const Json body = Json::parse(panel.server().requestsTo("/api/v1/analytics/register").first().body.toStdString());
    std::vector<std::string> keys;
    for (const auto &[key, value] : body.items()) {
        keys.push_back(key);
    }
    // Compared as a list, so the order of the keys counts as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"installation_id", "platform", "version", "build", "first_started_at"}));
    EXPECT_EQ(body.at("platform"), "macos");
    EXPECT_EQ(body.at("build"), "45");
    EXPECT_EQ(body.at("first_started_at"), "2026-01-01T00:00:00.000Z");
    EXPECT_TRUE(service->isRegistered());
    EXPECT_EQ(credentials.read(analytics::credentialKey), u"cred-1"_s);
    // The file keeps null even after success; the credential is in the credential store alone.
    EXPECT_TRUE(Json::parse(fileText().toStdString()).at("credential").is_null());
    // Registration by itself sends no heartbeat, because nobody has signed in yet.
    EXPECT_TRUE(heartbeats().isEmpty());
}

TEST_F(OperationsServiceTest, anAttemptNeverConfirmedGetsANewIdentity)
{
    QFile file(store->filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An attempt was made but no credential is held, so the panel may or may not know this id. The
    // sequence of 7 shows below that the new identity starts from 0 and takes nothing over.
    file.write(
        R"({"installation_id":")" + QByteArray(64, 'a')
        + R"(","first_started_at":"2025-01-01T00:00:00.000Z","credential":null,"sequence":7,"registration_attempted":true})");
    file.close();
    startService(std::make_shared<SteeredProbe>());
    const Json sent = Json::parse(panel.server().requestsTo("/api/v1/analytics/register").first().body.toStdString());
    EXPECT_NE(sent.at("installation_id"), std::string(64, 'a'));
    EXPECT_EQ(service->identity()->sequence, 0);
}

TEST_F(OperationsServiceTest, heartbeatsWhileSignedInEvery57To60Seconds)
{
    // The interval is 57 s plus 3 s times the unit value, so 0.0 gives 57 s and 1.0 gives 60 s.
    // They are set before the start so that the first two intervals draw them.
    random.units = {0.0, 1.0};
    startService(std::make_shared<SteeredProbe>());
    service->setLoggedIn(true);
    ASSERT_TRUE(heartbeatsAnswered(1));
    // One millisecond short of 57 s nothing may be sent; the next millisecond brings the second
    // heartbeat. The same pair of steps is repeated around 60 s.
    advance(56999ms);
    EXPECT_EQ(heartbeats().size(), 1);
    advance(1ms);
    ASSERT_TRUE(heartbeatsAnswered(2));
    advance(59999ms);
    EXPECT_EQ(heartbeats().size(), 2);
    advance(1ms);
    ASSERT_TRUE(heartbeatsAnswered(3));
    EXPECT_EQ(sequences(), (QList<qint64>{1, 2, 3}));

    service->setLoggedIn(false);
    // 300 s would hold at least five intervals, so a timer left running after sign-out would show.
    advance(300s);
    EXPECT_EQ(heartbeats().size(), 3);
    EXPECT_EQ(Json::parse(fileText().toStdString()).at("sequence"), 3);
}

TEST_F(OperationsServiceTest, oneHeartbeatInFlightAndOneWaiting)
{
    startService(std::make_shared<SteeredProbe>());
    service->setLoggedIn(true);
    ASSERT_TRUE(heartbeatsAnswered(1));
    // A network change at 52 s sends one that takes 7 s; the timer asks for
    // another at 58.5 s while it is out, which waits behind it.
    FakeResponse slow = FakeResponse::json(R"({"data":true})");
    // Shorter than the client's timeout of 8 s, so the slow heartbeat succeeds instead of failing.
    slow.delay = 7s;
    heartbeatAnswers = {slow};
    advance(52s);
    service->networkChanged();
    // The request has to be at the panel before time moves on, or its 7 s would not start at 52 s.
    ASSERT_TRUE(waitUntil([&] { return heartbeats().size() == 2; }));
    advance(6500ms);
    EXPECT_EQ(heartbeats().size(), 2);
    // 52 + 6.5 + 0.5 = 59 s: the slow answer arrives and the waiting heartbeat goes out at once.
    advance(500ms);
    ASSERT_TRUE(heartbeatsAnswered(3));
    settle();
    EXPECT_EQ(heartbeats().size(), 3);
    // The waiting heartbeat takes its own number, with no gap and no repeat.
    EXPECT_EQ(sequences(), (QList<qint64>{1, 2, 3}));
}

TEST_F(OperationsServiceTest, aRejectedCredentialMakesANewIdentityRegisteredFiveSecondsLater)
{
    startService(std::make_shared<SteeredProbe>());
    const QString firstId = service->identity()->installationId;
    // The first heartbeat gets a 409, which the client reports as a rejected credential; later
    // ones get the default answer.
    heartbeatAnswers = {FakeResponse::json("{}", 409)};
    service->setLoggedIn(true);
    ASSERT_TRUE(heartbeatsAnswered(1));
    settle();
    EXPECT_FALSE(service->isRegistered());
    EXPECT_NE(service->identity()->installationId, firstId);
    // Four seconds is too early for the new registration, and the fifth brings it.
    advance(4s);
    EXPECT_EQ(registrations(), 1);
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return registrations() == 2; }));
    // Heartbeats resume without another sign-in, under the new id and with the sequence counted
    // from 1 again.
    ASSERT_TRUE(heartbeatsAnswered(2));
    EXPECT_EQ(heartbeats().last().at("installation_id"), service->identity()->installationId.toStdString());
    EXPECT_EQ(heartbeats().last().at("sequence"), 1);
}

TEST_F(OperationsServiceTest, anOriginThatIsNotPlainHttpsSendsNothingAndGivesUpAfterSixRetries)
{
    for (const QString &origin : {u"http://127.0.0.1:9"_s, u"https://127.0.0.1:9/?q=1"_s}) {
        SCOPED_TRACE(origin.toStdString());
        originRequests = 0;
        // The second round must begin without the identity that the first one left behind.
        QFile::remove(store->filePath());
        startService(std::make_shared<SteeredProbe>(), origin);
        // The steps double from 5 s, and the first six, up to 160 s, leave room for the six
        // retries. The last two are there to catch a seventh.
        for (const auto delay : {5s, 10s, 20s, 40s, 80s, 160s, 320s, 640s}) {
            advance(delay);
        }
        // The first attempt and six retries each ask for the origin once.
        EXPECT_EQ(originRequests, 7);
        service->dispose();
    }
    EXPECT_TRUE(panel.server().requests().isEmpty());
}

TEST_F(OperationsServiceTest, heartbeatBodiesForUnverifiedExpiredAndFutureObservations)
{
    auto probe = std::make_shared<SteeredProbe>();
    analytics::OperationsGeo geo{u"CN"_s,      u"GD"_s,      u"Shenzhen"_s, u"telecom"_s,
                                 std::nullopt, u"ipwhois"_s, time->now()};
    // The observation is complete from the start, so what the first heartbeat leaves out is left
    // out because the path is not verified.
    probe->observation = OperationsObservation{geo, u"available"_s, u"none"_s, time->now()};
    startService(probe);

    // Not verified: nothing of the network is sent.
    service->setLoggedIn(true);
    ASSERT_TRUE(heartbeatsAnswered(1));
    EXPECT_EQ(heartbeats().last().at("geo"), Json(nullptr));
    EXPECT_EQ(heartbeats().last().at("ipv6").dump(),
              R"({"status":"unknown","reason":"direct_path_unverified","observed_at":null})");

    // Verified, with the observation made beside the first heartbeat.
    probe->direct = true;
    advance(60s);
    ASSERT_TRUE(heartbeatsAnswered(2));
    // The time sent is that of the observation, not of the heartbeat, which leaves about a minute
    // later.
    EXPECT_EQ(heartbeats().last().at("ipv6").dump(),
              R"({"status":"available","reason":"none","observed_at":"2026-01-01T00:00:00.000Z"})");
    EXPECT_EQ(
        heartbeats().last().at("geo").dump(),
        R"({"country":"CN","province":"GD","city":"Shenzhen","isp_category":"telecom","isp_name":null,"source":"ipwhois","observed_at":"2026-01-01T00:00:00.000Z"})");

    // 25 h later the held observation has expired; new ones are refused as stale.
    advance(25h);
    // The jump spans many intervals, so the number of heartbeats is not fixed; the helper waits
    // for one more than there are now.
    ASSERT_TRUE(nextHeartbeatAnswered());
    const Json expired = heartbeats().last();
    // "expired" is a reason of its own, distinct from the unverified path above. The probe still
    // returns an observation dated 25 h ago, so asking again does not help.
    EXPECT_EQ(expired.at("ipv6").dump(), R"({"status":"unknown","reason":"expired","observed_at":null})");
    EXPECT_EQ(expired.at("geo"), Json(nullptr));

    // A location dated more than 60 s ahead is not sent.
    geo.observedAt = time->now().addSecs(90);
    probe->observation = OperationsObservation{geo, u"available"_s, u"none"_s, time->now()};
    const qsizetype before = heartbeats().size();
    // Asks for a heartbeat outside the timer; the new observation is already in it, as the status
    // "available" shows.
    service->networkChanged();
    ASSERT_TRUE(heartbeatsAnswered(before + 1));
    EXPECT_EQ(heartbeats().last().at("geo"), Json(nullptr));
    EXPECT_EQ(heartbeats().last().at("ipv6").at("status"), "available");
}

TEST_F(OperationsServiceTest, bodiesCarryOnlyTheListedKeysAndNoAddressTokenOrEmail)
{
    analytics_testing::ScriptedHost host(messenger);
    QString identity = u"net-1"_s;
    host.answers[u"networkIdentity"_s] = [&](const QVariant &) { return MethodResult::success(identity); };
    // Plants what must not leave the machine: an address in "ip", "city" and "isp", and an e-mail
    // address as the region. The country and AS number are good, so a location is still produced.
    host.answers[u"queryGeo"_s] = [](const QVariant &) {
        return MethodResult::success(QByteArray(R"({"success":true,"ip":"203.0.113.9","country_code":"CN",
            "region":"user@example.com","city":"Shanghai 10.0.0.1","isp":"2400:cb00::1","asn":4134})"));
    };
    host.answers[u"eligibleAddress"_s] = [](const QVariant &) { return MethodResult::success(u"2400:cb00::7"_s); };
    startService(std::make_shared<analytics::OperationsNativeNetworkProbe>(&messenger));
    service->setLoggedIn(true);
    advance(60s);
    // The lambda refers to this variable, so from here on the host reports another network and the
    // bodies cover both.
    identity = u"net-2"_s;
    service->networkChanged();
    advance(60s);
    advance(60s);
    ASSERT_GE(heartbeats().size(), 3);

    // Sets compared for equality, so a missing key fails as well as an extra one, whatever the
    // order.
    const std::set<std::string> bodyKeys = {"installation_id", "platform", "version", "build",
                                            "sequence",        "geo",      "ipv6"};
    const std::set<std::string> geoKeys = {"country",  "province", "city",       "isp_category",
                                           "isp_name", "source",   "observed_at"};
    const std::set<std::string> ipv6Keys = {"status", "reason", "observed_at"};
    // The second pattern needs three colons, so a time such as 00:00:00, with two, does not match;
    // the first needs four numbers, so version 1.2.3 passes.
    const QRegularExpression forbidden(
        u"\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}|[0-9a-f]{0,4}:[0-9a-f]{0,4}:[0-9a-f]{0,4}:|@|access-1"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto keysOf = [](const Json &object) {
        std::set<std::string> keys;
        for (const auto &[key, value] : object.items()) {
            keys.insert(key);
        }
        return keys;
    };
    bool sawGeo = false;
    for (const auto &request : panel.server().requests()) {
        const Json body = Json::parse(request.body.toStdString());
        // Applied to registrations too; the key checks below the continue are for heartbeats
        // alone.
        EXPECT_FALSE(forbidden.match(QString::fromUtf8(request.body)).hasMatch()) << request.body.toStdString();
        if (request.path() != "/api/v1/analytics/heartbeat") {
            continue;
        }
        EXPECT_EQ(keysOf(body), bodyKeys);
        EXPECT_EQ(keysOf(body.at("ipv6")), ipv6Keys);
        if (!body.at("geo").is_null()) {
            sawGeo = true;
            EXPECT_EQ(keysOf(body.at("geo")), geoKeys);
            // The region is not a known province and the provider name is an address, so both keys
            // stay in the body with null values.
            EXPECT_TRUE(body.at("geo").at("province").is_null());
            EXPECT_TRUE(body.at("geo").at("isp_name").is_null());
        }
    }
    // Without this the test would pass even if no heartbeat had carried a location to check.
    EXPECT_TRUE(sawGeo);
}

} // namespace

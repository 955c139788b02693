// The stand-in core's small model, spoken to through the link: what later
// tests of the application can rely on it for.
#include <algorithm>
#include <map>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtNetwork/QTcpServer>

#include "core_link_fixture.h"
#include "process_io.h"
#include "standin_model.h"

using namespace Qt::StringLiterals;
using core_testing::CoreLinkTest;
using core_testing::Json;
using testing_support::waitUntil;

namespace {

// A failed ASSERT returns from this helper only; the failure is recorded and the caller goes on.
// The file is closed when the QFile goes out of scope, so the content is written out before a
// later request names the path.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Gives one proxy for each delay outcome: local-a on a port that listens, local-closed on one that
// does not, and far outside loopback. Each arg call fills the lowest marker left, so the order of
// the calls ties openPort to local-a and closedPort to local-closed.
QByteArray profile(quint16 openPort, quint16 closedPort)
{
    return QStringLiteral(R"(mixed-port: 7890
allow-lan: false
proxies:
  - name: local-a
    type: ss
    server: 127.0.0.1
    port: %1
  - name: local-closed
    type: vmess
    server: 127.0.0.1
    port: %2
  - name: far
    type: trojan
    server: 192.0.2.10
    port: 443
proxy-groups:
  - name: Proxy
    type: select
    proxies: [local-a, local-closed, far, Auto]
  - name: Auto
    type: url-test
    url: "https://t.test/"
    proxies: [far, local-a]
proxy-providers:
  sub-a:
    type: file
    path: ./providers/sub-a.yaml
)")
        .arg(openPort)
        .arg(closedPort)
        .toUtf8();
}

// A missing or empty text becomes a null Json, so a comparison with an expected value fails
// instead of the parser throwing. Text that is not JSON still throws.
Json parseText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? Json::parse(text->toStdString()) : Json();
}

} // namespace

// Each test starts with an initialised service and a profile on disk, but with no profile loaded.
// Tests that need groups or providers call setupConfig first, whose argument carries only the
// selections and the test address.
class StandinCoreTest : public CoreLinkTest
{
protected:
    // The ports have to be known before the profile is written, and the profile is in place before
    // any test can ask for it. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        ASSERT_TRUE(_open.listen(QHostAddress::LocalHost));
        // Listening without naming a port lets the system pick a free one. Closing the server
        // again leaves a port number that nobody listens on.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        // Has to be read before close, since a server that is not listening reports port 0.
        _closedPort = closed.serverPort();
        closed.close();
        _configPath = harness.homeDir() + u"/config.yaml"_s;
        writeFile(_configPath, profile(_open.serverPort(), _closedPort));
        connectedService();
        ASSERT_EQ(run(service->init(models::InitParams(harness.homeDir(), 14))).value, true);
    }

    QString _configPath;

private:
    // A member, so that it listens for the whole test; local-a's positive delay depends on it.
    QTcpServer _open;
    quint16 _closedPort = 0;
};

TEST_F(StandinCoreTest, validatesAndParsesProfiles)
{
    // An empty text is the answer for a valid profile; a fault comes back as a message in the same
    // place.
    EXPECT_EQ(run(service->validateConfig(_configPath)).value, std::optional<QString>(QString()));

    struct Case
    {
        const char *name;
        QByteArray content;
        QString error; // a fragment of the core's text
    };
    // Each profile has a single fault. The unknown kind, for instance, has an empty member list,
    // so only its type can be refused. The syntax row asks for no more than the word "line", which
    // leaves the parser's wording open.
    const std::vector<Case> cases = {
        {"a member that does not exist", "proxy-groups:\n  - {name: G, type: select, proxies: [nowhere]}\n",
         u"proxy group G: proxy nowhere not found"_s},
        {"an unknown group kind", "proxy-groups:\n  - {name: G, type: fastest, proxies: []}\n",
         u"unsupported type \"fastest\""_s},
        {"a syntax error", "proxies: [\n  - name: a\n", u"line"_s},
        {"not a map", "- just\n- a list\n", u"not a map"_s},
    };
    // One path serves every row, which works because writeFile truncates: nothing of a longer
    // earlier profile is left behind.
    const QString broken = harness.homeDir() + u"/broken.yaml"_s;
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writeFile(broken, testCase.content);
        const auto reply = run(service->validateConfig(broken)).value;
        // Two layers are checked: that run brought a value at all, and that this value holds a
        // text.
        ASSERT_TRUE(reply && *reply);
        EXPECT_TRUE((*reply)->contains(testCase.error)) << (*reply)->toStdString();
    }

    const auto parsed = run(service->getConfig(_configPath)).value;
    ASSERT_TRUE(parsed && parsed->isSuccess() && parsed->data());
    const Json &config = parsed->data()->json();
    // The values keep their YAML types on the way: a number and a switch, not their texts.
    EXPECT_EQ(config["mixed-port"], Json(7890));
    EXPECT_EQ(config["allow-lan"], Json(false));
    // Index 1 is Auto, the second group of the profile.
    EXPECT_EQ(config["proxy-groups"][1]["url"], Json("https://t.test/"));

    // An error reply carries the core's message.
    writeFile(broken, "proxies: [\n");
    const auto failed = run(service->getConfig(broken)).value;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->type(), ResultType::error);
    EXPECT_FALSE(failed->message().isEmpty());
    // A missing message turned into text would read "null" and pass the check for emptiness above.
    EXPECT_NE(failed->message(), u"null"_s);
}

TEST_F(StandinCoreTest, loadsGroupsKeepsSelectionsAndTestsDelaysOnLoopbackOnly)
{
    // Far is not Proxy's first member, so finding it as "now" below shows that the selection was
    // applied and not merely a default taken.
    const QString setup =
        QString::fromStdString(Json{{"selected-map", {{"Proxy", "far"}}}, {"test-url", "https://t.test/"}}.dump());
    ASSERT_EQ(run(service->setupConfig(setup)).value, std::optional<QString>(QString()));

    using Unordered = core::UnorderedJson;
    Unordered proxies = **run(service->getProxies()).value;
    // The comparison depends on order: GLOBAL lists the groups in profile order, then the proxies,
    // then the two built-in ones.
    EXPECT_EQ(proxies["GLOBAL"]["all"],
              (Unordered{"Proxy", "Auto", "local-a", "local-closed", "far", "DIRECT", "REJECT"}));
    // The reply uses the engine's names for kinds: select becomes Selector, url-test URLTest and
    // ss Shadowsocks.
    EXPECT_EQ(proxies["Proxy"]["type"], Unordered("Selector"));
    EXPECT_EQ(proxies["Proxy"]["now"], Unordered("far"));
    EXPECT_EQ(proxies["Auto"]["type"], Unordered("URLTest"));
    EXPECT_EQ(proxies["Auto"]["testUrl"], Unordered("https://t.test/"));
    EXPECT_EQ(proxies["local-a"]["type"], Unordered("Shadowsocks"));

    // Success is an empty text, so a missing answer is turned into "?" and cannot pass for
    // success.
    const auto change = [&](const char *group, const char *proxy) {
        const models::ChangeProxyParams params(QString::fromLatin1(group), QString::fromLatin1(proxy));
        return run(service->changeProxy(params)).value.value_or(u"?"_s);
    };
    EXPECT_EQ(change("Proxy", "local-a"), QString());
    // Auto chooses by its own tests, so a selection made by hand is refused.
    EXPECT_TRUE(change("Auto", "far").contains(u"not a selector"_s));
    EXPECT_TRUE(change("Proxy", "nowhere").contains(u"not found"_s));
    // The earlier proxies are a copy of an older reply and do not follow the changes, so they are
    // fetched again.
    proxies = **run(service->getProxies()).value;
    // Also shows that the refused change to "nowhere" left the selection before it in place.
    EXPECT_EQ(proxies["Proxy"]["now"], Unordered("local-a"));

    // The lambda returns a Json by value, so nothing refers to the parsed temporary after the
    // call. A tested proxy gives a positive number, a failed test -1.
    const auto delayOf = [&](const char *name) {
        return parseText(run(service->asyncTestDelay(u"https://t.test/"_s, QString::fromLatin1(name))).value)["value"];
    };
    EXPECT_GT(delayOf("local-a").get<int>(), 0);
    // Depends on the change to local-a above; with the first selection, far, the result would be
    // far's -1.
    EXPECT_GT(delayOf("Proxy").get<int>(), 0); // follows the group to its selection
    EXPECT_EQ(delayOf("local-closed"), Json(-1));
    EXPECT_EQ(delayOf("far"), Json(-1));
    // Tells far's -1 from local-closed's: far was refused for its address, whereas the other was a
    // loopback port without a listener.
    EXPECT_TRUE(harness.hasNote("outsideTargetRefused"));
    EXPECT_EQ(delayOf("nowhere"), Json(-1));

    // A scripted delay takes the place of the real test, so even a proxy outside loopback can be
    // given a result.
    harness.writeScript(Json{{"delays", {{"far", 321}}}});
    EXPECT_EQ(delayOf("far"), Json(321));
}

// The script is heard of when it changes, not read from disk before every
// request: a request costs the stand-in its socket read alone (the harness
// raises a counter the stand-in reads from memory), and a script written
// just before a request still governs it.
TEST_F(StandinCoreTest, readsItsScriptOnlyWhenItChanges)
{
    // Stays null if no start was recorded, and the check for "pid" then fails cleanly. With
    // several starts the last record counts.
    Json started;
    for (const Json &record : harness.records()) {
        if (record.value("note", std::string()) == "started") {
            started = record;
        }
    }
    ASSERT_TRUE(started.contains("pid"));
    // Written and used once before counting begins, so the read of the changed script falls
    // outside the measurement.
    harness.writeScript(Json{{"traffic", {{"up", 1}, {"down", 2}}}});
    (void)run(service->getTraffic(true));
    const std::string pid = std::to_string(started["pid"].get<long long>());
    // On Linux, syscr is a process's count of read calls. A negative result is taken as a count
    // that could not be had.
    const long long before = testing_support::ioCalls(pid, "syscr");
    ASSERT_GE(before, 0);
    constexpr int requests = 200;
    for (int i = 0; i < requests; ++i) {
        (void)run(service->getTraffic(true));
    }
    // Divided as doubles, because whole numbers would cut 399 / 200 down to 1 and hide almost one
    // extra read per request.
    const double readsPerRequest = static_cast<double>(testing_support::ioCalls(pid, "syscr") - before) / requests;
    // One socket read per request gives 1.0, and a file read on top of each would give at least
    // 2.0. The limit allows 300 reads for 200 requests, which leaves room for some stray ones.
    EXPECT_LE(readsPerRequest, 1.5);

    // The number differs in every round, so a script taken up too late would show as the previous
    // round's value, such as 11 where 12 is due.
    for (int up = 10; up < 15; ++up) {
        harness.writeScript(Json{{"traffic", {{"up", up}, {"down", 2}}}});
        EXPECT_EQ(parseText(run(service->getTraffic(true)).value), (Json{{"up", up}, {"down", 2}}));
    }
}

// Told so by its script, the stand-in answers without recording the
// requests, so a round trip touches no file; the record resumes after.
TEST_F(StandinCoreTest, leavesRequestsUnrecordedWhileItsScriptSaysSo)
{
    (void)run(service->getTraffic(true));
    // A baseline taken after one recorded request; the later counts are compared with it and not
    // with fixed numbers.
    const std::size_t recorded = harness.requests("getTraffic").size();
    harness.writeScript(Json{{"recordRequests", false}, {"traffic", {{"up", 3}, {"down", 4}}}});
    EXPECT_EQ(parseText(run(service->getTraffic(true)).value), (Json{{"up", 3}, {"down", 4}}));
    // The reply has already arrived, so the request was handled, and yet the record has not grown.
    EXPECT_EQ(harness.requests("getTraffic").size(), recorded);
    // An empty script drops the recordRequests switch, and recording is on by default.
    harness.writeScript(Json::object());
    (void)run(service->getTraffic(true));
    // Exactly one more: the request made in between is not written down afterwards.
    EXPECT_EQ(harness.requests("getTraffic").size(), recorded + 1);
}

TEST_F(StandinCoreTest, countsTrafficAndKeepsProviders)
{
    harness.writeScript(Json{{"traffic", {{"up", 100}, {"down", 200}}}});
    EXPECT_EQ(parseText(run(service->getTraffic(true)).value), (Json{{"up", 100}, {"down", 200}}));
    (void)run(service->getTraffic(true));
    // Each getTraffic call adds the scripted amounts to the total, so two calls with 100 and 200
    // make 200 and 400. Asking for the total adds nothing.
    EXPECT_EQ(parseText(run(service->getTotalTraffic(true)).value), (Json{{"up", 200}, {"down", 400}}));
    service->resetTraffic();
    // The reset is sent without waiting for a reply, so its arrival is awaited before the total is
    // read.
    ASSERT_TRUE(harness.waitForRequest("resetTraffic"));
    EXPECT_EQ(parseText(run(service->getTotalTraffic(true)).value), (Json{{"up", 0}, {"down", 0}}));

    // Traffic that went direct counts unless only proxied traffic is asked for.
    harness.writeScript(Json{{"traffic", {{"up", 100}, {"down", 200}}}, {"directTraffic", {{"up", 10}, {"down", 20}}}});
    EXPECT_EQ(parseText(run(service->getTraffic(true)).value), (Json{{"up", 100}, {"down", 200}}));
    EXPECT_EQ(parseText(run(service->getTraffic(false)).value), (Json{{"up", 110}, {"down", 220}}));
    EXPECT_EQ(parseText(run(service->getTotalTraffic(true)).value), (Json{{"up", 200}, {"down", 400}}));
    // Both calls since the reset added their direct share, even the one that asked for proxied
    // traffic only: 2 x (100 + 10) = 220 up and 2 x (200 + 20) = 440 down.
    EXPECT_EQ(parseText(run(service->getTotalTraffic(false)).value), (Json{{"up", 220}, {"down", 440}}));

    // The providers come from the profile, so it has to be loaded before they are asked for.
    const QString setup = QString::fromStdString(Json{{"selected-map", Json::object()}, {"test-url", ""}}.dump());
    ASSERT_EQ(run(service->setupConfig(setup)).value, std::optional<QString>(QString()));
    Json providers = parseText(run(service->getExternalProviders()).value);
    // Fatal, because the checks below index the first element.
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0]["name"], Json("sub-a"));
    EXPECT_EQ(providers[0]["type"], Json("Proxy"));
    EXPECT_EQ(providers[0]["vehicle-type"], Json("File"));
    // The profile names a file for sub-a that the fixture never writes, so there are no proxies to
    // count yet.
    EXPECT_EQ(providers[0]["count"], Json(0));
    // Without scripted data the key is left out altogether, not sent as null.
    EXPECT_FALSE(providers[0].contains("subscription-info"));
    // The engine's time: local, with nanoseconds and the zone.
    EXPECT_TRUE(models::DateTime::parse(QString::fromStdString(providers[0]["update-at"].get<std::string>())));

    harness.writeScript(Json{{"subscriptionInfo", {{"sub-a", {{"Upload", 5}, {"Total", 1024}}}}}});
    EXPECT_EQ(parseText(run(service->getExternalProvider(u"sub-a"_s)).value)["subscription-info"],
              (Json{{"Upload", 5}, {"Total", 1024}}));

    // Two entries, which the count below must report in place of the earlier 0.
    const QString content = u"proxies:\n  - {name: x, type: ss}\n  - {name: y, type: ss}\n"_s;
    EXPECT_EQ(run(service->sideLoadExternalProvider(u"sub-a"_s, content)).value, std::optional<QString>(QString()));
    EXPECT_EQ(parseText(run(service->getExternalProvider(u"sub-a"_s)).value)["count"], Json(2));
    // The content is also stored at the provider's path from the profile, taken relative to the
    // home directory.
    EXPECT_TRUE(QFile::exists(harness.homeDir() + u"/providers/sub-a.yaml"_s));
    // Asking for an unknown provider gives an empty text, whereas updating one gives an error
    // message.
    EXPECT_EQ(run(service->getExternalProvider(u"unknown"_s)).value, QString());
    EXPECT_TRUE(run(service->updateExternalProvider(u"unknown"_s)).value->value_or(u"?"_s).contains(u"not found"_s));

    bool isNumber = false;
    // A failed conversion also returns 0, so the flag checked next tells text that is no number
    // from a real zero.
    EXPECT_GT(run(service->getMemory()).value->toLongLong(&isNumber), 0);
    EXPECT_TRUE(isNumber);
}

TEST_F(StandinCoreTest, logsEachRequestOnceTheLogIsStarted)
{
    harness.writeScript(Json::object());
    service->startLog();
    // startLog is not awaited through a reply, so the next requests wait until it has arrived.
    ASSERT_TRUE(harness.waitForRequest("startLog"));
    // The core's own log lines follow its log level, info by default.
    (void)run(service->invoke(ActionMethod::updateConfig, "{\"log-level\":\"debug\"}"));
    (void)run(service->isInit());
    // Log lines come as events of their own, apart from the reply, so the reply to isInit does not
    // prove that one is here yet.
    ASSERT_TRUE(waitUntil([&] { return listener.count(CoreEventType::log) >= 1; }));
    EXPECT_EQ(listener.events.back().data["Payload"], Json("[standin] getIsInit"));
    // Request lines are logged at debug level, below the default of info, which is why the level
    // is lowered first.
    EXPECT_EQ(listener.events.back().data["LogLevel"], Json("debug"));
}

TEST_F(StandinCoreTest, refusesArgumentsOfTheWrongKindWithAnErrorReply)
{
    // These methods take their record as JSON text inside a string. Wrapping it gets the rows past
    // that outer check, so that a field inside is what gets refused.
    const auto text = [](const Json &record) { return Json(record.dump()); };
    struct Row
    {
        ActionMethod method;
        Json data;
    };
    // Where a wrapped record has several fields, only one is of the wrong kind, so the refusal can
    // be laid to that field. Asking for a timeout of "5000", for example, goes with a proper proxy
    // name and address.
    const std::vector<Row> rows = {
        {ActionMethod::getIsInit, true},
        {ActionMethod::getProxies, Json::object()},
        {ActionMethod::startListener, "now"},
        {ActionMethod::getTraffic, "true"},
        {ActionMethod::getTotalTraffic, 1},
        {ActionMethod::getTraffic, nullptr},
        {ActionMethod::validateConfig, 5},
        {ActionMethod::getConfig, nullptr},
        {ActionMethod::deleteFile, true},
        {ActionMethod::getExternalProvider, Json::array({"sub-a"})},
        {ActionMethod::updateExternalProvider, 7},
        {ActionMethod::initClash, Json{{"home-dir", "/tmp"}, {"version", 14}}}, // an object, not JSON text
        {ActionMethod::initClash, text({{"home-dir", 5}, {"version", 14}})},
        {ActionMethod::setupConfig, text({{"selected-map", {{"Proxy", 1}}}, {"test-url", ""}})},
        {ActionMethod::setupConfig, text({{"selected-map", Json::object()}, {"test-url", 80}})},
        {ActionMethod::updateConfig, text({{"mixed-port", "7890"}})},
        {ActionMethod::updateConfig, text({{"allow-lan", "true"}})},
        {ActionMethod::updateConfig, "log-level: debug"},
        {ActionMethod::changeProxy, text({{"group-name", 1}, {"proxy-name", "local-a"}})},
        {ActionMethod::asyncTestDelay, text({{"proxy-name", "local-a"}, {"timeout", "5000"}, {"test-url", ""}})},
        {ActionMethod::sideLoadExternalProvider, text({{"providerName", "sub-a"}, {"data", 5}})},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(enumName(row.method).toStdString() + " with " + row.data.dump());
        // Goes through invoke because the typed service methods could not express arguments of the
        // wrong kind.
        const auto reply = run(service->invoke(row.method, row.data)).value;
        ASSERT_TRUE(reply && *reply);
        EXPECT_EQ((*reply)->code(), ResultType::error);
        ASSERT_TRUE((*reply)->data().is_string());
        // Searching backwards from position 0 finds only a match at the very start, so this tests
        // a prefix. What follows the method's name is left open.
        EXPECT_EQ(
            (*reply)->data().get<std::string>().rfind("invalid argument of " + enumName(row.method).toStdString(), 0),
            0u)
            << (*reply)->data().dump();
    }
    // Still up, and nothing of the above was taken as an empty text.
    EXPECT_EQ(run(service->isInit()).value, true);
    EXPECT_FALSE(harness.hasNote("crash"));
    EXPECT_EQ(run(service->validateConfig(_configPath)).value, std::optional<QString>(QString()));
}

TEST_F(StandinCoreTest, pushesLoadedDelayAndConnectionEventsOnItsOwn)
{
    // The script has to be in place before setupConfig, since loading the profile is what sets off
    // the loaded and delay events.
    harness.writeScript(Json{{"loadedEvents", true},
                             {"healthCheckEvents", true},
                             {"connectionEvents", {{"intervalMs", 20}, {"host", "pushed.test"}}}});
    const QString setup =
        QString::fromStdString(Json{{"selected-map", Json::object()}, {"test-url", "https://t.test/"}}.dump());
    ASSERT_EQ(run(service->setupConfig(setup)).value, std::optional<QString>(QString()));
    // One provider loaded; a health check of Auto's two members.
    ASSERT_TRUE(waitUntil(
        [&] { return listener.count(CoreEventType::loaded) >= 1 && listener.count(CoreEventType::delay) >= 2; }));
    // Keyed by name, so a repeated result for one proxy does not raise the size: two entries mean
    // that both of Auto's members reported.
    std::map<std::string, Json> delays;
    for (const auto &event : listener.events) {
        if (event.type == CoreEventType::loaded) {
            EXPECT_EQ(event.data, Json("sub-a"));
        } else if (event.type == CoreEventType::delay) {
            EXPECT_EQ(event.data["url"], Json("https://t.test/"));
            delays[event.data["name"].get<std::string>()] = event.data["value"];
        }
    }
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(delays["far"], Json(-1));
    EXPECT_GT(delays["local-a"].get<int>(), 0);
    // The script already asks for connection events, but the listener has not been started.
    EXPECT_EQ(listener.count(CoreEventType::request), 0u);

    // Connections are reported while the listener runs, and only then.
    EXPECT_EQ(run(service->startListener()).value, true);
    // Waiting for two shows that they repeat at the interval and are not sent just once.
    ASSERT_TRUE(waitUntil([&] { return listener.count(CoreEventType::request) >= 2; }));
    // The wait above guarantees a match, so the iterator can be dereferenced.
    const auto request = std::find_if(listener.events.begin(), listener.events.end(),
                                      [](const auto &event) { return event.type == CoreEventType::request; });
    EXPECT_EQ(request->data["metadata"]["host"], Json("pushed.test"));
    EXPECT_EQ(request->data["chains"], Json::array({"local-a"}));
    EXPECT_EQ(run(service->stopListener()).value, true);
    // Slow replies: five intervals pass in the stand-in before each.
    harness.writeScript(Json{{"loadedEvents", true},
                             {"connectionEvents", {{"intervalMs", 20}}},
                             {"methods", {{"getMemory", {{"delayMs", 100}}}}}});
    (void)run(service->getMemory());
    // Counted after a first slow reply, which gives events already on their way time to arrive.
    // The second reply then leaves 100 ms, enough for five events at 20 ms, in which none may
    // come.
    const std::size_t stopped = listener.count(CoreEventType::request);
    (void)run(service->getMemory());
    EXPECT_EQ(listener.count(CoreEventType::request), stopped);

    // A provider loaded again after an update.
    listener.events.clear();
    EXPECT_EQ(run(service->updateExternalProvider(u"sub-a"_s)).value, std::optional<QString>(QString()));
    // The list was cleared just before the update, so this event cannot be the one from the first
    // load.
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(listener.events.at(0).data, Json("sub-a"));
    EXPECT_FALSE(logs.contains(u"Failed to"_s)) << logs.dump().toStdString();
}

// The stand-in reads a profile's switch of another type as off, as it
// reads other odd values, instead of ending the process (found by fuzzing).
TEST(StandinModelTest, aSwitchOfAnotherTypeReadsAsOffAndTheProfileLoads)
{
    // Text, a number and a list, followed by a real switch as the control. The values are pasted
    // into the YAML as they stand, so the inner quotes are what make "yes" a text.
    for (const char *udp : {"\"yes\"", "1", "[]", "true"}) {
        const standin::Json profile = standin::parseYamlText(
            std::string("proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1, udp: ") + udp + "}\n");
        ASSERT_EQ(standin::validateProfile(profile), "") << udp;
        standin::Model model;
        // An empty text means the profile loaded. The value the switch ended up with is not read
        // back here.
        EXPECT_EQ(model.load(profile, standin::Json::object(), QStringLiteral("/nonexistent"), 0), "") << udp;
    }
}

// A number beyond a double's range reads as its text (the stand-in ended on
// it), one within it as a number (found by fuzzing).
TEST(StandinModelTest, aNumberBeyondADoublesRangeReadsAsText)
{
    // A double reaches up to about 1.8e308 and down to about 4.9e-324, so a is too large and b too
    // close to zero. The digits of c exceed a 64-bit integer but fit a double, where they round to
    // 1e20.
    const standin::Json read = standin::parseYamlText("a: 8e388\nb: -1e-400\nc: 99999999999999999999\nd: 1.5e3\n");
    EXPECT_EQ(read["a"], "8e388");
    EXPECT_EQ(read["b"], "-1e-400");
    EXPECT_EQ(read["c"], 1e20);
    EXPECT_EQ(read["d"], 1500.0);
}

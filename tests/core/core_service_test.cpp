// The link to the proxy core against the stand-in core as a real child
// process over a real Unix-domain socket.
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <numeric>
#include <regex>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtNetwork/QLocalSocket>

#include <sys/stat.h>

#include "common/future_ext.h"
#include "core_link_fixture.h"
#include "frozen_process.h"
#include "process_io.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using core_testing::CoreLinkTest;
using core_testing::Json;
using core_testing::RecordingListener;
using testing_support::runTask;
using testing_support::TaskWatch;
using testing_support::waitUntil;
using testing_support::watch;

namespace {

// Code 0 marks a success. The id is the caller's, so a test can read one from the harness's record
// of requests and forge a reply that matches it.
Json replyLine(const std::string &method, const Json &data, const std::string &id)
{
    return Json{{"method", method}, {"data", data}, {"id", id}, {"code", 0}};
}

// dump() escapes line breaks inside strings, so the newline added here is the single one and ends
// the line.
std::string lineText(const Json &line)
{
    return line.dump() + "\n";
}

// The outcome of an operation that tells "no reply" (none) from a reply.
const std::optional<std::optional<QString>> noReply{std::in_place};

// Whether a process of that id exists (a child not yet reaped counts).
bool processExists(qint64 pid)
{
    // Signal 0 delivers nothing and just asks whether the process could be signalled. A zombie
    // still answers, so false for a child of this process means that it has ended and has been
    // reaped.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Ways the core's byte stream may be cut around a reply.
struct Cutting
{
    const char *name;
    // Put under "methods" and "getMemory" in the script, so it shapes the replies to that method.
    Json rule;
    // True where the rule puts an event in front of the reply. The tests then expect exactly one
    // event at the listener besides the reply.
    bool carriesEvent;
};

// Used twice: with a four-character reply, and with one of 24 KiB that passes the size from which
// lines are read on a worker. A new case therefore has to hold for both sizes.
std::vector<Cutting> cuttings()
{
    return {
        {"one line in three reads", Json{{"chunks", 3}, {"chunkPauseMs", 40}}, false},
        {"one line in many small reads", Json{{"chunks", 12}, {"chunkPauseMs", 5}}, false},
        {"carriage return and line feed", Json{{"lineEnd", "\r\n"}}, false},
        {"carriage return alone", Json{{"lineEnd", "\r"}}, false},
        {"carriage return and line feed in two reads", Json{{"lineEnd", "\r\n"}, {"chunks", 2}, {"chunkPauseMs", 40}},
         false},
        {"blanks around the object", Json{{"before", {" \t "}}, {"lineEnd", "   \n"}}, false},
        {"an event and the reply in one read",
         Json{{"before", {standin::eventLine("log", Json{{"LogLevel", "info"}, {"Payload", "same read"}})}}}, true},
        {"an event split across the reply's reads",
         Json{{"before", {standin::eventLine("loaded", "provider-a")}}, {"chunks", 4}, {"chunkPauseMs", 20}}, true},
    };
}

// Notes the request's number once its wait ended, then runs `then`.
QCoro::Task<void> noteWhenDone(QCoro::Task<QString> request, int number, std::shared_ptr<std::vector<int>> order,
                               std::function<void()> then)
{
    // The parameters are taken by value because the coroutine runs detached: they live in its
    // frame, while references to the caller's temporaries would dangle after this suspension.
    co_await std::move(request);
    // The number is noted before `then` runs. If `then` ends the link and so resumes other waits,
    // their numbers still come after this one.
    order->push_back(number);
    if (then) {
        then();
    }
}

} // namespace

// A request goes out in one write, with no write notifier armed and
// disarmed around it: each of those wakes the loop through a write of its own.
TEST_F(CoreLinkTest, aRequestCostsOneWrite)
{
    connectedService();
    (void)run(service->getTraffic(true));
    // Counting starts after one request has gone through, so costs that come just with the first
    // one stay out. syscw is Linux's per-process count of write calls.
    const long long before = testing_support::ioCalls("self", "syscw");
    ASSERT_GE(before, 0);
    constexpr int requests = 100;
    for (int i = 0; i < requests; ++i) {
        EXPECT_EQ(run(service->getTraffic(true)).value, u"{\"up\":0,\"down\":0}"_s);
    }
    // One write a request gives 1.0 and two give 2.0, so the limit of 1.5 tells them apart and
    // still leaves room for 50 unrelated writes over the 100 requests.
    EXPECT_LE(static_cast<double>(testing_support::ioCalls("self", "syscw") - before) / requests, 1.5);
}

// A request longer than the socket takes at once goes out as the core reads
// it, whole, and the requests made after it follow it instead of cutting in.
TEST_F(CoreLinkTest, aRequestLongerThanTheSocketTakesArrivesWholeBeforeTheNext)
{
    connectedService();
    // 4 MiB, far beyond what a Unix-domain socket buffers by default, so a single write cannot
    // take it all.
    const std::string large(4 * 1024 * 1024, 'x');
    std::optional<core::CoreMessage> largeReply;
    // The coroutine gets all it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, which is gone at the end of this statement while the
    // coroutine is still suspended.
    [](core::CoreService *link, std::string data, std::optional<core::CoreMessage> *out) -> QCoro::Task<void> {
        // invoke() is called directly because getTraffic() takes a flag, and the test needs an
        // argument of a size it can choose.
        auto reply = link->invoke(ActionMethod::getTraffic, core::Json(std::move(data)));
        *out = co_await std::move(reply);
    }(service.get(), large, &largeReply);
    // Made without waiting for the large request. If its bytes cut into the unfinished line, both
    // lines would be broken and this reply would not come.
    EXPECT_EQ(run(service->getTraffic(true)).value, u"{\"up\":0,\"down\":0}"_s);
    ASSERT_TRUE(waitUntil([&] { return largeReply.has_value(); }));
    // An error is the expected answer to a text where this method otherwise gets a flag. It
    // completes the request just as a success would.
    EXPECT_EQ(largeReply->code(), ResultType::error);

    const auto requests = harness.requests("getTraffic");
    // Two records, no more and no fewer, show that the large line was not split. The check also
    // guards the indexing below.
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_TRUE(requests[0]["data"].is_string());
    EXPECT_EQ(requests[0]["data"].get<std::string>().size(), large.size());
    EXPECT_EQ(requests[0]["data"].get<std::string>(), large);
    EXPECT_EQ(requests[1]["data"], Json(true));
}

// Checks the lines as the core received them, not as the link meant to send them: each record
// keeps the received text under "raw", which is parsed again here.
TEST_F(CoreLinkTest, requestsTravelAsOneJsonObjectPerLineWithMethodDataAndId)
{
    connectedService();
    EXPECT_EQ(run(service->init(models::InitParams(harness.homeDir(), 14))).value, true);
    EXPECT_EQ(run(service->isInit()).value, true);
    EXPECT_EQ(run(service->getTraffic(true)).value, u"{\"up\":0,\"down\":0}"_s);

    const auto requests = harness.requests();
    ASSERT_EQ(requests.size(), 3u);
    // An id is the method's name, '#', digits and eight lower-case letters, for example
    // getIsInit#7abcdefgh.
    const std::regex idPattern(R"(^(initClash|getIsInit|getTraffic)#[0-9]+[a-z]{8}$)");
    for (const auto &request : requests) {
        const Json raw = Json::parse(request["raw"].get<std::string>());
        std::vector<std::string> keys;
        for (const auto &item : raw.items()) {
            keys.push_back(item.key());
        }
        // The keys are compared in the order they stand in the line. That order is not
        // alphabetical, so the check relies on Json keeping its members in insertion order.
        EXPECT_EQ(keys, (std::vector<std::string>{"method", "data", "id"})) << request.dump();
        const std::string id = raw["id"].get<std::string>();
        EXPECT_TRUE(std::regex_match(id, idPattern)) << id;
        // The part before '#' must be the method of the same line. Other tests here rely on this
        // to recognise a method's records by the start of their id.
        EXPECT_EQ(id.substr(0, id.find('#')), raw["method"].get<std::string>());
    }
    // A record argument is JSON text inside JSON; a flag is a flag; no argument is null.
    ASSERT_TRUE(requests[0]["data"].is_string());
    // Parsed a second time because the record travels as text: the outer parse yields a string,
    // and that string holds the object.
    EXPECT_EQ(Json::parse(requests[0]["data"].get<std::string>()),
              (Json{{"home-dir", harness.homeDir().toStdString()}, {"version", 14}}));
    EXPECT_TRUE(requests[1]["data"].is_null());
    EXPECT_EQ(requests[2]["data"], Json(true));

    // What the core writes on its standard error reaches the log as a warning.
    EXPECT_TRUE(waitUntil([&] { return logs.contains(u"standin core: started"_s, LogLevel::warning); }));
}

// Runs one getMemory for each cutting over a single connection, so bytes left over from one case
// would spoil the reply of the next.
TEST_F(CoreLinkTest, repliesSurviveAnyCuttingOfTheByteStream)
{
    const std::vector<Cutting> cases = cuttings();
    connectedService();
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Emptied each time, so that the count of one below belongs to this cutting alone.
        listener.events.clear();
        harness.writeScript(Json{{"memory", "4096"}, {"methods", {{"getMemory", testCase.rule}}}});
        const auto outcome = run(service->getMemory());
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.value, u"4096"_s);
        if (testCase.carriesEvent) {
            ASSERT_TRUE(waitForEvents(1));
            EXPECT_EQ(listener.events.size(), 1u);
        }
    }
    // Two replies in one write: the first is held back and goes out with the second.
    harness.writeScript(Json{{"memory", "77"}, {"methods", {{"getMemory", {{"merge", true}}}}}});
    // Watched, not run: this reply is held back until another one is written, so waiting for it
    // here would not end.
    auto held = watch(service->getMemory());
    // The loop made one getMemory for each of the eight cases, so this is the ninth. The core must
    // have it before the script changes, or it could be answered under the new script, without the
    // merge.
    ASSERT_TRUE(harness.waitForRequest("getMemory", cases.size() + 1));
    harness.writeScript(Json{{"traffic", {{"up", 5}, {"down", 6}}}});
    auto traffic = watch(service->getTraffic(false));
    ASSERT_TRUE(waitUntil([&] { return held.done() && traffic.done(); }));
    EXPECT_EQ(held.outcome().value, u"77"_s);
    EXPECT_EQ(traffic.outcome().value, u"{\"up\":5,\"down\":6}"_s);
    // Also guards the line ends: if carriage return and line feed were taken for two ends, an
    // empty line would lie between them, and an empty line is logged as a parse failure.
    EXPECT_FALSE(logs.contains(u"Failed to parse core message"_s)) << logs.dump().toStdString();
}

TEST_F(CoreLinkTest, repliesAreMatchedByIdWhateverTheirOrderOrMethod)
{
    connectedService();
    // The first request is answered 300 ms late, and the second one's reply carries a foreign
    // method name. Matching by order or by method would both go wrong.
    harness.writeScript(
        Json{{"memory", "1234"},
             {"methods", {{"getIsInit", {{"delayMs", 300}, {"data", true}}}, {"getMemory", {{"method", "message"}}}}}});
    auto slow = watch(service->isInit());
    auto fast = watch(service->getMemory());
    ASSERT_TRUE(waitUntil([&] { return fast.done(); }));
    // The later request is done while the earlier one still waits, so replies are not handed out
    // in the order of sending.
    EXPECT_FALSE(slow.done());
    // The reply named another method, but its id is what counts.
    EXPECT_EQ(fast.outcome().value, u"1234"_s);
    ASSERT_TRUE(waitUntil([&] { return slow.done(); }));
    EXPECT_EQ(slow.outcome().value, true);
}

// Follows one entry through its stages: time-out after 180 s, a grace of 300 ms in which a late
// reply still finds it, then removal. Forged replies arrive in the grace and after it.
TEST_F(CoreLinkTest, aLateOrRepeatedReplyChangesNothing)
{
    connectedService();
    harness.writeScript(Json{{"methods", {{"getTraffic", {{"drop", true}}}}}});
    auto traffic = watch(service->getTraffic(false));
    ASSERT_TRUE(harness.waitForRequest("getTraffic"));
    // The id has a part that the test cannot predict, so it is read from the core's record to
    // forge the late reply.
    const std::string id = harness.requests("getTraffic").at(0)["id"].get<std::string>();

    // Moves the virtual clock, so the three minutes take no real time. The core is a real process
    // and does not follow this clock, which is why the test first waits for the request to arrive
    // there.
    time->advance(180s);
    ASSERT_TRUE(traffic.done());
    EXPECT_EQ(traffic.outcome().value, QString());
    EXPECT_EQ(service->pendingCount(), 1); // kept a little longer for a reply on its way

    // A reply between the time-out and the clean-up finds the entry and changes nothing.
    harness.writeScript(Json{{"memory", "1"}});
    ASSERT_TRUE(harness.sendAndWait(Json{{"raw", {lineText(replyLine("getTraffic", "{\"up\":9,\"down\":9}", id))}}}));
    EXPECT_EQ(run(service->getMemory()).value, u"1"_s); // the late line was read before this reply
    // The test has not moved the clock since the time-out, so it was the late reply that removed
    // the entry, not the clean-up.
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_EQ(traffic.outcome().value, QString());

    // Unanswered, the entry goes 300 ms after its time-out.
    harness.writeScript(Json{{"methods", {{"getTraffic", {{"drop", true}}}}}});
    auto second = watch(service->getTraffic(false));
    ASSERT_TRUE(harness.waitForRequest("getTraffic", 2));
    const std::string secondId = harness.requests("getTraffic").at(1)["id"].get<std::string>();
    // Stops one millisecond short of the clean-up, at 180.299 s after sending. The next step
    // reaches 180.3 s, which pins the grace to exactly 300 ms.
    time->advance(180s + 299ms);
    EXPECT_EQ(service->pendingCount(), 1);
    time->advance(1ms);
    EXPECT_EQ(service->pendingCount(), 0);

    // After the clean-up the same reply finds nothing at all.
    harness.writeScript(Json{{"memory", "1"}});
    ASSERT_TRUE(
        harness.sendAndWait(Json{{"raw", {lineText(replyLine("getTraffic", "{\"up\":9,\"down\":9}", secondId))}}}));
    EXPECT_EQ(run(service->getMemory()).value, u"1"_s);
    EXPECT_EQ(second.outcome().value, QString());

    // A reply sent twice answers once.
    harness.writeScript(Json{{"memory", "2"}, {"methods", {{"getMemory", {{"repeat", 2}}}}}});
    EXPECT_EQ(run(service->getMemory()).value, u"2"_s);
    harness.writeScript(Json{{"memory", "3"}});
    // Getting "3" and not "2" shows that the second copy of the earlier reply did not answer this
    // request.
    EXPECT_EQ(run(service->getMemory()).value, u"3"_s);
    EXPECT_FALSE(logs.contains(u"Failed to parse core message"_s));
    EXPECT_TRUE(listener.events.empty());
}

// Tries three wrong connections: a stranger before any core runs, a stranger beside an attached
// core, and a second one from the core itself. The first two fail on the process, the third on the
// connection already there.
TEST_F(CoreLinkTest, onlyTheStartedCoreMayConnectAndOnlyOnce)
{
    // Before any core runs, nobody may connect.
    makeService(options());
    // The server listens before a core is started, so there is a time in which others can reach
    // the socket.
    ASSERT_FALSE(run(service->serverReady()).error);
    {
        QLocalSocket intruder;
        intruder.connectToServer(harness.socketPath());
        // Connecting succeeds even for a refused peer, because the system completes it before the
        // service looks at who it is. The refusal shows as the disconnect awaited next.
        ASSERT_TRUE(intruder.waitForConnected(2000));
        ASSERT_TRUE(waitUntil([&] { return intruder.state() == QLocalSocket::UnconnectedState; }));
    }
    EXPECT_TRUE(logs.contains(u"Core socket refused a connection: process "_s, LogLevel::warning));
    EXPECT_FALSE(service->isCompleted());

    ASSERT_FALSE(run(service->preload()).error);
    // Another process of this user, while the core is attached.
    {
        QLocalSocket intruder;
        intruder.connectToServer(harness.socketPath());
        ASSERT_TRUE(intruder.waitForConnected(2000));
        // A crash event is written because it would show at the listener if the service read
        // anything from this connection.
        intruder.write(QByteArray::fromStdString(standin::eventLine("crash", "intruder")));
        intruder.flush();
        ASSERT_TRUE(waitUntil([&] { return intruder.state() == QLocalSocket::UnconnectedState; }));
    }
    // The core itself, opening a second connection.
    harness.send(Json{{"secondConnection", {{"lines", {standin::eventLine("crash", "second")}}}}});
    // This connection comes from the right process, so the check of the process cannot be what
    // refuses it; the log line below names the other reason.
    ASSERT_TRUE(harness.waitForNote("secondConnectionClosed"));
    EXPECT_TRUE(logs.contains(u"a core connection is already attached"_s, LogLevel::warning));

    // The first connection carries on; nothing the others wrote was read.
    harness.writeScript(Json{{"memory", "5"}});
    EXPECT_EQ(run(service->getMemory()).value, u"5"_s);
    EXPECT_TRUE(service->isCompleted());
    EXPECT_TRUE(listener.events.empty());
}

// Runs the same checks after four different ends, each with a service of its own: the listener
// gets one crash event saying "socket done", and the open request ends with an empty text.
TEST_F(CoreLinkTest, everyEndOfTheConnectionIsTheCrashSocketDone)
{
    struct Case
    {
        const char *name;
        std::function<void()> end;
        // False where just the socket closes. Waiting for the process to go would then run into
        // the time limit.
        bool processEnds = true;
    };
    const std::vector<Case> cases =
        {
            {"the core is killed",
             [this] {
        // Read before the kill, since the log line awaited below is looked up by this number.
        const qint64 pid = *service->processId();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        EXPECT_TRUE(waitUntil([&] {
            return logs.contains(u"Core process "_s + QString::number(pid) + u" ended: killed"_s, LogLevel::info);
        })) << logs.dump().toStdString();
             }},
            {"the core exits abruptly",
             [this] {
        harness.send(Json{{"crash", 3}});
             }},
                            {"the core closes the socket and lives on",
                             [this] {
        harness.send(Json{{"disconnect", true}});
                             },
                             false},
        {"the application shuts the core down", [this] { (void)run(service->shutdown()); }},
        };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        listener.events.clear();
        connectedService();
        const qint64 pid = *service->processId();
        // The request is left unanswered, so the loss of the connection is what ends it and not a
        // reply.
        harness.writeScript(Json{{"methods", {{"getTraffic", {{"drop", true}}}}}});
        auto waiting = watch(service->getTraffic(false));
        // The file of requests is removed at the end of each turn, so any getTraffic found here
        // belongs to this turn.
        ASSERT_TRUE(waitUntil([&] { return !harness.requests("getTraffic").empty(); }));

        testCase.end();
        ASSERT_TRUE(waitForEvents(1));
        ASSERT_EQ(listener.events.at(0).type, CoreEventType::crash);
        EXPECT_EQ(listener.events.at(0).data, Json("socket done"));
        EXPECT_FALSE(service->isCompleted());
        // The request sent on the lost connection ends at once, without waiting for its time-out.
        ASSERT_TRUE(waitUntil([&] { return waiting.done(); }));
        EXPECT_EQ(waiting.outcome().value, QString());

        // Exactly one crash per connection, also once its process has ended
        // (and was reaped, so its end was handled).
        harness.writeScript(Json::object());
        if (testCase.processEnds) {
            ASSERT_TRUE(waitUntil([&] { return !processExists(pid); }));
        }
        // Lets events that are already queued run, so that a second crash event would be delivered
        // before the count.
        testing_support::VirtualScheduler::flushEvents();
        EXPECT_EQ(listener.count(CoreEventType::crash), 1u);
        // The service goes first and takes its core with it, so nothing writes to the file when it
        // is removed. With the file left in place, the next turn would take the old request for
        // its own.
        service.reset();
        QFile::remove(harness.rootPath() + u"/requests.jsonl"_s);
    }
}

// Calls five methods with nothing on the other end and checks the value each falls back to: empty
// text, false, an empty object, a delay of -1, and none for the validation.
TEST_F(CoreLinkTest, withoutAConnectionRequestsGiveTheirEmptyValuesAfterTheWait)
{
    makeService(options()); // the core is never started
    auto traffic = watch(service->getTraffic(false));
    auto initialised = watch(service->isInit());
    auto proxies = watch(service->getProxies());
    auto delay = watch(service->asyncTestDelay(u"https://test.invalid/"_s, u"node-a"_s));
    auto validation = watch(service->validateConfig(u"/nonexistent.yaml"_s));
    testing_support::VirtualScheduler::flushEvents();

    // The wait for a connection is 10 s. It is checked at 9.999 s and at 10 s, so a shorter or
    // longer wait fails.
    time->advance(10s - 1ms);
    EXPECT_FALSE(traffic.done());
    time->advance(1ms);
    ASSERT_TRUE(traffic.done() && initialised.done() && proxies.done() && delay.done() && validation.done());
    EXPECT_EQ(traffic.outcome().value, QString());
    EXPECT_EQ(initialised.outcome().value, false);
    // There are two levels to check before the double dereference below: whether the task gave a
    // value, and whether that value points to an object.
    ASSERT_TRUE(proxies.outcome().value && *proxies.outcome().value);
    EXPECT_EQ(**proxies.outcome().value, core::UnorderedJson::object());
    // The fallback repeats the name and the address from the call, so the caller can tell which
    // test failed; -1 stands in for the measured delay.
    EXPECT_EQ(Json::parse(delay.outcome().value->toStdString()),
              (Json{{"name", "node-a"}, {"url", "https://test.invalid/"}, {"value", -1}}));
    // Not "valid": no reply is told apart from the empty text.
    ASSERT_TRUE(validation.outcome().value.has_value());
    // The outer optional says that the task finished with a value, the inner one that the value is
    // "no reply". An empty text here would mean that the configuration is valid.
    EXPECT_EQ(*validation.outcome().value, std::nullopt);
    EXPECT_TRUE(logs.contains(u"Invoke pre getTraffic timeout "_s, LogLevel::error)) << logs.dump().toStdString();
    EXPECT_EQ(service->pendingCount(), 0); // nothing was sent
}

TEST_F(CoreLinkTest, aCoreThatNeverConnectsFailsTheStartAfterThirtySeconds)
{
    // The process starts and runs but does not open the socket, so the start can end by its
    // time-out alone.
    harness.writeScript(Json{{"connect", false}});
    makeService(options());
    auto preload = watch(service->preload());
    // Waits in real time until the process runs, before the virtual clock moves. This keeps the
    // time-out apart from a process that was just slow to start.
    ASSERT_TRUE(harness.waitForNote("notConnecting"));
    ASSERT_TRUE(service->processId().has_value());

    time->advance(30s - 1ms);
    EXPECT_FALSE(preload.done());
    time->advance(1ms);
    ASSERT_TRUE(preload.done());
    EXPECT_EQ(preload.outcome().errorText(), u"Core socket connection timeout"_s);
    EXPECT_TRUE(logs.contains(u"Core socket connection timeout"_s, LogLevel::error));
    // The failed start leaves no process id behind, although there was one before the time-out.
    EXPECT_FALSE(service->processId().has_value());
}

TEST_F(CoreLinkTest, aCoreThatCannotBeStartedFailsTheStart)
{
    auto serviceOptions = options();
    // The directory does not exist either, so starting the program fails at once and the 30 s wait
    // for a connection plays no part.
    serviceOptions.corePath = harness.rootPath() + u"/missing/KestrixCore"_s;
    makeService(serviceOptions);
    const auto outcome = run(service->preload());
    ASSERT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.errorText().startsWith(u"Core cannot be started: "_s)) << outcome.errorText().toStdString();
    EXPECT_FALSE(service->processId().has_value());
}

TEST_F(CoreLinkTest, malformedLinesAreLoggedAndDroppedWhileTheLinkStaysUp)
{
    struct Case
    {
        const char *name;
        // Sent as it stands, so each text brings its own line end.
        std::string line;
    };
    const std::vector<Case> cases = {
        {"not JSON", "hello core\n"},
        {"an empty line", "\n"},
        {"not an object", "[1,2,3]\n"},
        {"no method", R"({"data":true,"id":"x"})"
                      "\n"},
        {"an unknown method", R"({"method":"fly","data":true,"id":"x"})"
                              "\n"},
        {"a code other than 0 and -1", R"({"method":"getIsInit","data":true,"id":"x","code":1})"
                                       "\n"},
        {"an id that is not a text", R"({"method":"getIsInit","data":true,"id":7})"
                                     "\n"},
        {"malformed UTF-8", "{\"method\":\"message\",\"data\":\"\xff\xfe\",\"id\":\"\"}\n"},
        {"an event of an unknown type", R"({"method":"message","data":{"type":"boom","data":1},"id":""})"
                                        "\n"},
        {"an event whose data is no object", R"({"method":"message","data":"log","id":""})"
                                             "\n"},
        {"no id and no event", R"({"method":"message","data":1})"
                               "\n"},
    };
    connectedService();
    harness.writeScript(Json{{"memory", "9"}});
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Cleared for each line, so that the count of exactly one failure below refers to this
        // line.
        logs.clear();
        harness.sendRaw({QByteArray::fromStdString(testCase.line)});
        EXPECT_TRUE(waitUntil([&] { return logs.contains(u"Failed to parse core message: "_s, LogLevel::error); }));
        EXPECT_EQ(logs.count(u"Failed to parse core message: "_s), 1);
        // The same connection still answers, so the bad line was dropped up to its end and took
        // nothing of the next line with it.
        EXPECT_EQ(run(service->getMemory()).value, u"9"_s);
    }
    // A line without a code is no failure, nor is a reply that nobody waits for.
    logs.clear();
    // Like the last case above, but with an id. The id makes it a reply, here to a request that
    // does not exist, so its data need not be an event.
    ASSERT_TRUE(harness.sendAndWait(Json{{"raw",
                                          {R"({"method":"message","data":1,"id":"z"})"
                                           "\n"}}}));
    // This reply comes behind the raw line on the same stream. Once it is here, that line has been
    // read, and the checks for absence mean something.
    EXPECT_EQ(run(service->getMemory()).value, u"9"_s);
    EXPECT_FALSE(logs.contains(u"Failed to parse"_s));
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(service->isCompleted());
}

TEST_F(CoreLinkTest, pushedEventsReachEveryListenerInOrder)
{
    connectedService();
    RecordingListener second;
    // The listener is registered by its address, so it has to be removed at the end of the test,
    // before it goes out of scope.
    events.addListener(&second);
    const Json log{{"LogLevel", "warning"}, {"Payload", "slow upstream"}};
    const Json delay{{"name", "node-a"}, {"url", "https://t.test/"}, {"value", 88}};
    const Json request{{"id", "c1"},
                       {"start", "2026-01-01T00:00:00.000Z"},
                       {"metadata", {{"host", "example.test"}}},
                       {"chains", {"node-a"}},
                       {"rule", "Match"},
                       {"rulePayload", ""}};
    // Seven events are sent and two are malformed, so five arrive: log, delay, request, loaded and
    // crash, at positions 0 to 4. The bad ones stand between good ones to show that they do not
    // hold up what follows.
    harness.send(Json{{"events",
                       {{{"type", "log"}, {"data", log}},
                        {{"type", "delay"}, {"data", delay}},
                        {{"type", "request"}, {"data", request}},
                        {{"type", "request"}, {"data", {{"id", "c2"}}}}, // malformed: skipped
                        {{"type", "loaded"}, {"data", "provider-a"}},
                        {{"type", "loaded"}, {"data", Json::object()}}, // malformed: skipped
                        {{"type", "crash"}, {"data", "core panic"}}}}});
    ASSERT_TRUE(waitForEvents(5));
    ASSERT_TRUE(waitUntil([&] { return second.events.size() >= 5; }));
    for (const auto *recorded : {&listener, &second}) {
        ASSERT_EQ(recorded->events.size(), 5u);
        EXPECT_EQ(recorded->events[0].type, CoreEventType::log);
        EXPECT_EQ(recorded->events[0].data["LogLevel"], Json("warning"));
        EXPECT_EQ(recorded->events[0].data["Payload"], Json("slow upstream"));
        EXPECT_EQ(recorded->events[1].type, CoreEventType::delay);
        EXPECT_EQ(recorded->events[1].data, delay);
        EXPECT_EQ(recorded->events[2].type, CoreEventType::request);
        EXPECT_EQ(recorded->events[2].data["metadata"]["host"], Json("example.test"));
        EXPECT_EQ(recorded->events[2].data["chains"], Json({"node-a"}));
        // Position 3 is the loaded event: the malformed request sent before it leaves no gap.
        EXPECT_EQ(recorded->events[3].data, Json("provider-a"));
        EXPECT_EQ(recorded->events[4].type, CoreEventType::crash);
        EXPECT_EQ(recorded->events[4].data, Json("core panic"));
    }
    // Both bad events have a known type and fail at their data, so they are logged as failures to
    // dispatch, under their type, and not as unparsable lines.
    EXPECT_TRUE(logs.contains(u"Failed to dispatch core event: loaded"_s, LogLevel::error));
    EXPECT_TRUE(logs.contains(u"Failed to dispatch core event: request"_s, LogLevel::error));
    events.removeListener(&second);
}

TEST_F(CoreLinkTest, theServerLivesInAPrivateDirectoryAndReplacesAStaleSocketFile)
{
    const QString directory = QFileInfo(harness.socketPath()).absolutePath();
    // The directory is made beforehand and opened to 0755, so the 0700 checked below must come
    // from the server tightening an existing directory, not just from creating one.
    QDir().mkpath(directory);
    ::chmod(QFile::encodeName(directory).constData(), 0755);
    {
        QFile stale(harness.socketPath());
        // Binding a Unix-domain socket fails if anything exists at its path, so the server has to
        // remove this file first.
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
    }
    makeService(options());
    ASSERT_FALSE(run(service->serverReady()).error);
    struct stat status
    { };
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &status), 0);
    // The mask leaves the permission bits, since st_mode also holds the file type.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // lstat looks at the entry itself, so a symbolic link to a socket elsewhere would not pass.
    ASSERT_EQ(::lstat(QFile::encodeName(harness.socketPath()).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));

    ASSERT_FALSE(run(service->preload()).error);
    EXPECT_EQ(run(service->destroy()).value, true);
    EXPECT_FALSE(QFileInfo::exists(harness.socketPath()));
}

TEST_F(CoreLinkTest, aSocketThatCannotBeBoundFailsTheStartWithTheReason)
{
    // The socket's directory is taken by a plain file.
    const QString blocked = harness.rootPath() + u"/blocked"_s;
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto serviceOptions = options();
    // A path below a plain file can be neither created nor bound, whatever the user's rights.
    serviceOptions.socketPath = blocked + u"/KestrixSocket_1.sock"_s;
    makeService(serviceOptions);
    const auto ready = run(service->serverReady());
    EXPECT_TRUE(ready.errorText().startsWith(u"Core socket cannot be bound at "_s + serviceOptions.socketPath))
        << ready.errorText().toStdString();
    const auto preload = run(service->preload());
    // The start reports the reason the server already gave. The count below shows that two failed
    // calls still write a single log line.
    EXPECT_EQ(preload.errorText(), ready.errorText());
    EXPECT_EQ(logs.count(u"Core socket cannot be bound at "_s, LogLevel::error), 1);
}

// Runs six methods against six shapes of reply, 36 calls in all. Each method must keep apart an
// empty text (success), a text (the error) and none (no usable answer).
TEST_F(CoreLinkTest, aReplyWithoutDataIsTheEmptyTextOfSuccessAndOnlyNoReplyIsNone)
{
    using ErrorText = std::optional<QString>;
    struct Method
    {
        const char *name;
        std::function<QCoro::Task<ErrorText>(core::CoreService &)> call;
    };
    const QString path = harness.homeDir() + u"/valid.yaml"_s;
    const std::vector<Method> methods =
        {
            {"validateConfig", [&](core::CoreService &link) { return link.validateConfig(path); }},
            {"updateConfig",
             [](core::CoreService &link) {
        return link.updateConfig(models::UpdateParams(models::Tun(), 7890, false, FindProcessMode::off, Mode::rule,
                                                      LogLevel::info, false, false, ExternalControllerStatus::close,
                                                      false));
             }},
            {"setupConfig", [](core::CoreService &link) { return link.setupConfig(u"{}"_s); }},
            {"deleteFile", [&](core::CoreService &link) { return link.deleteFile(path); }},
            {"updateExternalProvider", [](core::CoreService &link) { return link.updateExternalProvider(u"sub"_s); }},
            {"sideLoadExternalProvider",
             [](core::CoreService &link) { return link.sideLoadExternalProvider(u"sub"_s, u"proxies: []"_s); }},
    };
    struct Shape
    {
        const char *name;
        Json rule;
        // Two levels: an outer none makes the test move the clock past the time-out, while a held
        // none means that a reply arrives but gives no answer. Both end as none for the caller.
        std::optional<ErrorText> outcome; // none: no reply in time
    };
    const std::vector<Shape> shapes = {
        {"data null", Json{{"data", nullptr}}, ErrorText(QString())},
        {"data absent", Json{{"noData", true}}, ErrorText(QString())},
        {"data absent, code -1", Json{{"noData", true}, {"code", -1}}, ErrorText(QString())},
        {"an error text", Json{{"data", "broken"}, {"code", -1}}, ErrorText(u"broken"_s)},
        // Of the wrong kind: no answer, and the log says so.
        {"data a number", Json{{"data", 12}}, ErrorText()},
        {"no reply", Json{{"drop", true}}, std::nullopt},
    };
    connectedService();
    for (const auto &method : methods) {
        for (const auto &shape : shapes) {
            SCOPED_TRACE(std::string(method.name) + ": " + shape.name);
            harness.writeScript(Json{{"methods", {{method.name, shape.rule}}}});
            auto reply = watch(method.call(*service));
            if (!shape.outcome) {
                // Before the clock moves, the core must have dropped this very request. An id
                // starts with its method's name, and rfind at position 0 tests for that start.
                // Each method drops one request in this test, so a note from an earlier method
                // cannot match.
                ASSERT_TRUE(harness.waitForRecords([&](const std::vector<Json> &records) {
                    return std::any_of(records.begin(), records.end(), [&](const Json &entry) {
                        return entry.value("note", std::string()) == "replyDropped"
                               && entry.value("id", std::string()).rfind(method.name, 0) == 0;
                    });
                }));
                time->advance(180s);
            }
            ASSERT_TRUE(waitUntil([&] { return reply.done(); }));
            ASSERT_TRUE(reply.outcome().value.has_value());
            // value_or folds the outer none into an inner one, for example "no reply" into
            // ErrorText(), since the caller cannot see whether the reply was missing or of the
            // wrong kind.
            EXPECT_EQ(*reply.outcome().value, shape.outcome.value_or(ErrorText()));
        }
    }
    EXPECT_TRUE(logs.contains(u"Core reply to setupConfig carries number"_s, LogLevel::error));
}

TEST_F(CoreLinkTest, aDelayTestWaitsSixSecondsForItsReply)
{
    connectedService();
    harness.writeScript(Json{{"methods", {{"asyncTestDelay", {{"drop", true}}}}}});
    auto delay = watch(service->asyncTestDelay(u"https://t.test/"_s, u"node-b"_s));
    ASSERT_TRUE(harness.waitForRequest("asyncTestDelay"));
    const Json sent = Json::parse(harness.requests("asyncTestDelay").at(0)["data"].get<std::string>());
    // The core is given 5000 ms for the test itself, while the link waits 6 s. The second between
    // them leaves time for the core's own result to arrive.
    EXPECT_EQ(sent, (Json{{"proxy-name", "node-b"}, {"timeout", 5000}, {"test-url", "https://t.test/"}}));
    time->advance(6s - 1ms);
    EXPECT_FALSE(delay.done());
    time->advance(1ms);
    ASSERT_TRUE(delay.done());
    EXPECT_EQ(Json::parse(delay.outcome().value->toStdString()),
              (Json{{"name", "node-b"}, {"url", "https://t.test/"}, {"value", -1}}));
}

TEST_F(CoreLinkTest, requestsInFlightShareOneTimerAndEachTimesOutOnTime)
{
    connectedService();
    harness.writeScript(Json{{"methods", {{"asyncTestDelay", {{"drop", true}}}}}});
    // Taken once the link is up, so timers that the fixture and the service already hold do not
    // count.
    const std::size_t timersBefore = time->pendingCount();
    std::vector<TaskWatch<QString>> early;
    for (int i = 0; i < 200; ++i) {
        early.push_back(watch(service->asyncTestDelay(u"https://t.test/"_s, u"early-%1"_s.arg(i))));
    }
    // All 200 have reached the core, so each is sent and waiting for its reply when the timers are
    // counted.
    ASSERT_TRUE(harness.waitForRequest("asyncTestDelay", 200));
    EXPECT_LE(time->pendingCount(), timersBefore + 1);

    time->advance(1s);
    std::vector<TaskWatch<QString>> late;
    for (int i = 0; i < 100; ++i) {
        // Sent one second after the others, so these run out at 7 s where the early ones run out
        // at 6 s. The shared timer has to serve both.
        late.push_back(watch(service->asyncTestDelay(u"https://t.test/"_s, u"late-%1"_s.arg(i))));
    }
    ASSERT_TRUE(harness.waitForRequest("asyncTestDelay", 300));
    EXPECT_LE(time->pendingCount(), timersBefore + 1);

    // The clock now stands at 1 s + 4.999 s = 5.999 s, one millisecond before the early requests
    // run out.
    time->advance(5s - 1ms);
    EXPECT_TRUE(std::none_of(early.begin(), early.end(), [](const auto &each) { return each.done(); }));
    time->advance(1ms);
    EXPECT_TRUE(std::all_of(early.begin(), early.end(), [](const auto &each) { return each.done(); }));
    EXPECT_TRUE(std::none_of(late.begin(), late.end(), [](const auto &each) { return each.done(); }));
    EXPECT_EQ(Json::parse(early.back().outcome().value->toStdString()),
              (Json{{"name", "early-199"}, {"url", "https://t.test/"}, {"value", -1}}));
    // Now at 7 s, when the late ones run out. Their entries stay for another 300 ms, which the
    // next step covers.
    time->advance(1s);
    EXPECT_TRUE(std::all_of(late.begin(), late.end(), [](const auto &each) { return each.done(); }));
    time->advance(300ms);
    EXPECT_EQ(service->pendingCount(), 0);
    // With no entry left, the shared timer is gone as well.
    EXPECT_EQ(time->pendingCount(), timersBefore);
}

TEST_F(CoreLinkTest, timeOutsSpreadOverTurnsEndEveryWaitOnceAndInOrder)
{
    core::CoreServiceOptions oneATurn = options();
    // With no time allowed for a turn, the time-outs are spread over as many turns as possible,
    // which leaves room for other code to run between them.
    oneATurn.deadlineSlice = 0ms;
    makeService(oneATurn);
    ASSERT_FALSE(run(service->preload()).error);
    harness.writeScript(Json{{"methods", {{"asyncTestDelay", {{"drop", true}}}}}});
    const std::size_t timersBefore = time->pendingCount();
    constexpr int count = 40;
    std::vector<int> sent(count);
    std::iota(sent.begin(), sent.end(), 0);
    // Starts the 40 requests in order and keeps none of the tasks: each notes its number in
    // `order` when it ends. `then` is copied into each callback, as it may be a temporary of the
    // caller.
    const auto send = [&](const std::shared_ptr<std::vector<int>> &order, const std::function<void(int)> &then) {
        for (int i = 0; i < count; ++i) {
            common::detach(noteWhenDone(service->asyncTestDelay(u"https://t.test/"_s, u"n-%1"_s.arg(i)), i, order,
                                        [then, i] { then(i); }));
        }
    };

    // All run out at the same moment: one a turn, in the order sent.
    auto order = std::make_shared<std::vector<int>>();
    send(order, [](int) {});
    ASSERT_TRUE(harness.waitForRequest("asyncTestDelay", count));
    // All 40 run out at the same moment, so one step of the clock has to carry through all the
    // turns they take.
    time->advance(6s);
    EXPECT_EQ(*order, sent);
    time->advance(300ms);
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_EQ(time->pendingCount(), timersBefore);

    // A caller resumed by its time-out ends the link: the waits not yet
    // reached end with it, each once.
    auto cut = std::make_shared<std::vector<int>>();
    // The fourth wait to run out shuts the link down while the other 36 are due but not yet ended.
    send(cut, [this](int i) {
        if (i == 3) {
            // Detached because this runs inside a resumed request, where waiting for the shutdown
            // would block the loop it needs.
            common::detach(service->shutdown());
        }
    });
    // The record still holds the 40 requests of the first round, hence twice the count.
    ASSERT_TRUE(harness.waitForRequest("asyncTestDelay", 2 * count));
    time->advance(6s);
    time->advance(1s);
    // A wait ended twice would make the list longer, a lost one shorter. With the sorted
    // comparison below, this shows that each number occurs exactly once.
    ASSERT_EQ(cut->size(), sent.size());
    // The first four ended by time-out and must be in order. The rest end with the link, in an
    // order the test leaves open, so the list is sorted before the last comparison.
    EXPECT_EQ(std::vector<int>(cut->begin(), cut->begin() + 4), (std::vector<int>{0, 1, 2, 3}));
    std::sort(cut->begin(), cut->end());
    EXPECT_EQ(*cut, sent);
    EXPECT_EQ(service->pendingCount(), 0);
}

TEST_F(CoreLinkTest, aRestartedCoreIsANewProcessOnAFreshConnection)
{
    connectedService();
    const qint64 first = *service->processId();
    // Called while a core is already running, so it has to replace that core and not merely find
    // it there.
    ASSERT_FALSE(run(service->start()).error);
    EXPECT_TRUE(service->isCompleted());
    EXPECT_NE(*service->processId(), first);
    // The old core does not stay behind.
    EXPECT_TRUE(waitUntil([&] { return !processExists(first); }));
    // The old connection's end was reported; the new one answers.
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(listener.events.at(0).data, Json("socket done"));
    harness.writeScript(Json{{"memory", "11"}});
    EXPECT_EQ(run(service->getMemory()).value, u"11"_s);
}

TEST_F(CoreLinkTest, theCoreEndsWithItsServiceEvenWhenAskedToStopBefore)
{
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "asked to stop, not ended yet" : "running");
        connectedService();
        const qint64 pid = *service->processId();
        ASSERT_TRUE(processExists(pid));
        // Declared outside the branch, so that the process stays frozen until the end of the turn
        // and is still frozen when the service is destroyed.
        std::optional<testing_support::FrozenProcess> frozen;
        if (stopping) {
            // Frozen, the core cannot end by itself before its service goes.
            frozen.emplace(pid);
            ASSERT_FALSE(run(service->shutdown()).error);
            // The service no longer names a process, although the frozen one still exists. The id
            // saved above is the way left to look for it.
            ASSERT_EQ(service->processId(), std::nullopt);
        }
        // Set up before the service goes, so that warnings Qt gives during its destruction are
        // caught.
        testing_support::QtWarningCapture warnings;
        // Gone, and reaped, by the time the service is.
        service.reset();
        // Checked at once, without waitUntil: the destruction itself must have ended and reaped
        // the process.
        EXPECT_FALSE(processExists(pid));
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(u'\n').toStdString();
    }
}

TEST_F(CoreLinkTest, largeLinesAreReadOnAWorkerWithoutOvertakingOrBeingOvertaken)
{
    auto serviceOptions = options();
    // Lines of a kilobyte are already large here, so the 200 KiB lines go to the worker and the
    // short ones do not.
    serviceOptions.lineLimits.workerLineBytes = 1024;
    makeService(serviceOptions);
    ASSERT_FALSE(run(service->preload()).error);

    const auto log = [](const std::string &payload) {
        return standin::eventLine("log", Json{{"LogLevel", "info"}, {"Payload", payload}});
    };
    const std::string large(200 * 1024, 'x');
    // All in one write: small, large, small, large, small.
    ASSERT_TRUE(harness.sendAndWait(
        Json{{"raw", {log("first") + log(large) + log("third") + log(large + "y") + log("fifth")}}}));
    ASSERT_TRUE(waitForEvents(5));
    std::vector<std::size_t> sizes;
    for (const auto &event : listener.events) {
        sizes.push_back(event.data["Payload"].get<std::string>().size());
    }
    // The expected sizes are 5, 204800, 5, 204801 and 5. The extra "y" makes the two large lines
    // differ, so swapping them would show as well.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, large.size(), 5, large.size() + 1, 5}));
    EXPECT_EQ(listener.events[2].data["Payload"], Json("third"));

    // A large reply completes its request like any other; a malformed one is logged.
    harness.writeScript(Json{{"memory", large}});
    EXPECT_EQ(run(service->getMemory()).value, QString::fromStdString(large));
    // The text is not closed before the line ends, so this line is both large and malformed, and
    // the failure has to come back from the worker.
    ASSERT_TRUE(harness.sendAndWait(Json{{"raw", {"{\"method\":\"message\",\"data\":\"" + large + "\n"}}}));
    EXPECT_TRUE(waitUntil([&] { return logs.contains(u"Failed to parse core message: "_s, LogLevel::error); }));
    harness.writeScript(Json{{"memory", "8"}});
    EXPECT_EQ(run(service->getMemory()).value, u"8"_s);
}

// A large reply read on a worker reaches its requester as the only holder of
// its data by the next turn of the event loop, so the requester may take a
// large tree over instead of copying it.
TEST_F(CoreLinkTest, aLargeReplysDataIsLeftToItsRequesterAloneByTheNextTurn)
{
    auto serviceOptions = options();
    serviceOptions.lineLimits.workerLineBytes = 1024;
    makeService(serviceOptions);
    ASSERT_FALSE(run(service->preload()).error);
    const std::string large(200 * 1024, 'x');
    harness.writeScript(Json{{"memory", large}});

    core::SharedJson data;
    long holders = 0;
    bool done = false;
    // Passes pointers to the test's locals, which stay valid because the test waits for
    // `finished`. A captureless lambda is needed, as the lambda object does not outlive this
    // statement.
    [](core::CoreService *link, core::SharedJson *out, long *count, bool *finished) -> QCoro::Task<void> {
        {
            // Request and reply live in a block of their own, so both are destroyed before the
            // count. Otherwise the reply's own hold on the data would be counted too.
            auto request = link->invoke(ActionMethod::getMemory);
            std::optional<core::CoreMessage> reply = co_await std::move(request);
            if (reply) {
                *out = reply->sharedData();
            }
        }
        common::Completer<common::Unit> turn;
        // Completed through a queued call, so the coroutine goes on in a later turn of the event
        // loop. That gives whoever passed the reply on the chance to let go of it first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [turn]() mutable { turn.complete({}); }, Qt::QueuedConnection);
        co_await turn.future();
        *count = out->use_count();
        *finished = true;
    }(service.get(), &data, &holders, &done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->get<std::string>(), large);
    // The one holder is `data`. The count was taken inside the coroutine, right after that turn,
    // because counting here would also accept a holder that let go later.
    EXPECT_EQ(holders, 1);
}

TEST_F(CoreLinkTest, aLineThatGrowsLargeIsReadWhileItArrivesHoweverItIsCut)
{
    auto serviceOptions = options();
    serviceOptions.lineLimits.workerLineBytes = 1024;
    makeService(serviceOptions);
    ASSERT_FALSE(run(service->preload()).error);
    // Cut into reads of a few kilobytes, the reply is read while its later reads still come.
    const std::string memory(24 * 1024, '7');
    for (const auto &testCase : cuttings()) {
        SCOPED_TRACE(testCase.name);
        listener.events.clear();
        harness.writeScript(Json{{"memory", memory}, {"methods", {{"getMemory", testCase.rule}}}});
        const auto outcome = run(service->getMemory());
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.value, QString::fromStdString(memory));
        if (testCase.carriesEvent) {
            ASSERT_TRUE(waitForEvents(1));
            EXPECT_EQ(listener.events.size(), 1u);
        }
    }
    EXPECT_FALSE(logs.contains(u"Failed to parse core message"_s)) << logs.dump().toStdString();

    // A large line that goes wrong early is logged once it ended; the lines
    // before and after it are read in their order.
    const auto log = [](const std::string &payload) {
        return standin::eventLine("log", Json{{"LogLevel", "info"}, {"Payload", payload}});
    };
    const std::string large(8 * 1024, 'x');
    listener.events.clear();
    // The bare x right after the bracket is already an error, but the line runs on over three
    // writes, 30 ms apart. The reader has to skip the rest up to the newline and then take up
    // "after".
    ASSERT_TRUE(harness.sendAndWait(Json{
        {"raw", {log("first") + "{\"method\":\"message\",\"data\":[" + large, large, large + "]x}\n" + log("after")}},
        {"pauseMs", 30}}));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(listener.events[0].data["Payload"], Json("first"));
    EXPECT_EQ(listener.events[1].data["Payload"], Json("after"));
    EXPECT_TRUE(logs.contains(u"Failed to parse core message: "_s, LogLevel::error));

    // The core ends in the middle of a large line: what came still counts,
    // before the end of the connection.
    listener.events.clear();
    std::string unfinished = log(large);
    // Drops the newline, so that the end of the connection is the only thing that can end this
    // line.
    unfinished.pop_back();
    // These 2048 bytes are above the worker's limit of 1024, so the line already counts as large
    // before its second part comes.
    ASSERT_TRUE(harness.sendAndWait(Json{{"raw", {unfinished.substr(0, 2048)}}, {"pauseMs", 0}}));
    ASSERT_TRUE(harness.sendAndWait(Json{{"raw", {unfinished.substr(2048)}}, {"pauseMs", 0}}));
    harness.send(Json{{"disconnect", true}});
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(listener.events[0].data["Payload"], Json(large));
    // The crash comes after the log event: the end of the connection is not reported until the
    // unfinished line has been read.
    EXPECT_EQ(listener.events[1].type, CoreEventType::crash);
}

TEST_F(CoreLinkTest, aLineBeyondTheLimitBreaksTheConnection)
{
    auto serviceOptions = options();
    serviceOptions.lineLimits.maxLineBytes = 64 * 1024;
    makeService(serviceOptions);
    ASSERT_FALSE(run(service->preload()).error);
    harness.writeScript(Json{{"methods", {{"getTraffic", {{"drop", true}}}}}});
    auto waiting = watch(service->getTraffic(false));
    ASSERT_TRUE(harness.waitForRequest("getTraffic"));

    // A line that never ends, in pieces.
    const std::string piece(16 * 1024, 'z');
    // The five pieces hold 80 KiB against a limit of 64 KiB. No newline is sent, so the limit has
    // to act on an unfinished line.
    harness.send(Json{{"raw", {"{\"method\":\"message\",\"data\":\"" + piece, piece, piece, piece, piece}}});
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(listener.events.at(0).type, CoreEventType::crash);
    EXPECT_EQ(listener.events.at(0).data, Json("socket done"));
    EXPECT_TRUE(logs.contains(u"Core socket error: an unfinished line of over"_s, LogLevel::error))
        << logs.dump().toStdString();
    EXPECT_FALSE(service->isCompleted());
    // Breaking the connection from this side also ends the open request at once; the clock is not
    // moved.
    ASSERT_TRUE(waitUntil([&] { return waiting.done(); }));
    EXPECT_EQ(waiting.outcome().value, QString());
}

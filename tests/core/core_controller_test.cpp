// The typed access to the core, over the link to the stand-in core.
#include "core/core_controller.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "common/app_path.h"
#include "core/proxy_map.h"
#include "core_link_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using core_testing::CoreLinkTest;
using core_testing::Json;
using testing_support::waitUntil;
using testing_support::watch;

namespace {

// A file that cannot be opened reads as empty, just like an empty one. Tests that care whether a
// file exists therefore ask QFileInfo::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile::open creates no directories, so the parent path is made first. ASSERT_TRUE returns from
// this helper only: after a failed open the test is marked failed, but the caller still runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Puts a CoreController on top of the inherited link. Asset files and the home directory lie in
// different places, so a test can tell by a file's text whether it was copied from the assets or
// was already at home.
class CoreControllerTest : public CoreLinkTest
{
protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        _assets = harness.rootPath() + u"/assets"_s;
        // Each asset holds its own name, for example "asset ASN.mmdb", so a copy with the wrong
        // source or under the wrong name shows up in a comparison of contents.
        for (const QStringView name : core::geoDataFileNames) {
            writeFile(_assets + u'/' + name, "asset " + name.toUtf8());
        }
    }

    // With connected set, the core is started and the link awaited before the controller is built;
    // without it, preload is left to the test. Each call replaces the service and the controller,
    // so a reference returned earlier must not be used afterwards.
    core::CoreController &controller(bool connected = true)
    {
        if (connected) {
            connectedService();
        } else {
            makeService(options());
        }
        _controller = std::make_unique<core::CoreController>(*service, _paths, core::CoreControllerOptions{_assets});
        return *_controller;
    }

    [[nodiscard]] QString home() const { return harness.homeDir(); }

    QString _assets;
    // The initializer may read harness because it is a member of the base class, and base members
    // are constructed before those of this class.
    common::AppPath _paths{common::AppPathOverrides{.homeDir = harness.homeDir()}};
    std::unique_ptr<core::CoreController> _controller;
};

TEST_F(CoreControllerTest, initGeoCopiesOnlyTheMissingFiles)
{
    // preload has not run here, so initGeo has to do its work without a connected core.
    controller(false);
    // The core keeps its own, possibly newer, copies.
    for (const char *name : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat"}) {
        writeFile(home() + u'/' + QLatin1String(name), "updated by the core");
    }
    ASSERT_FALSE(run(_controller->initGeo()).error);
    for (const char *name : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat"}) {
        EXPECT_EQ(readFile(home() + u'/' + QLatin1String(name)), "updated by the core") << name;
    }
    // ASN.mmdb is the one name not written above, so it is the only file initGeo had to copy, and
    // its text is the one SetUp gave the asset.
    EXPECT_EQ(readFile(home() + u"/ASN.mmdb"_s), "asset ASN.mmdb");

    // With every file present no asset is read: a missing asset does not matter.
    QFile::remove(_assets + u"/GEOSITE.dat"_s);
    EXPECT_FALSE(run(_controller->initGeo()).error);
    // Without the file and its asset the step fails and says which.
    QFile::remove(home() + u"/GEOSITE.dat"_s);
    const auto failed = run(_controller->initGeo());
    EXPECT_TRUE(failed.errorText().contains(u"GEOSITE.dat"_s)) << failed.errorText().toStdString();
    // A failed copy must not leave an empty or partial file behind: as the first half shows, a
    // file that is present is kept whatever it contains, so the next initGeo would accept it.
    EXPECT_FALSE(QFileInfo::exists(home() + u"/GEOSITE.dat"_s));
}

TEST_F(CoreControllerTest, theShippedGeoDataComesFromTheResources)
{
    makeService(options());
    // Built here rather than by controller(), which passes the test's own asset directory. Without
    // options the default source is used, and text starting with "asset" would reveal the wrong
    // one.
    core::CoreController shipped(*service, _paths);
    ASSERT_FALSE(run(shipped.initGeo()).error);
    for (const QStringView name : core::geoDataFileNames) {
        EXPECT_TRUE(readFile(home() + u'/' + name).contains("placeholder")) << name.toString().toStdString();
    }
}

TEST_F(CoreControllerTest, initSendsTheHomeDirectoryAndVersionAfterTheGeoData)
{
    controller();
    EXPECT_EQ(run(_controller->init(14)).value, true);
    EXPECT_TRUE(QFileInfo::exists(home() + u"/ASN.mmdb"_s));
    const auto sent = harness.requests("initClash");
    ASSERT_EQ(sent.size(), 1u);
    // The request carries its arguments as JSON text inside the data field, so they are parsed
    // once more before comparing. Json keeps insertion order and compares by it, so home-dir has
    // to come before version.
    EXPECT_EQ(Json::parse(sent[0]["data"].get<std::string>()),
              (Json{{"home-dir", home().toStdString()}, {"version", 14}}));
}

TEST_F(CoreControllerTest, validationGoesThroughAScratchFileThatIsGoneAfterwards)
{
    controller();
    // The outer optional belongs to the task outcome and is unset when the operation fails; the
    // inner one is the reply. An empty text inside means the configuration is valid.
    EXPECT_EQ(run(_controller->validateConfigFormBytes("proxies: []\n")).value, std::optional<QString>(QString()));
    const auto broken = run(_controller->validateConfigFormBytes("proxies: [\n")).value;
    // Both levels are checked before the text is read: the first says that the operation gave a
    // result, the second that the core sent a message. Dereferencing an unset optional would be
    // undefined.
    ASSERT_TRUE(broken && *broken);
    EXPECT_FALSE((*broken)->isEmpty());

    const auto sent = harness.requests("validateConfig");
    ASSERT_EQ(sent.size(), 2u);
    const QString first = QString::fromStdString(sent[0]["data"].get<std::string>());
    const QString second = QString::fromStdString(sent[1]["data"].get<std::string>());
    // Each validation gets a path of its own, so two that overlap cannot overwrite or delete each
    // other's scratch file.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(home() + u"/temp/validate"_s)) << first.toStdString();
    EXPECT_TRUE(first.endsWith(u".yaml"_s));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    // No reply: none, and still no scratch file left.
    harness.writeScript(Json{{"methods", {{"validateConfig", {{"drop", true}}}}}});
    // watch starts the task without waiting for its end, which leaves the test free to move the
    // clock. run would wait for a reply that the script drops.
    auto silent = watch(_controller->validateConfigFormBytes("proxies: []\n"));
    // This is the third request, after the two above. The clock may only move once it has been
    // sent; otherwise the advance could pass before the time-out has started to count.
    ASSERT_TRUE(harness.waitForRequest("validateConfig", 3));
    time->advance(180s);
    ASSERT_TRUE(silent.done());
    // in_place sets the outer optional and leaves the inner one unset: the operation ended
    // normally, but without an answer. That differs both from the empty text of a valid
    // configuration and from a failure.
    EXPECT_EQ(silent.outcome().value, std::optional<std::optional<QString>>(std::in_place));
    EXPECT_TRUE(QDir(home() + u"/temp"_s).isEmpty());

    // A scratch file that cannot be written fails the operation; nothing is sent.
    QDir(home() + u"/temp"_s).removeRecursively();
    // A plain file under the directory's name keeps the scratch path from being created. The real
    // directory has to be removed first, or this file could not be opened for writing.
    writeFile(home() + u"/temp"_s, "a file where the directory belongs");
    const auto failed = run(_controller->validateConfigFormBytes("proxies: []\n"));
    EXPECT_TRUE(failed.error);
    // Still the three requests from before, two answered and one dropped, so the failed write
    // stopped the operation ahead of the core.
    EXPECT_EQ(harness.requests("validateConfig").size(), 3u);
}

TEST(ReadProxyGroups, keepsGlobalAndItsGroupsWithTheirMembers)
{
    using Unordered = core::UnorderedJson;
    const Unordered proxies = Unordered::parse(R"({
        "DIRECT": {"name": "DIRECT", "type": "Direct"},
        "a": {"name": "a", "type": "Shadowsocks"},
        "b": {"name": "b", "type": "Vmess"},
        "c": {"name": "c", "type": "Trojan"},
        "Proxy": {"name": "Proxy", "type": "Selector", "all": ["a", "gone", "Auto"], "now": "a"},
        "Auto": {"name": "Auto", "type": "URLTest", "all": ["b", "c"], "now": "b", "testUrl": "https://t.test/"},
        "GLOBAL": {"name": "GLOBAL", "type": "Selector", "all": ["Proxy", "a", "Auto", "b", "missing", "c"]}
    })");
    // GLOBAL comes first, then the groups among its members in the order it lists them. Its list
    // runs Proxy, a, Auto, b, missing, c; a, b and c have no members of their own, which leaves
    // GLOBAL, Proxy, Auto.
    const auto groups = core::readProxyGroups(proxies);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name(), u"GLOBAL"_s);
    EXPECT_EQ(groups[1].name(), u"Proxy"_s);
    EXPECT_EQ(groups[2].name(), u"Auto"_s);
    // A member the map does not hold is simply left out.
    ASSERT_EQ(groups[1].all().size(), 2u);
    EXPECT_EQ(groups[1].all()[0].name(), u"a"_s);
    EXPECT_EQ(groups[1].all()[1].name(), u"Auto"_s);
    // A group that is a member of another group keeps its current choice, so Auto inside Proxy
    // still says b.
    EXPECT_EQ(groups[1].all()[1].now(), std::optional<QString>(u"b"_s));
    // GLOBAL lists six names and the map holds five of them; "missing" is dropped without an
    // error.
    EXPECT_EQ(groups[0].all().size(), 5u);

    EXPECT_TRUE(core::readProxyGroups(Unordered::object()).empty());
    // An empty map means no groups, but a map with entries and no GLOBAL throws. A caller can thus
    // tell a core without proxies from a reply it cannot use.
    EXPECT_THROW((void)core::readProxyGroups(Unordered{{"a", {{"name", "a"}, {"type", "Direct"}}}}), std::exception);
}

TEST_F(CoreControllerTest, groupsComeSortedFromTheCoresProxiesHoweverLargeTheReply)
{
    // A large reply has its groups read on the worker that read it; they are the same.
    for (const qsizetype workerLineBytes : {core::workerLineBytes, qsizetype(16)}) {
        SCOPED_TRACE(workerLineBytes);
        auto serviceOptions = options();
        serviceOptions.lineLimits.workerLineBytes = workerLineBytes;
        // The limit is an option of the service, so each round needs a service and a connection of
        // its own.
        makeService(serviceOptions);
        ASSERT_FALSE(run(service->preload()).error);
        _controller = std::make_unique<core::CoreController>(*service, _paths, core::CoreControllerOptions{_assets});
        ASSERT_EQ(run(_controller->init(14)).value, true);
        // zed stands before amy on purpose: file order and name order differ, so the two sort
        // types below must give different first members.
        writeFile(home() + u"/config.yaml"_s, R"(proxies:
  - {name: zed, type: ss, server: 127.0.0.1, port: 1}
  - {name: amy, type: ss, server: 127.0.0.1, port: 2}
proxy-groups:
  - {name: Proxy, type: select, proxies: [zed, amy]}
)");
        const models::SetupParams params(models::ImmutableMap<QString, QString>(), u"https://t.test/"_s);
        const auto setup = run(_controller->setupConfig(params)).value;
        ASSERT_TRUE(setup && setup->isAccepted());
        const auto sorted =
            run(_controller->getProxiesGroups(u"https://t.test/"_s, {}, {}, ProxiesSortType::name)).value;
        ASSERT_TRUE(sorted);
        ASSERT_EQ(sorted->size(), 2u);
        // Index 0 is GLOBAL, which readProxyGroups puts first; the configured group follows it.
        EXPECT_EQ((*sorted)[1].name(), u"Proxy"_s);
        EXPECT_EQ((*sorted)[1].all()[0].name(), u"amy"_s);
        EXPECT_EQ((*sorted)[1].all()[1].name(), u"zed"_s);
        const auto unsorted =
            run(_controller->getProxiesGroups(u"https://t.test/"_s, {}, {}, ProxiesSortType::none)).value;
        ASSERT_TRUE(unsorted);
        EXPECT_EQ((*unsorted)[1].all()[0].name(), u"zed"_s);

        // The raw map: whole for a small reply; a large one, read into
        // groups only, fails rather than reading as no proxies at all.
        const auto raw = run(service->getProxies());
        if (workerLineBytes == core::workerLineBytes) {
            ASSERT_TRUE(raw.value);
            EXPECT_TRUE((*raw.value)->contains("amy"));
        } else {
            EXPECT_TRUE(raw.error);
        }

        // A map the groups cannot be read from fails the same way.
        harness.writeScript(
            Json{{"methods", {{"getProxies", {{"data", {{"a", {{"name", "a"}, {"type", "Direct"}}}}}}}}}});
        EXPECT_TRUE(run(_controller->getProxiesGroups(u"https://t.test/"_s, {}, {}, ProxiesSortType::none)).error);
        // The harness outlives the round, so the rule is cleared here; otherwise the next round
        // would get the unreadable map in its first getProxies reply.
        harness.writeScript(Json::object());
        // The controller was built on *service, so it goes before the service does.
        _controller.reset();
        service.reset();
    }
}

TEST_F(CoreControllerTest, repliesBecomeRecordsAndMissingRepliesTheirEmptyValues)
{
    controller();
    // memory is sent as text and has to come back as the number 4096, while down carries a
    // fraction to show that traffic is not cut to whole numbers.
    harness.writeScript(Json{{"traffic", {{"up", 1536}, {"down", 12.5}}}, {"memory", "4096"}});
    const auto traffic = run(_controller->getTraffic(false)).value;
    ASSERT_TRUE(traffic);
    EXPECT_EQ(traffic->up(), 1536);
    EXPECT_EQ(traffic->down(), 12.5);
    EXPECT_EQ(run(_controller->getMemory()).value, 4096);

    // A memory reply that is no decimal number gives 0 and a log line.
    harness.writeScript(Json{{"memory", "12 MB"}});
    EXPECT_EQ(run(_controller->getMemory()).value, 0);
    EXPECT_TRUE(logs.contains(u"not a decimal number"_s));

    // A malformed traffic text fails the operation.
    harness.writeScript(Json{{"methods", {{"getTraffic", {{"data", "{not json"}}}}}});
    EXPECT_TRUE(run(_controller->getTraffic(false)).error);

    // A provider the core does not know is a normal result, a set outcome holding none, and not a
    // failed operation.
    EXPECT_EQ(run(_controller->getExternalProvider(u"unknown"_s)).value,
              std::optional<std::optional<models::ExternalProvider>>(std::in_place));
    EXPECT_TRUE(run(_controller->getExternalProviders()).value->empty());

    // getConfig: the core's message on an error reply.
    writeFile(home() + u"/profiles/p1.yaml"_s, "proxies: [\n");
    const auto failed = run(_controller->getConfig(u"p1"_s));
    EXPECT_TRUE(failed.error);
    EXPECT_FALSE(failed.errorText().isEmpty());
    writeFile(home() + u"/profiles/p1.yaml"_s, "mixed-port: 7890\n");
    EXPECT_EQ(run(_controller->getConfig(u"p1"_s)).value, (Json{{"mixed-port", 7890}}));

    // Without replies: 0/0 traffic, a failed delay, none for the error texts.
    harness.writeScript(Json{{"silent", true}});
    auto silentTraffic = watch(_controller->getTraffic(true));
    auto silentDelay = watch(_controller->getDelay(u"https://t.test/"_s, u"node-a"_s));
    auto silentConfig = watch(_controller->getConfig(u"p1"_s));
    // Two getConfig requests went out above, so the third is the silent one. Waiting for it keeps
    // the clock from moving before the request is under way.
    ASSERT_TRUE(harness.waitForRequest("getConfig", 3));
    // The delay has given up after these 6 s of virtual time. The other two are only expected to
    // be done after a further 180 s, so the clock moves in two steps.
    time->advance(6s);
    ASSERT_TRUE(silentDelay.done());
    // -1 marks a failed delay. The node's name is still filled in, so the result can be assigned
    // to its node without any reply.
    EXPECT_EQ(silentDelay.outcome().value->value(), std::optional<qint64>(-1));
    EXPECT_EQ(silentDelay.outcome().value->name(), u"node-a"_s);
    time->advance(180s);
    ASSERT_TRUE(silentTraffic.done() && silentConfig.done());
    EXPECT_EQ(silentTraffic.outcome().value->up(), 0);
    EXPECT_EQ(silentTraffic.outcome().value->down(), 0);
    // Silence gives an empty object here, whereas the error reply above failed the operation.
    // Callers cannot tell a silent core from an empty configuration.
    EXPECT_EQ(silentConfig.outcome().value, Json::object());
}

TEST_F(CoreControllerTest, theConnectStepGoesConnectingThenConnectedAndTakesAtLeast300ms)
{
    controller(false);
    std::vector<CoreStatus> statuses;
    core::ConnectStepHooks hooks{[&](CoreStatus status) { statuses.push_back(status); }};
    auto step = watch(core::connectCore(_controller.get(), hooks));
    // This waits in real time for the real process. The virtual clock stands still meanwhile, so
    // the step cannot finish however long the core takes to start.
    ASSERT_TRUE(waitUntil([&] { return service->isCompleted(); }));
    EXPECT_EQ(statuses, std::vector<CoreStatus>{CoreStatus::connecting});
    // Connected already, but the step lasts its 300 ms.
    time->advance(299ms);
    EXPECT_FALSE(step.done());
    // 299 ms and 1 ms make exactly 300, which pins the limit from both sides: the step is still
    // open just before it and done on it.
    time->advance(1ms);
    ASSERT_TRUE(step.done());
    EXPECT_FALSE(step.outcome().error);
    EXPECT_EQ(statuses, (std::vector<CoreStatus>{CoreStatus::connecting, CoreStatus::connected}));
}

TEST_F(CoreControllerTest, aFailingConnectStepLeavesTheStatusConnecting)
{
    auto serviceOptions = options();
    // No program exists at this path, so starting the core fails for certain.
    serviceOptions.corePath = harness.rootPath() + u"/missing/KestrixCore"_s;
    makeService(serviceOptions);
    // controller() would build a service with the normal options and lose the wrong path, so this
    // test makes its own.
    core::CoreController failing(*service, _paths, core::CoreControllerOptions{_assets});
    std::vector<CoreStatus> statuses;
    auto step = watch(core::connectCore(&failing, {[&](CoreStatus status) { statuses.push_back(status); }}));
    time->advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return step.done(); }));
    EXPECT_TRUE(step.outcome().errorText().startsWith(u"Core cannot be started"_s));
    // The step reports the failure through its error alone and sends no further status, so the
    // caller has to take the status out of connecting.
    EXPECT_EQ(statuses, std::vector<CoreStatus>{CoreStatus::connecting});
}

TEST_F(CoreControllerTest, everyReplyShapeAnEngineMaySendGivesTheOutcomeOfTheProtocol)
{
    controller();
    writeFile(home() + u"/profiles/p1.yaml"_s, "mixed-port: 7890\n");
    // Builds the script for one method: rule("getConfig", {{"data", nullptr}}) becomes {"methods":
    // {"getConfig": {"data": null}}}.
    const auto rule = [](const char *method, Json methodRule) {
        return Json{{"methods", {{method, std::move(methodRule)}}}};
    };
    // The empty text of success, told apart from none (no reply).
    const std::optional<std::optional<QString>> done{std::in_place, QString()};
    // Sends a line exactly as given, for shapes the harness would not build itself. Earlier events
    // are cleared first so that index 0 is this one. The assertions leave only the lambda, not the
    // test.
    const auto rawEvent = [this](const std::string &line, const std::string &provider) {
        listener.events.clear();
        ASSERT_TRUE(harness.sendAndWait(Json{{"raw", {line}}}));
        ASSERT_TRUE(waitForEvents(1));
        EXPECT_EQ(listener.events.at(0).type, CoreEventType::loaded);
        EXPECT_EQ(listener.events.at(0).data, Json(provider));
    };
    // The record is dumped to text because a provider reply carries its record as JSON text in
    // data. For the same reason the nil rows below send the text "null", which is not the same as
    // a JSON null.
    const QString provider = QString::fromStdString(Json{
        {"name", "sub"},
        {"type", "Proxy"},
        {"count", 3},
        {"vehicle-type", "HTTP"},
        {"update-at",
         "2026-05-01T10:20:30.123456789+08:00"}}.dump());
    struct Row
    {
        const char *name;
        Json script;
        std::function<void()> check;
    };
    // The rows share one controller and one connection, so a reply shape that upset the link would
    // also fail the rows after it.
    const std::vector<Row> rows =
        {
            {"validation: data null", rule("validateConfig", {{"data", nullptr}}),
             [&] {
        EXPECT_EQ(run(_controller->validateConfigFormBytes("proxies: []\n")).value, done);
             }},
            {"settings update: data absent", rule("updateConfig", {{"noData", true}}),
             [&] {
        const models::UpdateParams params(models::Tun(), 7890, false, FindProcessMode::off, Mode::rule, LogLevel::info,
                                          false, false, ExternalControllerStatus::close, false);
        const auto update = run(_controller->updateConfig(params)).value;
        EXPECT_TRUE(update && update->isAccepted());
             }},
                           {"configuration load: data null", rule("setupConfig", {{"data", nullptr}}),
                            [&] {
        const models::SetupParams params(models::ImmutableMap<QString, QString>(), u"https://t.test/"_s);
        const auto setup = run(_controller->setupConfig(params)).value;
        EXPECT_TRUE(setup && setup->isAccepted());
                            }},
        {"file deletion: data absent", rule("deleteFile", {{"noData", true}}),
         [&] { EXPECT_EQ(run(_controller->deleteFile(home() + u"/none"_s)).value, done); }},
        {"provider update: data null, code -1", rule("updateExternalProvider", {{"data", nullptr}}),
         [&] { EXPECT_EQ(run(_controller->updateExternalProvider(u"sub"_s)).value, done); }},
        {"provider side-load: data absent", rule("sideLoadExternalProvider", {{"noData", true}}),
         [&] { EXPECT_EQ(run(_controller->sideLoadExternalProvider(u"proxies: []"_s, u"sub"_s)).value, done); }},
        {"providers: a nil list", rule("getExternalProviders", {{"data", "null"}}),
         [&] {
        const auto providers = run(_controller->getExternalProviders());
        ASSERT_FALSE(providers.error) << providers.errorText().toStdString();
        EXPECT_TRUE(providers.value->empty());
         }},
        {"providers: data null", rule("getExternalProviders", {{"data", nullptr}}),
         [&] { EXPECT_TRUE(run(_controller->getExternalProviders()).value->empty()); }},
        {"provider: a nil record", rule("getExternalProvider", {{"data", "null"}}),
         [&] {
        EXPECT_EQ(run(_controller->getExternalProvider(u"sub"_s)).value,
                  std::optional<std::optional<models::ExternalProvider>>(std::in_place));
         }},
        {"provider: a time in nanoseconds with an offset",
         rule("getExternalProvider", {{"data", provider.toStdString()}}),
         [&] {
        const auto read = run(_controller->getExternalProvider(u"sub"_s)).value;
        ASSERT_TRUE(read && *read);
        // 10:20:30 at an offset of +08:00 is 02:20:30 in UTC.
        const qint64 utcMs = QDateTime(QDate(2026, 5, 1), QTime(2, 20, 30), Qt::UTC).toMSecsSinceEpoch();
        // The fraction .123456789 is cut to 123456 microseconds; the last three digits do not fit
        // the type and are dropped without failing the record.
        EXPECT_EQ((*read)->updateAt(), models::DateTime::fromMicrosecondsSinceEpoch(utcMs * 1000 + 123456, true));
        EXPECT_EQ((*read)->count(), 3);
         }},
        {"configuration: a list", rule("getConfig", {{"data", Json::array({1, 2})}}),
         [&] {
        const auto config = run(_controller->getConfig(u"p1"_s));
        // The message names the JSON type that arrived. An array is refused rather than read as an
        // empty configuration.
        EXPECT_TRUE(config.errorText().startsWith(u"The core answered with no configuration (array"_s))
            << config.errorText().toStdString();
         }},
        {"configuration: a text", rule("getConfig", {{"data", "mixed-port: 7890"}}),
         [&] { EXPECT_TRUE(run(_controller->getConfig(u"p1"_s)).error); }},
        {"configuration: data null", rule("getConfig", {{"data", nullptr}}),
         [&] { EXPECT_TRUE(run(_controller->getConfig(u"p1"_s)).error); }},
        {"configuration: an error without data", rule("getConfig", {{"noData", true}, {"code", -1}}),
         [&] { EXPECT_EQ(run(_controller->getConfig(u"p1"_s)).errorText(), u"null"_s); }},
        {"traffic: numbers as texts", Json{{"traffic", {{"up", "12"}, {"down", "34"}}}},
         [&] {
        // Texts are not converted to numbers here, unlike in the memory reply, and the error names
        // the field that did not fit.
        const auto traffic = run(_controller->getTraffic(true));
        EXPECT_TRUE(traffic.errorText().contains(u"up"_s)) << traffic.errorText().toStdString();
         }},
        {"delay: data null", rule("asyncTestDelay", {{"data", nullptr}}),
         [&] {
        const auto delay = run(_controller->getDelay(u"https://t.test/"_s, u"node-a"_s)).value;
        ASSERT_TRUE(delay);
        EXPECT_EQ(delay->name(), u"node-a"_s);
        EXPECT_EQ(delay->value(), std::optional<qint64>(-1));
         }},
        {"an event without id", Json::object(),
         [&] {
        rawEvent(R"({"method":"message","data":{"type":"loaded","data":"p1"}})"
                 "\n",
                 "p1");
         }},
        {"an event with a null id", Json::object(),
         [&] {
        rawEvent(R"({"method":"message","data":{"type":"loaded","data":"p2"},"id":null})"
                 "\n",
                 "p2");
         }},
        };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each script replaces the one before, so a rule does not carry over; the event rows pass
        // an empty object for that reason.
        harness.writeScript(row.script);
        row.check();
    }
    // Checked once after the loop because the captured log covers all rows: none of these shapes
    // may be taken for an unreadable message, even where the operation itself failed.
    EXPECT_FALSE(logs.contains(u"Failed to parse core message"_s)) << logs.dump().toStdString();
}

// The proxies page against the stand-in core as a process: delay tests of
// lists and nested groups over real loopback listeners, dropped replies on
// virtual time, proxy choices, and the providers view's operations.
#include <map>
#include <optional>

#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QAbstractItemModelTester>

#include "common/future_ext.h"
#include "common/picker.h"
#include "common/process_instance.h"
#include "controller_fixture.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "views/proxies/delay_tester.h"
#include "views/proxies/providers_model.h"
#include "views/proxies/proxy_card_roles.h"

using namespace controller_testing;
using testing_support::waitUntil;

namespace {

// The Auto group's own test URL. It differs from testUrl, under which the plain proxies are
// tested, so the two kinds of result land under separate keys of the delay map and can be told
// apart.
const QString autoUrl = u"http://127.0.0.1:9/auto"_s;

// Fixture with one listening port and one closed port on loopback. A proxy on the first gets a
// positive delay, a proxy on the second gets -1, so a test knows each outcome from the proxy's
// index.
class ProxiesCoreTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // A list test connects to it a hundred times at once: every connect
        // is taken at once, none waits for the kernel to retry it.
        open.setListenBacklogSize(512);
        // One signal may stand for several pending connections, hence the loop. A connect is all a
        // delay test needs here, so the socket is aborted at once; deleteLater frees it now
        // instead of when the server goes.
        QObject::connect(&open, &QTcpServer::newConnection, &open, [this] {
            while (QTcpSocket *socket = open.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
        ASSERT_TRUE(open.listen(QHostAddress::LocalHost));
        // The kernel picks a free port for the probe, which stops listening when SetUp returns;
        // later connects to that number are refused. The other server already listens by then, so
        // the two ports differ.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }

    // `count` proxies alternately on the open and the closed port, a
    // URLTest group with its own URL over the first two, and a selector
    // over the URLTest group and every proxy.
    [[nodiscard]] QByteArray profile(int count) const
    {
        QByteArray yaml = "proxies:\n";
        QByteArray members;
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "p" + QByteArray::number(i);
            // Even indexes get the open port and odd ones the closed port: p0 and p2 answer, p1
            // and p3 fail.
            const quint16 port = i % 2 == 0 ? open.serverPort() : closedPort;
            yaml += "  - {name: \"" + name + "\", type: socks5, server: 127.0.0.1, port: " + QByteArray::number(port)
                    + "}\n";
            members += "      - \"" + name + "\"\n";
        }
        // Auto names p0 and p1 whatever the count is, so count must be at least 2 for the profile
        // to be consistent.
        yaml += "proxy-groups:\n"
                "  - name: \"Auto\"\n    type: url-test\n    url: \""
                + autoUrl.toUtf8()
                + "\"\n    proxies:\n"
                  "      - \"p0\"\n      - \"p1\"\n"
                  "  - name: \"Proxy\"\n    type: select\n    proxies:\n      - \"Auto\"\n"
                + members + "rules:\n  - \"MATCH,Proxy\"\n";
        return yaml;
    }

    // Looks up the URL first and the name second. A missing URL, a missing name and an entry
    // without a value all give nullopt; 0 means a test is under way, -1 that it failed, and a
    // positive number is the measured delay.
    [[nodiscard]] std::optional<qint64> delayOf(const QString &url, const QString &name) const
    {
        const models::DelayMap map = providers::read(providers::delayDataSourceProvider);
        const auto *inner = map.find(url);
        const std::optional<qint64> *value = inner ? inner->find(name) : nullptr;
        return value ? *value : std::nullopt;
    }

    // An unknown group gives an empty list instead of a failure, so a caller has to check the size
    // before it relies on the members.
    [[nodiscard]] models::ImmutableList<models::Proxy> groupProxies(const QString &name) const
    {
        for (const models::Group &group : providers::read(providers::groupsProvider)) {
            if (group.name() == name) {
                return group.all();
            }
        }
        return {};
    }

    QTcpServer open;
    quint16 closedPort = 0;
};

TEST_F(ProxiesCoreTest, aListTestsEachDistinctNameOnceAllAtOnceAndRaisesTheSortCounterAfterTheLast)
{
    useProfile(profile(200));
    makeControllerWithContainer();
    startProxy();
    // Every answer waits, so all requests are in flight together.
    harness.writeScript(Json{{"methods", {{"asyncTestDelay", {{"delayMs", 400}}}}}});

    // 250 entries: the group, 200 proxies and 49 repeats.
    std::vector<models::Proxy> list = groupProxies(u"Proxy"_s).toVector();
    // Auto comes first, then p0 to p199: 1 + 200 = 201 members.
    ASSERT_EQ(list.size(), 201u);
    // Copies entries 0, 3, 6 up to 144, that is Auto, p2, p5 up to p143. The group is therefore
    // among the repeats too, and 201 + 49 = 250.
    for (int i = 0; i < 49; ++i) {
        list.push_back(list[static_cast<std::size_t>(i * 3)]);
    }
    std::vector<bool> allAnsweredAtRaise;
    // Notes, at each raise of the counter, whether all delays were in by then.
    const auto raised = providers::listen(providers::sortNumProvider, [&](const std::optional<qint64> &, qint64) {
        const models::DelayMap map = providers::read(providers::delayDataSourceProvider);
        bool answered = true;
        for (const auto &[url, delays] : map) {
            for (const auto &[name, delay] : delays) {
                // Both 0 and no value count as unanswered, while -1 counts as an answer, so failed
                // proxies do not spoil the result.
                answered = answered && delay.value_or(0) != 0;
            }
        }
        allAnsweredAtRaise.push_back(answered);
    });
    auto watched =
        testing_support::watch(app::delayTest(models::ImmutableList<models::Proxy>(std::move(list)), std::nullopt));
    // Waits for at least 201 requests, one for each distinct name. Should the repeats send any of
    // their own, the exact count after settling would show them.
    ASSERT_TRUE(drive([&] { return harness.requests("asyncTestDelay").size() >= 201; }));
    // All sent before the first answer came back.
    EXPECT_EQ(delayOf(testUrl, u"p1"_s), std::optional<qint64>(0));
    EXPECT_TRUE(allAnsweredAtRaise.empty());
    ASSERT_TRUE(drive([&] { return watched.done(); }));
    settleWithTheCore();
    EXPECT_EQ(harness.requests("asyncTestDelay").size(), 201u);
    // A single true says two things: the counter was raised once, and only after the last answer.
    // An early raise would have put a false into the list.
    EXPECT_EQ(allAnsweredAtRaise, std::vector<bool>{true});

    // The group resolves to p0 under its own URL; p0 listens, p1 does not.
    EXPECT_GT(delayOf(autoUrl, u"p0"_s).value_or(0), 0);
    EXPECT_GT(delayOf(testUrl, u"p0"_s).value_or(0), 0);
    EXPECT_EQ(delayOf(testUrl, u"p1"_s), std::optional<qint64>(-1));
    const std::vector<Json> requests = sent("asyncTestDelay");
    const auto autoRequests = std::count_if(requests.begin(), requests.end(),
                                            [](const Json &data) { return data["test-url"] == autoUrl.toStdString(); });
    // Auto is in the list twice but is tested once under its own URL. With 200 proxies under
    // testUrl this makes the 201 requests; p0 is reached by two of them, one under each URL.
    EXPECT_EQ(autoRequests, 1);

    // An empty list tests nothing and still raises the counter.
    allAnsweredAtRaise.clear();
    const auto empty = driveTask(app::delayTest({}, std::nullopt));
    ASSERT_TRUE(empty.done);
    EXPECT_EQ(allAnsweredAtRaise.size(), 1u);
    EXPECT_EQ(harness.requests("asyncTestDelay").size(), 201u);
}

TEST_F(ProxiesCoreTest, aDroppedReplyGivesATimeoutAfterSixSeconds)
{
    useProfile(profile(2));
    makeControllerWithContainer();
    startProxy();
    harness.writeScript(Json{{"methods", {{"asyncTestDelay", {{"drop", true}}}}}});
    auto watched = testing_support::watch(app::proxyDelayTest(models::Proxy(u"p0"_s, u"Socks5"_s), std::nullopt));
    // The clock stands still until the request is out, so the time advanced below counts from a
    // test that has really begun.
    ASSERT_TRUE(harness.waitForRequest("asyncTestDelay"));
    EXPECT_EQ(delayOf(testUrl, u"p0"_s), std::optional<qint64>(0));
    // At 5900 ms the six seconds are not over; the 200 ms further down bring the clock to 6100 ms,
    // just past them.
    time->advance(5900ms);
    // Lets queued events run first, so that a task that had finished too early would be seen by
    // the check below.
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_FALSE(watched.done());
    time->advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return watched.done(); }));
    EXPECT_EQ(delayOf(testUrl, u"p0"_s), std::optional<qint64>(-1));
}

TEST_F(ProxiesCoreTest, choicesReachTheCoreAndThePinnedProxyChosenAgainSendsTheEmptyName)
{
    useProfile(profile(2));
    makeControllerWithContainer();
    startProxy();
    // Two groups within the debounce: both choices reach the core.
    app::changeProxy(u"Proxy"_s, GroupType::Selector, u"p1"_s);
    // The second choice comes 200 ms after the first, while that one is still held back. A
    // debounce shared by all groups would drop the choice for Proxy here.
    time->advance(200ms);
    app::changeProxy(u"Auto"_s, GroupType::URLTest, u"p1"_s);
    // The page sees the new choice at once, before the core has been told.
    EXPECT_EQ(providers::read(providers::getProxyNameProvider(u"Auto"_s)), std::optional<QString>(u"p1"_s));
    // Now 800 ms have passed since the first choice and 600 ms since the second, enough for both
    // to be sent.
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("changeProxy", 2));
    // Settling before the count gives a surplus third request the chance to arrive and fail the
    // test.
    settleWithTheCore();
    auto changes = sent("changeProxy");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (Json{{"group-name", "Proxy"}, {"proxy-name", "p1"}}));
    EXPECT_EQ(changes[1], (Json{{"group-name", "Auto"}, {"proxy-name", "p1"}}));

    // The pinned proxy again: the pin goes.
    app::changeProxy(u"Auto"_s, GroupType::URLTest, u"p1"_s);
    // Unpinning stores an empty name, not nullopt: the group keeps its entry, and the same empty
    // name goes to the core.
    EXPECT_EQ(providers::read(providers::getProxyNameProvider(u"Auto"_s)), std::optional<QString>(QString()));
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("changeProxy", 3));
    EXPECT_EQ(sent("changeProxy").back(), (Json{{"group-name", "Auto"}, {"proxy-name", ""}}));

    // A load-balancing group cannot be chosen.
    app::changeProxy(u"Balance"_s, GroupType::LoadBalance, u"p1"_s);
    ASSERT_FALSE(notified.empty());
    EXPECT_EQ(notified.back(), u"The current proxy group cannot be selected."_s);
}

// A profile with two HTTP proxy providers whose files are malformed, one
// file provider and one HTTP rule provider, all under the providers root.
const QByteArray providersProfile = R"(proxies:
  - {name: "a", type: socks5, server: 127.0.0.1, port: 1}
proxy-providers:
  bad1: {type: http, url: "http://127.0.0.1:9/p1", path: "./profiles/providers/p1/bad1.yaml"}
  bad2: {type: http, url: "http://127.0.0.1:9/p2", path: "./profiles/providers/p1/bad2.yaml"}
  local: {type: file, path: "./profiles/providers/p1/local.yaml"}
rule-providers:
  rules: {type: http, behavior: domain, url: "http://127.0.0.1:9/r", path: "./profiles/providers/p1/rules.yaml"}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["a"]}
rules:
  - "MATCH,Proxy"
)";

// Fixture that starts the core on four providers and lets a test decide which file the picker
// returns. The files are on disk before the proxy starts, so the core finds them when it loads the
// profile.
class ProvidersCoreTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        root = home() + u"/profiles/providers/p1"_s;
        QDir().mkpath(root);
        // An unclosed bracket and an unclosed brace are malformed YAML; local.yaml is valid and
        // lists one proxy.
        write(u"bad1.yaml"_s, "proxies: [");
        write(u"bad2.yaml"_s, "proxies: {");
        write(u"local.yaml"_s, "proxies:\n  - {name: l1, type: socks5, server: 127.0.0.1, port: 3}\n");
        write(u"rules.yaml"_s, "payload:\n  - example.test\n");
        pickerInstalled.emplace(picker);
        useProfile(providersProfile);
        makeControllerWithContainer();
        startProxy();
        // The providers arrive after the start, so the fixture waits for bad1, bad2, local and
        // rules; tests may then look them up by name.
        ASSERT_TRUE(drive([] { return providers::read(providers::providersProvider).size() == 4; }));
    }

    void TearDown() override
    {
        // Goes before the base class, in the reverse order of SetUp, so the installed picker is
        // withdrawn while the rest of the fixture still stands.
        pickerInstalled.reset();
        ControllerTest::TearDown();
    }

    // A failed assertion leaves only this helper, not the test that called it; the test goes on
    // and is reported as failed.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(root + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that cannot be opened reads as empty, so a comparison with empty bytes would not tell
    // a missing file from an empty one.
    [[nodiscard]] QByteArray read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Returns a copy of the entry as it is now. Ask again after an update, since an earlier copy
    // does not follow the list.
    [[nodiscard]] std::optional<models::ExternalProvider> provider(const QString &name) const
    {
        for (const models::ExternalProvider &entry : providers::read(providers::providersProvider)) {
            if (entry.name() == name) {
                return entry;
            }
        }
        return std::nullopt;
    }

    // Side-loads the file picked by the user into the provider.
    void sideLoad(const QString &name, const QString &picked)
    {
        // Set before the task runs, because the picker reads it only when the application asks for
        // a file.
        pickedPath = picked;
        ASSERT_TRUE(driveTask(app::sideLoadProvider(name)).done);
        settleWithTheCore();
    }

    QString root;
    QString pickedPath;
    // Answers in place of the file dialog; an empty pickedPath stands for a user who cancelled.
    common::Picker picker{[this](QString) -> QCoro::Task<std::optional<QString>> {
        co_return pickedPath.isEmpty() ? std::nullopt : std::optional<QString>(pickedPath);
    }};
    // Declared after the picker it installs, so it is also destroyed before it.
    std::optional<common::ScopedInstance<common::Picker>> pickerInstalled;
};

TEST_F(ProvidersCoreTest, updatingAllGathersEveryFailureInOneDialogAndOnlyHttpProvidersSync)
{
    app::ProvidersModel model;
    // Watches the model through the updates below as well; a signal that does not match the rows
    // aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.proxyCount(), 3);
    ASSERT_EQ(model.ruleCount(), 1);
    // Keyed by name, so the check does not depend on the order of the rows.
    std::map<QString, bool> canSync;
    for (int row = 0; row < model.rowCount(); ++row) {
        canSync[model.data(model.index(row), app::ProvidersModel::NameRole).toString()] =
            model.data(model.index(row), app::ProvidersModel::CanSyncRole).toBool();
    }
    EXPECT_EQ(canSync,
              (std::map<QString, bool>{{u"bad1"_s, true}, {u"bad2"_s, true}, {u"local"_s, false}, {u"rules"_s, true}}));

    // Drops whatever was shown during the start, so that the count below covers this update alone.
    dialogs.clear();
    // HTTP providers keep their copies under names of the application's own.
    for (const QString &name : {u"bad1"_s, u"bad2"_s}) {
        // Takes the path from the application's entry, since the one written in the profile is not
        // where an HTTP provider's copy lies.
        const QString path = provider(name)->path().value_or(QString());
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("proxies: [");
    }
    ASSERT_TRUE(driveTask(app::updateProviders()).done);
    EXPECT_EQ(harness.requests("updateExternalProvider").size(), 4u) << "the file provider too";
    ASSERT_EQ(dialogs.size(), 1u);
    // One line for each failed provider. Which of the two comes first is not fixed, so the checks
    // below look only at the shared prefix.
    const QStringList lines = dialogs[0].second.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << dialogs[0].second.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"bad"_s));
    EXPECT_TRUE(lines[1].startsWith(u"bad"_s));
    for (const auto &entry : providers::read(providers::providersProvider)) {
        // The flag has to fall for failed providers too, or their rows would go on showing an
        // update.
        EXPECT_FALSE(entry.isUpdating()) << entry.name().toStdString();
    }
}

TEST_F(ProvidersCoreTest, aProviderTheCoreNoLongerReportsStopsItsSpinner)
{
    // Put into the application's list only; the core has never heard of it. No fresh entry can
    // come back to replace this one, so the update itself has to clear the flag.
    const models::ExternalProvider ghost(u"ghost"_s, u"Proxy"_s, 3, u"HTTP"_s, models::DateTime::now());
    auto list = providers::read(providers::providersProvider).toVector();
    list.push_back(ghost);
    providers::notifier(providers::providersProvider)->setValue(models::ImmutableList<models::ExternalProvider>(list));
    dialogs.clear();
    ASSERT_TRUE(driveTask(app::updateProvider(u"ghost"_s)).done);
    ASSERT_TRUE(provider(u"ghost"_s));
    EXPECT_FALSE(provider(u"ghost"_s)->isUpdating());
    EXPECT_EQ(dialogs.size(), 1u) << "the core's refusal";
}

TEST_F(ProvidersCoreTest, aSideLoadReachesTheCoreOnlyForUtf8TextUnderTheProvidersRoot)
{
    const QString target = provider(u"local"_s)->path().value_or(QString());
    ASSERT_FALSE(target.isEmpty());
    const QByteArray original = read(target);
    QTemporaryDir picks;
    // Writes the bytes into the temporary directory and returns the path. The file object is
    // destroyed on return, which flushes and closes it before the side-load reads it.
    const auto pick = [&picks](const QString &name, const QByteArray &bytes) {
        QFile file(picks.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return picks.filePath(name);
    };

    // Not UTF-8: nothing is asked, nothing is written.
    sideLoad(u"local"_s,
             pick(u"latin1.yaml"_s, "proxies:\n  - {name: \"caf\xe9\", type: socks5, server: 127.0.0.1, port: 4}\n"));
    // In UTF-8 the byte E9 opens a three-byte sequence, and the quote after it cannot continue
    // one. The text is turned down before the core is asked.
    EXPECT_TRUE(harness.requests("sideLoadExternalProvider").empty());
    EXPECT_EQ(read(target), original);
    ASSERT_FALSE(notified.empty());
    EXPECT_EQ(notified.back(), u"The file is not UTF-8 text"_s);

    // Refused by the core: the file stays as it was.
    sideLoad(u"local"_s, pick(u"broken.yaml"_s, "proxies: ["));
    // This text is valid UTF-8, so it gets as far as the core, which refuses the YAML. The count
    // rises to 1 and the file is not touched, because writing comes after the core's consent.
    EXPECT_EQ(harness.requests("sideLoadExternalProvider").size(), 1u);
    EXPECT_EQ(read(target), original);

    // A provider path that leads outside the providers root through a link.
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(u"victim.yaml"_s);
    {
        QFile file(outsideFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // The link's own path lies under the root and only its target does not, so comparing path
    // texts would let it pass.
    ASSERT_TRUE(QFile::link(outsideFile, root + u"/linked.yaml"_s));
    controller->setProvider(provider(u"local"_s)->copyWith({.path = root + u"/linked.yaml"_s}));
    const QByteArray valid = "proxies:\n  - {name: n1, type: socks5, server: 127.0.0.1, port: 5}\n";
    sideLoad(u"local"_s, pick(u"valid.yaml"_s, valid));
    // Still 1 from the broken file: the path is judged before the core is asked.
    EXPECT_EQ(harness.requests("sideLoadExternalProvider").size(), 1u);
    EXPECT_EQ(read(outsideFile), QByteArray("keep"));
    // Said in the user's words; where the path led goes to the log.
    EXPECT_EQ(notified.back(), u"Could not save the provider's file"_s);

    // A valid file: the core loads it, then it is written.
    controller->setProvider(provider(u"local"_s)->copyWith({.path = target}));
    // The same picked file as in the refused attempt, so the provider's path alone makes the
    // difference.
    sideLoad(u"local"_s, pick(u"valid.yaml"_s, valid));
    ASSERT_EQ(sent("sideLoadExternalProvider").size(), 2u);
    EXPECT_EQ(read(target), valid);
    EXPECT_EQ(provider(u"local"_s)->count(), 1);
}

} // namespace

/*
 * Tests the public address check and the state manager's reactions with controlled surroundings.
 * Timers run on virtual time that a test moves by hand, while HTTP answers travel over real
 * loopback connections, so a test first advances the clock and then waits for the traffic. The
 * address tests script one or more services, trigger checks and compare the published states. The
 * manager tests change provider values, wait until the DNS work is done and read back the recorded
 * commands.
 */
#include "manager/app_state_manager.h"

#include <algorithm>
#include <concepts>

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include "app_state_test_support.h"
#include "common/kestrix_http_overrides.h"
#include "common/mac_os.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "fake_http_server.h"
#include "mac_machine.h"
#include "manager/detection_state.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "task_runner.h"

using namespace providers;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using manager::DetectionState;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using testing_support::RecordedRequest;
using testing_support::waitUntil;

namespace {

// One loopback IP service answering on "/json" with scripted answers, one
// per request in turn (the last one repeated).
struct IpService
{
    // At least one answer is required, since a request reads index 0 at the least. The route
    // handler captures `this`, so the object has to stay where it was built.
    explicit IpService(QList<FakeResponse> answers) : _answers(std::move(answers))
    {
        server.route("GET", "/json", [this](const RecordedRequest &) {
            // The request being answered is already counted. With two answers, request 1 gives
            // min(1, 2) - 1 = 0, request 2 gives 1, and request 3 gives min(3, 2) - 1 = 1 again.
            const qsizetype index = std::min<qsizetype>(server.requests().size(), _answers.size()) - 1;
            return _answers.at(std::max<qsizetype>(index, 0));
        });
    }
    [[nodiscard]] common::IpService service() const
    {
        return {server.url(u"/json"_s), common::IpInfoShape::ipCountryCode};
    }
    [[nodiscard]] qsizetype lookups() const { return server.requests().size(); }

    FakeHttpServer server;

private:
    QList<FakeResponse> _answers;
};

// The address is pasted into the JSON without escaping, so it has to be plain text. The country
// matches the one in found(), which lets a test compare whole states.
FakeResponse answer(const QByteArray &ip, std::chrono::milliseconds delay = 0ms)
{
    FakeResponse response = FakeResponse::json(R"({"ip":")" + ip + R"(","country_code":"NZ"})");
    response.delay = delay;
    return response;
}

const FakeResponse broken = FakeResponse::text("boom", 503);

// Neither state has an address; isLoading alone separates a check still under way from one that
// has failed.
const models::NetworkDetectionState checking({.isLoading = true});
const models::NetworkDetectionState failed({.isLoading = false});

models::NetworkDetectionState found(const QString &ip)
{
    return models::NetworkDetectionState({.isLoading = false, .ipInfo = models::IpInfo(ip, u"NZ"_s)});
}

class DetectionTest : public app_state_test::AppStateTest
{
protected:
    DetectionTest()
    {
        // Collects each published value in order, so a test can also detect a state that was shown
        // briefly and then replaced. The initial state is not reported, so the list starts empty.
        detection.state().addListener([this](const models::NetworkDetectionState &value) { published.append(value); });
        // A trigger does nothing until this is set, so the fixture sets it for all tests and the
        // one about the time before the start clears it again.
        notifier(initProvider)->setValue(true);
    }
    ~DetectionTest() override { common::KestrixHttpOverrides::resetHosts(); }

    // Only the address and answer shape are handed over. The servers stay in the test body and
    // must live as long as lookups may reach them.
    void useServices(const QList<const IpService *> &services)
    {
        QList<common::IpService> list;
        for (const IpService *service : services) {
            list.append(service->service());
        }
        request.setIpServices(list);
    }
    // Moves virtual time, then lets the loopback traffic through until
    // `done` holds.
    template<std::invocable Predicate>
    void advance(common::Duration duration, Predicate done)
    {
        time->advance(duration);
        EXPECT_TRUE(waitUntil(done));
    }
    // Moves virtual time, then lets the loopback traffic through until
    // every lookup sent meanwhile has been answered and read: a lookup arms
    // its 10 s time-out as it goes out and cancels it once its answer is
    // read, so no timer is left that was armed 10 s before it falls due.
    void advance(common::Duration duration)
    {
        const qint64 from = time->nowMs();
        time->advance(duration);
        const qint64 to = time->nowMs();
        EXPECT_TRUE(waitUntil([&] {
            const std::vector<qint64> due = time->dueTimes();
            // Example: advancing from 0 to 1200 ms sends a lookup at 1200 whose time-out is due at
            // 11200; 11200 - 10000 lies within the range, so the wait goes on until that timer is
            // cancelled. A 300 ms fallback armed at 1200 is due at 1500, gives -8500 and is
            // ignored.
            return std::none_of(due.begin(), due.end(),
                                [&](qint64 at) { return at - 10'000 >= from && at - 10'000 <= to; });
        }));
    }
    [[nodiscard]] const models::NetworkDetectionState &current() { return detection.state().value(); }
    static void setRunning(bool running)
    {
        // Running is expressed by a value being present; the tests don't depend on the number
        // itself.
        notifier(runTimeProvider)->setValue(running ? std::optional<qint64>(1000) : std::nullopt);
    }
    static void setCard(bool shown)
    {
        // Removes the card first and then appends it if wanted, so a repeated call can't put it on
        // the dashboard twice. The other cards keep their order.
        notifier(appSettingProvider)->update([&](const models::AppSettingProps &props) {
            std::vector<DashboardWidget> list;
            for (const DashboardWidget widget : props.dashboardWidgets()) {
                if (widget != DashboardWidget::networkDetection) {
                    list.push_back(widget);
                }
            }
            if (shown) {
                list.push_back(DashboardWidget::networkDetection);
            }
            return props.copyWith({.dashboardWidgets = models::ImmutableList<DashboardWidget>(list)});
        });
    }

    common::Request request;
    DetectionState detection;
    QList<models::NetworkDetectionState> published;
    // The two installations come after the objects they refer to, so they are undone first when
    // the fixture is destroyed.
    common::ScopedInstance<common::Request> requestInstalled{request};
    common::ScopedInstance<DetectionState> detectionInstalled{detection};
};

} // namespace

TEST_F(DetectionTest, aBurstOfTriggersRunsOneCheck1200msAfterTheLast)
{
    IpService service({answer("203.0.113.9")});
    useServices({&service});
    for (int trigger = 0; trigger < 5; ++trigger) {
        detection.startCheck();
        time->advance(200ms);
    }
    // The triggers fall at 0, 200, 400, 600 and 800 ms, and the loop leaves the clock at 1000. The
    // last one makes the check due at 2000, so 999 ms more stops at 1999, just before it.
    advance(1199ms - 200ms);
    EXPECT_EQ(service.lookups(), 0);
    advance(1ms, [&] { return current() == found(u"203.0.113.9"_s); });
    EXPECT_EQ(service.lookups(), 1);
    EXPECT_EQ(published, QList<models::NetworkDetectionState>({found(u"203.0.113.9"_s)}));
}

TEST_F(DetectionTest, beforeTheControllerHasStartedATriggerPublishesNothing)
{
    IpService service({answer("203.0.113.9")});
    useServices({&service});
    // Undoes the value set by the fixture's constructor.
    notifier(initProvider)->setValue(false);
    detection.startCheck();
    advance(2s);
    EXPECT_EQ(service.lookups(), 0);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(current(), checking);
}

TEST_F(DetectionTest, anAddressSeenWhileStoppedHoldsUntilTheProxyStarts)
{
    IpService service({answer("203.0.113.9"), answer("198.51.100.7")});
    useServices({&service});
    detection.startCheck();
    advance(1200ms, [&] { return current() == found(u"203.0.113.9"_s); });
    detection.startCheck();
    // The second check would be due now, but an address is already known and the proxy is still
    // stopped, so no lookup goes out and the second scripted answer is left for later.
    advance(1200ms);
    EXPECT_EQ(service.lookups(), 1);

    setRunning(true);
    detection.startCheck();
    advance(1200ms, [&] { return current() == found(u"198.51.100.7"_s); });
    EXPECT_EQ(service.lookups(), 2);
}

TEST_F(DetectionTest, aNewCheckCancelsTheOneInFlightAndItsLateAnswerIsIgnored)
{
    // The first lookup answers after 5 s, the second at once.
    IpService service({answer("198.51.100.1", 5s), answer("203.0.113.9")});
    useServices({&service});
    detection.startCheck();
    // Waits until the request has reached the server, so the next check really interrupts a lookup
    // under way and not one still held back by the delay.
    advance(1200ms, [&] { return service.lookups() == 1; });
    setRunning(true);
    detection.startCheck();
    advance(1200ms, [&] { return current() == found(u"203.0.113.9"_s); });
    advance(5s);
    EXPECT_EQ(current(), found(u"203.0.113.9"_s));
    EXPECT_EQ(published.last(), found(u"203.0.113.9"_s));
    // Searches all published states, because a late answer could have appeared for a moment and
    // been replaced before the checks on the current state.
    EXPECT_FALSE(published.contains(found(u"198.51.100.1"_s)));
}

TEST_F(DetectionTest, everyServiceFailingShowsFailed300msAfterTheLookup)
{
    // Two kinds of failure: an error status, and a well-formed answer that contains no address.
    IpService first({broken});
    IpService second({FakeResponse::json("{}")});
    useServices({&first, &second});
    detection.startCheck();
    // Both answers are read; the failure waits for its fallback.
    advance(1200ms);
    EXPECT_EQ(first.lookups(), 1);
    EXPECT_EQ(second.lookups(), 1);
    EXPECT_EQ(current(), checking);
    // The lookups went out at 1200 ms and the fallback is due at 1500, so the state must still be
    // loading at 1499 and turn to failed 1 ms later.
    time->advance(299ms);
    EXPECT_EQ(current(), checking);
    time->advance(1ms);
    EXPECT_EQ(current(), failed);
}

TEST_F(DetectionTest, comingBackToTheForegroundRetriesAFailedCheckOnce)
{
    IpService service({broken, answer("203.0.113.9")});
    useServices({&service});
    manager::AppStateManager manager({.hasWindow = false});
    detection.startCheck();
    advance(1200ms); // the answer is read; the fallback is armed
    EXPECT_EQ(service.lookups(), 1);
    time->advance(300ms);
    ASSERT_EQ(current(), failed);

    for (int resumed = 0; resumed < 2; ++resumed) {
        // Leaves the foreground first, so that the next call is a real return to it.
        manager.handleLifecycle(Qt::ApplicationInactive);
        manager.handleLifecycle(Qt::ApplicationActive);
        // On the second pass the condition holds from the start. The clock still moves the full
        // 1200 ms, so a lookup that was wrongly scheduled would come due and raise the count
        // checked below.
        advance(1200ms, [&] { return current() == found(u"203.0.113.9"_s); });
    }
    // The second return found the address known: no new lookup.
    EXPECT_EQ(service.lookups(), 2);
}

TEST_F(DetectionTest, theCardDecidesWhetherCounterChangesStartChecks)
{
    IpService service({answer("203.0.113.9")});
    useServices({&service});
    // Needed for the later steps: while the proxy is stopped, a known address suppresses further
    // lookups, and the counts of 2 and 3 would not be reached.
    setRunning(true);
    manager::AppStateManager manager({.hasWindow = false});
    // The card is on the dashboard by default: a check at once.
    advance(1200ms, [&] { return service.lookups() == 1; });

    setCard(false);
    notifier(checkIpNumProvider)->add();
    advance(1200ms);
    EXPECT_EQ(service.lookups(), 1);

    setCard(true);
    // Showing the card again starts a check by itself, without a change of the counter.
    advance(1200ms, [&] { return service.lookups() == 2; });
    notifier(checkIpNumProvider)->add();
    advance(1200ms, [&] { return service.lookups() == 3; });
}

namespace {

// The state manager's other three reactions, with the real DNS commands
// behind route and networksetup stand-ins.
class AppStateManagerTest : public app_state_test::AppStateTest
{
protected:
    AppStateManagerTest()
    {
        // Wi-Fi on en0 carries the default route and has a DNS server of its own; Ethernet on en5
        // has none. The commands expected below therefore go to Wi-Fi.
        machine.setDefaultRoute(u"en0"_s, {{wifi, u"Wi-Fi"_s, u"en0"_s}, {ethernet, u"Ethernet"_s, u"en5"_s}});
        machine.setDns(wifi, {u"192.168.1.1"_s});
        machine.setDns(ethernet, {});
    }

    // The three values are set one after another, so a manager sees each intermediate combination
    // as a change of its own, not one combined step.
    static void setDnsInputs(bool running, bool realTun, bool autoSet)
    {
        notifier(runTimeProvider)->setValue(running ? std::optional<qint64>(1000) : std::nullopt);
        notifier(realTunEnableProvider)->setValue(realTun);
        notifier(networkSettingProvider)->updateState([&](const models::NetworkProps &props) {
            return props.copyWith({.autoSetSystemDns = autoSet});
        });
    }
    [[nodiscard]] QList<QStringList> dnsChanges() const
    {
        QList<QStringList> runs;
        // Keeps only the commands that set servers, so other recorded changes don't affect the
        // counts and the order in the tests.
        for (const QStringList &run : machine.changes()) {
            if (run.value(0) == u"-setdnsservers"_s) {
                runs.append(run);
            }
        }
        return runs;
    }
    void settle(const manager::AppStateManager &manager)
    {
        // DNS updates run on after the provider change returns, so commands and journal may be
        // read only once the manager is no longer busy.
        ASSERT_TRUE(waitUntil([&] { return !manager.isDnsBusy(); }));
    }

    // The service names differ from the port names "Wi-Fi" and "Ethernet", so the expected
    // commands show that the service name is the one passed on.
    const QString wifi = u"Home Wi-Fi"_s;
    const QString ethernet = u"Thunderbolt Ethernet Slot 1"_s;
    DetectionState detection;
    testing_support::MacMachine machine;
    common::ScopedInstance<DetectionState> detectionInstalled{detection};
};

} // namespace

TEST_F(AppStateManagerTest, systemDnsIsSetWhileTunRunsWithTheSettingOnAndGivenBackOtherwise)
{
    manager::AppStateManager manager;
    setDnsInputs(true, true, true);
    settle(manager);
    // The extra server is appended to the existing one, which stays first. The journal file exists
    // for as long as the change is in force.
    EXPECT_EQ(dnsChanges(), QList<QStringList>({{u"-setdnsservers"_s, wifi, u"192.168.1.1"_s, u"223.5.5.5"_s}}));
    ASSERT_TRUE(QFile::exists(machine.journalPath()));

    // The default route moves to the Ethernet service before the stop.
    machine.setDefaultRoute(u"en5"_s, {{wifi, u"Wi-Fi"_s, u"en0"_s}, {ethernet, u"Ethernet"_s, u"en5"_s}});
    setDnsInputs(false, true, true);
    settle(manager);
    // The original servers go back to Wi-Fi, the service that was changed, although the default
    // route now belongs to Ethernet. Following the current route would leave Wi-Fi with the extra
    // server.
    EXPECT_EQ(dnsChanges().last(), QStringList({u"-setdnsservers"_s, wifi, u"192.168.1.1"_s}));
    EXPECT_FALSE(QFile::exists(machine.journalPath()));

    // The setting without TUN, or TUN without the setting, sets nothing.
    notifier(realTunEnableProvider)->setValue(false);
    // The order matters: TUN is switched off before the run time is set, and the setting is off
    // before TUN comes back. At no point do all three conditions hold, so no command may be added
    // to the two already recorded.
    notifier(runTimeProvider)->setValue(1000);
    notifier(networkSettingProvider)->updateState([](const models::NetworkProps &props) {
        return props.copyWith({.autoSetSystemDns = false});
    });
    notifier(realTunEnableProvider)->setValue(true);
    settle(manager);
    EXPECT_EQ(dnsChanges().size(), 2);
}

TEST_F(AppStateManagerTest, aQuickOnOffOnRunsTheUpdatesOneAfterAnotherAndEndsSet)
{
    manager::AppStateManager manager;
    for (int change = 0; change < 5; ++change) {
        // The setting is on for changes 0, 2 and 4, so the sequence ends with it on. Nothing waits
        // in between, which lets new changes arrive while an update is still running.
        setDnsInputs(true, true, change % 2 == 0);
    }
    settle(manager);
    const QList<QStringList> changes = dnsChanges();
    ASSERT_FALSE(changes.isEmpty());
    // Only the last command is compared, not how many ran. The extra server must appear once, even
    // after several rounds of setting and giving back.
    EXPECT_EQ(changes.last(), QStringList({u"-setdnsservers"_s, wifi, u"192.168.1.1"_s, u"223.5.5.5"_s}));
    EXPECT_TRUE(QFile::exists(machine.journalPath()));
    // The journal has to keep the servers from before the first change. If it recorded the
    // extended list, giving back would leave the extra server in place.
    EXPECT_EQ(machine.journal.entry(wifi)->dnsServers, QStringList{u"192.168.1.1"_s});
}

TEST_F(AppStateManagerTest, savesTheConfigurationAndRefreshesTheGroupsOnRealChanges)
{
    int saves = 0;
    int refreshes = 0;
    int brightness = 0;
    int resumes = 0;
    manager::AppStateManager manager({.updateGroupsDebounce = [&] { ++refreshes; },
                                      .updateBrightness = [&] { ++brightness; },
                                      .resumeRender = [&] { ++resumes; },
                                      .requestSave = [&] { ++saves; },
                                      .hasWindow = false});
    // Building the manager must neither save nor refresh; only later changes count.
    EXPECT_EQ(saves + refreshes, 0);

    notifier(networkSettingProvider)->updateState([](const models::NetworkProps &props) {
        // Inverts the present value, so this is a real change whatever the default is.
        return props.copyWith({.systemProxy = !props.systemProxy()});
    });
    EXPECT_EQ(saves, 1);
    notifier(currentPageLabelProvider)->setValue(PageLabel::proxies);
    notifier(sortNumProvider)->add();
    // One refresh comes from the page change and one from the sort counter.
    EXPECT_EQ(refreshes, 2);
    // A running-time tick changes neither.
    notifier(runTimeProvider)->setValue(1000);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(refreshes, 2);
    // Without a window the system DNS is never touched.
    setDnsInputs(true, true, true);
    EXPECT_TRUE(machine.networksetupRuns().isEmpty());

    manager.handleBrightnessChange();
    manager.handlePointerMove();
    manager.handleLifecycle(Qt::ApplicationActive);
    EXPECT_EQ(brightness, 1);
    // The pointer move and the return to the foreground each resume rendering once; the brightness
    // change does not.
    EXPECT_EQ(resumes, 2);
}

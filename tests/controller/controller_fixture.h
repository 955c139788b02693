#pragma once

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "command_standins.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/credential_store.h"
#include "common/debouncer.h"
#include "common/kestrix_http_overrides.h"
#include "common/mac_os.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "common/system_settings_journal.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "core/global_state.h"
#include "core_container.h"
#include "log_capture.h"
#include "models/config.h"
#include "plugins/system_proxy.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "service_stack.h"
#include "standin_harness.h"
#include "system.h"
#include "task_runner.h"
#include "transfers_at_rest.h"
#include "virtual_scheduler.h"

namespace controller_testing {

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A profile of two proxies on loopback and two selector groups.
inline const QByteArray twoGroupProfile = R"(proxies:
  - name: "a"
    type: "socks5"
    server: "127.0.0.1"
    port: 1
  - name: "b"
    type: "socks5"
    server: "127.0.0.1"
    port: 2
proxy-groups:
  - name: "Proxy"
    type: "select"
    proxies:
      - "a"
      - "b"
  - name: "Other"
    type: "select"
    proxies:
      - "a"
      - "b"
rules:
  - "DOMAIN,profile.test,Proxy"
  - "MATCH,Proxy"
)";

inline const QString profileId = u"p1"_s;
inline const QString testUrl = u"http://127.0.0.1:9/generate_204"_s;
inline const QString authorisedStat = u"root:admin -rwsr-x---\n"_s;
inline const QString userStat = u"kim:staff -rwxr-xr-x\n"_s;

using testing_support::LogCapture;

// The controller with everything it reaches: the process-wide state and its
// slices on a fresh container, the debouncer, the directories, a real
// stand-in core process behind the core link, and the system commands as
// recording stand-ins. Timers run on virtual time; replies are real.
class ControllerTest : public ::testing::Test
{
protected:
    ControllerTest()
    {
        common::KestrixHttpOverrides::resetHosts();
        state.setNotifierSink([this](const QString &text) { notified.push_back(text); });
        state.setPanelBaseUrl(u"https://panel.test"_s);
        state.setAppState(state.appState().copyWith({.version = 14}));
        commands.script(u"stat"_s, userStat.toUtf8());
    }

    void SetUp() override { ASSERT_TRUE(harness.isValid()); }

    void TearDown() override
    {
        coreContainer.reset();
        // The link goes first, while everything its waiting requests come
        // back to is still there.
        if (service) {
            testing_support::runTask(service->shutdown());
        }
        // Work a test left in flight (a group list sorted on a worker, say)
        // comes back now, while the controller and the core controller are
        // still installed, not in the middle of the next test.
        for (int round = 0; round < 3; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            testing_support::VirtualScheduler::flushEvents();
        }
        controllerInstalled.reset();
        controller.reset();
        stack.removeCore();
        service = nullptr;
        coreController = nullptr;
        common::KestrixHttpOverrides::resetHosts();
    }

    // The link, the core controller, the system seam and the controller.
    app::AppController &makeController(app::AppControllerOptions options = {})
    {
        core::CoreServiceOptions serviceOptions;
        serviceOptions.corePath = standin::StandinHarness::corePath();
        serviceOptions.socketPath = harness.socketPath();
        serviceOptions.environment = harness.environment();
        coreController = &stack.makeCore(std::move(serviceOptions));
        service = stack.coreService();
        if (!options.showMessage) {
            options.showMessage = [this](const QString &title, const QString &text) {
                dialogs.emplace_back(title, text);
            };
        }
        controller = std::make_unique<app::AppController>(std::move(options));
        controllerInstalled.emplace(*controller);
        return *controller;
    }

    // As makeController, with the core container listening.
    app::AppController &makeControllerWithContainer(app::AppControllerOptions options = {})
    {
        makeController(std::move(options));
        coreContainer = std::make_unique<app::CoreContainer>(*controller, events, *coreController, state);
        return *controller;
    }

    // Writes the profile file and makes the profile current.
    void useProfile(const QByteArray &yaml = twoGroupProfile, models::ProfileFields fields = {})
    {
        QDir().mkpath(home() + u"/profiles"_s);
        QFile file(home() + u"/profiles/"_s + profileId + u".yaml"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(yaml);
        file.close();
        fields.label = u"Profile"_s;
        const models::Profile profile(profileId, std::chrono::microseconds(0), std::move(fields));
        const models::Config &config = state.config();
        state.setConfig(config
                            .copyWith({.profiles = models::ImmutableList<models::Profile>({profile}),
                                       .currentProfileId = profileId})
                            .copyWith({.appSetting = config.appSetting().copyWith({.testUrl = testUrl})}));
    }

    void setPatch(const models::ClashConfig &patch)
    {
        providers::notifier(providers::patchClashConfigProvider)->setValue(patch);
    }

    [[nodiscard]] QString home() const { return harness.homeDir(); }

    // Whether everything the test cannot move by itself has come to rest:
    // no request of the core link is on its way but those the stand-in holds
    // back on purpose, no core process is starting up to connect (unless it
    // was scripted never to), and the HTTP transfers, the workers and the
    // outside commands wait on virtual time alone. Posted events and
    // deletions run first, twice, so work that goes on through a queued hop
    // has shown itself by then.
    bool isAtRest()
    {
        for (int pass = 0; pass < 2; ++pass) {
            testing_support::VirtualScheduler::flushEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!updater_testing::waitsOnTimeOnly() || !coreIsAtRest()) {
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] bool coreIsAtRest() const
    {
        if (!service) {
            return true;
        }
        const standin::StandinHarness::Withheld &withheld = harness.withheld();
        if (service->isConnecting()) {
            const std::optional<qint64> pid = service->processId();
            if (!pid || !withheld.connections.contains(*pid)) {
                return false;
            }
        }
        const QStringList owed = service->requestsInFlight();
        return std::all_of(owed.begin(), owed.end(),
                           [&](const QString &id) { return withheld.replies.contains(id.toStdString()); });
    }

    // Runs real events until `done` holds or the real deadline passes. Time
    // moves only while everything is at rest (see isAtRest), and then only
    // to the next due timer: whatever was on its way has arrived before any
    // time-out can fire, and a time-out fires exactly at its due time. A
    // timer due now fires at once, as a posted event would run.
    template<typename Done>
    bool drive(Done done, std::chrono::milliseconds deadline = 30s)
    {
        const QDeadlineTimer real(deadline);
        while (!done()) {
            if (real.hasExpired()) {
                return false;
            }
            const std::vector<qint64> due = time->dueTimes();
            if (!due.empty() && due.front() <= time->nowMs()) {
                time->advance(0ms);
                continue;
            }
            if (isAtRest()) {
                if (done()) {
                    break;
                }
                if (!due.empty()) {
                    time->advanceToNextTimer(std::numeric_limits<qint64>::max());
                    continue;
                }
            }
            awaitRealEvents();
        }
        return true;
    }

    // Sleeps until real input comes, two milliseconds at most (a predicate
    // may watch a file).
    static void awaitRealEvents()
    {
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(2ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // Drives a task to its end (see drive).
    template<typename T>
    testing_support::TaskOutcome<T> driveTask(QCoro::Task<T> task)
    {
        auto watched = testing_support::watch(std::move(task));
        EXPECT_TRUE(drive([&] { return watched.done(); }));
        return watched.outcome();
    }

    // Lets the work that is due run out, without moving time, then proves
    // that nothing more goes to the core: a request sent after everything
    // else comes back only once the stand-in has recorded all that came
    // before it on the one connection. Three rounds let work that hops
    // between a worker thread and the core finish.
    void settleWithTheCore()
    {
        for (int round = 0; round < 3; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            testing_support::VirtualScheduler::flushEvents();
            ASSERT_TRUE(testing_support::runTask(core::coreController().getMemory()).done);
        }
    }

    // Starts the proxy and waits until its first pass is through.
    void startProxy()
    {
        const auto started = driveTask(controller->updateStatus(true));
        ASSERT_TRUE(started.done);
        ASSERT_FALSE(started.error) << started.errorText().toStdString();
    }

    // The requests of one method the stand-in received, their data read back
    // from the JSON text they carry.
    [[nodiscard]] std::vector<Json> sent(const std::string &method) const
    {
        std::vector<Json> result;
        for (const Json &request : harness.requests(method)) {
            const Json &data = request["data"];
            result.push_back(data.is_string() && !data.get<std::string>().empty()
                                 ? Json::parse(data.get<std::string>(), nullptr, false)
                                 : data);
        }
        return result;
    }

    [[nodiscard]] YAML::Node configYaml() const
    {
        return YAML::LoadFile(QString(home() + u"/config.yaml"_s).toStdString());
    }

    [[nodiscard]] std::vector<std::string> configRules() const
    {
        std::vector<std::string> rules;
        for (const auto &rule : configYaml()["rules"]) {
            rules.push_back(rule.as<std::string>());
        }
        return rules;
    }

    testing_support::ScopedVirtualTime time;
    standin::StandinHarness harness;
    testing_support::CommandStandins commands{{u"stat"_s, u"osascript"_s}};
    LogCapture logs;
    // The process-wide instances on the stand-in's home; the machine's proxy
    // settings go through networksetup (a test that turns them on puts a
    // stand-in machine behind it). The link, the core controller and the
    // controller are made per test.
    testing_support::ServiceStack stack{
        {.homeDir = harness.homeDir(), .corePath = [] { return standin::StandinHarness::corePath(); }}};
    core::GlobalState &state = stack.state();
    common::AppPath &paths = stack.paths();
    common::Preferences &preferences = stack.preferences();
    common::SystemSettingsJournal &journal = stack.journal();
    core::CoreEventManager &events = stack.events();
    app::System &system = stack.system();
    core::CoreService *service = nullptr;
    core::CoreController *coreController = nullptr;
    std::unique_ptr<app::AppController> controller;
    std::optional<common::ScopedInstance<app::AppController>> controllerInstalled;
    std::unique_ptr<app::CoreContainer> coreContainer;
    std::vector<QString> notified;
    std::vector<std::pair<QString, QString>> dialogs;
};

} // namespace controller_testing

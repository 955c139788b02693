#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include <gtest/gtest.h>

#include "common/common_print.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "log_capture.h"
#include "standin_harness.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

namespace core_testing {

using Json = nlohmann::ordered_json;

using testing_support::LogCapture;

// Records every event it is given, in order.
class RecordingListener final : public core::CoreEventListener
{
public:
    struct Entry
    {
        CoreEventType type;
        Json data;
    };

    // Records as JSON, so tests compare them field by field.
    void onLog(const models::Log &log) override { events.push_back({CoreEventType::log, log.toJson()}); }
    void onDelay(const models::Delay &delay) override { events.push_back({CoreEventType::delay, delay.toJson()}); }
    void onRequest(const models::TrackerInfo &info) override
    {
        events.push_back({CoreEventType::request, info.toJson()});
    }
    void onLoaded(const QString &name) override { events.push_back({CoreEventType::loaded, name.toStdString()}); }
    void onCrash(const QString &message) override { events.push_back({CoreEventType::crash, message.toStdString()}); }

    [[nodiscard]] std::size_t count(CoreEventType type) const
    {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [type](const Entry &e) { return e.type == type; }));
    }

    std::vector<Entry> events;
};

// A link to a real stand-in core process. Time-outs run on virtual time, so
// they fire only when a test moves the clock; replies and events are real.
class CoreLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.isValid());
        events.addListener(&listener);
    }

    void TearDown() override
    {
        service.reset();
        events.removeListener(&listener);
    }

    [[nodiscard]] core::CoreServiceOptions options() const
    {
        core::CoreServiceOptions options;
        options.corePath = standin::StandinHarness::corePath();
        options.socketPath = harness.socketPath();
        options.environment = harness.environment();
        return options;
    }

    core::CoreService &makeService(core::CoreServiceOptions serviceOptions)
    {
        service = std::make_unique<core::CoreService>(std::move(serviceOptions), events);
        return *service;
    }

    // A service whose core is started and connected.
    core::CoreService &connectedService()
    {
        makeService(options());
        const auto outcome = testing_support::runTask(service->preload());
        EXPECT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.error) << outcome.errorText().toStdString();
        EXPECT_TRUE(service->isCompleted());
        return *service;
    }

    template<typename T>
    testing_support::TaskOutcome<T> run(QCoro::Task<T> task)
    {
        return testing_support::runTask(std::move(task));
    }

    // Waits (really) until the listener holds at least `count` events.
    bool waitForEvents(std::size_t count)
    {
        return testing_support::waitUntil([&] { return listener.events.size() >= count; });
    }

    testing_support::ScopedVirtualTime time;
    standin::StandinHarness harness;
    LogCapture logs;
    core::CoreEventManager events;
    RecordingListener listener;
    std::unique_ptr<core::CoreService> service;
};

} // namespace core_testing

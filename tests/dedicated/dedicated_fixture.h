#pragma once

#include <chrono>
#include <optional>

#include <QtCore/QCoreApplication>

#include "common/process_instance.h"
#include "network_quiet.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_sync_watcher.h"
#include "pannel/support/support_foreground.h"
#include "pannel_fixture.h"
#include "providers/container.h"

namespace dedicated_testing {

using Json = nlohmann::ordered_json;

// One dedicated test: the panel test's process-wide state with a signed-in
// user, the dedicated routes of the loopback panel and a foreground the
// test switches.
class DedicatedTest : public pannel_testing::PanelTest
{
protected:
    DedicatedTest()
    {
        state.login(QStringLiteral("access-1"));
        environment.clock = [this] { return clock(); };
        environmentInstalled.emplace(environment);
        syncEnvironment.refresher = refresher;
        syncEnvironment.notice = [this](pannel::dedicated::DedicatedSyncOutcome outcome, const QString &label) {
            notices.append({outcome, label});
        };
        syncEnvironment.balance = [this]() -> QCoro::Task<void> {
            ++balanceReloads;
            co_return;
        };
        syncEnvironmentInstalled.emplace(syncEnvironment);
    }

    ~DedicatedTest() override
    {
        syncEnvironmentInstalled.reset();
        environmentInstalled.reset();
    }

    // The client's clock: virtual time plus `clockSkew`.
    [[nodiscard]] QDateTime clock() const { return common::scheduler().now().addSecs(clockSkew); }

    std::shared_ptr<pannel::dedicated::DedicatedNotifier> notifier()
    {
        return providers::notifier(pannel::dedicated::dedicatedProvider);
    }
    std::shared_ptr<pannel::dedicated::DedicatedSyncWatcher> watcher()
    {
        return providers::notifier(pannel::dedicated::dedicatedSyncProvider);
    }

    // Moves virtual time in steps, letting each step's work finish.
    void advanceInSteps(std::chrono::milliseconds total, std::chrono::milliseconds step)
    {
        for (std::chrono::milliseconds done{0}; done < total; done += step) {
            time->advance(step);
            settle();
        }
    }

    // Lets the requests in flight end without moving virtual time (those
    // the panel holds back on virtual time stay out).
    static void settle() { ASSERT_TRUE(testing_support::waitForQuiet()) << "requests still in flight"; }

    // Moves virtual time and lets the work it starts finish.
    void advance(std::chrono::milliseconds span)
    {
        time->advance(span);
        settle();
    }

    [[nodiscard]] qsizetype requestsOf(const QByteArray &route) const { return panel.dedicatedRequests(route).size(); }

    static Json bodyOf(const testing_support::RecordedRequest &request)
    {
        return Json::parse(request.body.toStdString());
    }

    // A subscription refresher that answers from a script (true once the
    // script is used up) and counts its calls.
    class ScriptedRefresher final : public pannel::dedicated::DedicatedSubscriptionRefresher
    {
    public:
        QCoro::Task<bool> refresh() override
        {
            ++calls;
            const bool result = answers.isEmpty() ? true : answers.takeFirst();
            co_return result;
        }
        QList<bool> answers;
        int calls = 0;
    };

    struct Notice
    {
        pannel::dedicated::DedicatedSyncOutcome outcome;
        QString label;
        bool operator==(const Notice &) const = default;
    };

    bool foreground = true;
    const pannel::support::ScopedSupportForeground foregroundInstalled{
        [this]() -> QCoro::Task<bool> { co_return foreground; }};
    providers::ScopedContainer container;
    qint64 clockSkew = 0;
    std::shared_ptr<ScriptedRefresher> refresher = std::make_shared<ScriptedRefresher>();
    pannel::dedicated::DedicatedEnvironment environment = pannel::dedicated::DedicatedEnvironment::defaults();
    pannel::dedicated::DedicatedSyncEnvironment syncEnvironment;
    QList<Notice> notices;
    int balanceReloads = 0;
    std::optional<common::ScopedInstance<pannel::dedicated::DedicatedEnvironment>> environmentInstalled;
    std::optional<common::ScopedInstance<pannel::dedicated::DedicatedSyncEnvironment>> syncEnvironmentInstalled;
};

// A machine as the panel lists it.
inline QByteArray machineJson(qint64 id, const char *status, const QByteArray &extra = {})
{
    QByteArray json = R"({"id":)" + QByteArray::number(id)
                      + R"(,"name":"Premium","kind":"lightsail","region":"tokyo-1",)"
                      + R"("region_country":"JP","status":")" + status + '"';
    if (!extra.isEmpty()) {
        json += ',' + extra;
    }
    return json + '}';
}

} // namespace dedicated_testing

#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include "common/auth_response_handler.h"
#include "common/credential_store.h"
#include "common/kestrix_http_overrides.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "core/global_state.h"
#include "fake_panel.h"
#include "log_capture.h"
#include "pannel/http_service.h"
#include "pannel/user_state.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

namespace pannel_testing {

// An address where nothing listens.
inline QString deadOrigin()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

// The credential store of a test, recording which keys are written in
// which order.
class RecordingCredentials final : public common::CredentialStore
{
public:
    explicit RecordingCredentials(common::CredentialStore &store) : _store(store) { }

    [[nodiscard]] std::optional<QString> read(QStringView key) override { return _store.read(key); }
    [[nodiscard]] common::CredentialRead readChecked(QStringView key) override { return _store.readChecked(key); }
    bool write(QStringView key, const QString &value) override
    {
        writes.append(key.toString());
        return _store.write(key, value);
    }
    bool remove(QStringView key) override { return _store.remove(key); }
    bool removeAll() override { return _store.removeAll(); }

    QStringList writes;

private:
    common::CredentialStore &_store;
};

// The application controller's side of the account, recorded: the
// subscription sync, the profile added at sign-in, the re-login prompt and
// the page switches, with `events` in the order they came.
struct ControllerFake
{
    std::vector<qint64> recorded;
    std::vector<QString> replaced;
    int added = 0;
    QStringList prompts;
    QList<PageLabel> pages;
    QStringList events;

    core::AppControllerLink link()
    {
        core::AppControllerLink link;
        link.clearUserSession = []() -> QCoro::Task<void> {
            pannel::clearAccountState();
            co_return;
        };
        link.recordSyncedPlanId = [this](qint64 planId) -> QCoro::Task<void> {
            recorded.push_back(planId);
            co_return;
        };
        link.replaceProfileFromSubscription = [this](pannel::UserSubscribe subscription) -> QCoro::Task<bool> {
            replaced.push_back(subscription.token);
            co_return true;
        };
        link.autoAddProfileFromURL = [this]() -> QCoro::Task<bool> {
            ++added;
            events.append(QStringLiteral("profile added"));
            co_return true;
        };
        link.toPage = [this](PageLabel label) {
            pages.append(label);
            events.append(QStringLiteral("page"));
        };
        link.showReloginPromptIfNeeded = [this](QString message) -> QCoro::Task<void> {
            prompts.append(message);
            events.append(QStringLiteral("prompt"));
            co_return;
        };
        return link;
    }
};

// One test of the panel client: virtual time, its own process-wide state,
// preferences and credential store in a temporary directory, a log capture,
// a sign-out handler that counts, and a panel origin of its own. The panel
// requests go to `panel`: discovery finds nothing (the endpoint list is
// dead) and falls back to the panel.
class PanelTest : public ::testing::Test
{
protected:
    PanelTest()
        : credentials(storage.filePath(QStringLiteral("credentials"))),
          credentialLog(credentials),
          preferences(common::PreferencesOptions{storage.filePath(QStringLiteral("preferences.json")), &credentialLog})
    {
        authHandler.setLogout([this] {
            ++signOuts;
            state.logout();
        });
        useOrigin({.primaryOrigin = panel.origin(), .fallbackOrigin = panel.origin(), .endpointListUrl = deadOrigin()});
    }

    ~PanelTest() override
    {
        common::KestrixHttpOverrides::resetHosts();
        common::KestrixHttpOverrides::uninstall();
    }

    void useOrigin(pannel::PanelSettings settings)
    {
        originInstalled.reset();
        origin = std::make_unique<pannel::PanelOrigin>(std::move(settings));
        originInstalled.emplace(*origin);
    }

    // Drives a task on real input and output, moving virtual time only
    // when the test says so; fails the test when it does not end.
    template<typename T>
    testing_support::TaskOutcome<T> run(QCoro::Task<T> task)
    {
        auto outcome = testing_support::runTask(std::move(task), std::chrono::seconds(20));
        EXPECT_TRUE(outcome.done) << "the task did not end";
        return outcome;
    }

    // The stored text of a preference, none when missing.
    std::optional<QString> stored(const QString &key)
    {
        return run(preferences.getStringByKey(key)).value.value_or(std::nullopt);
    }

    void store(const QString &key, const QString &value) { run(preferences.saveStringByKey(key, value)); }

    testing_support::ScopedVirtualTime time;
    testing_support::LogCapture logs;
    testing_support::FakePanel panel;
    QTemporaryDir storage;
    common::FileCredentialStore credentials;
    RecordingCredentials credentialLog;
    common::Preferences preferences;
    core::GlobalState state;
    common::AuthResponseHandler authHandler;
    int signOuts = 0;
    common::ScopedInstance<core::GlobalState> stateInstalled{state};
    common::ScopedInstance<common::CredentialStore> credentialsInstalled{credentialLog};
    common::ScopedInstance<common::Preferences> preferencesInstalled{preferences};
    common::ScopedInstance<common::AuthResponseHandler> authInstalled{authHandler};
    std::unique_ptr<pannel::PanelOrigin> origin;
    std::optional<common::ScopedInstance<pannel::PanelOrigin>> originInstalled;
};

// The failure a task ended with, raised again as its own type for EXPECT_THROW.
template<typename T>
void rethrow(const testing_support::TaskOutcome<T> &outcome)
{
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
}

} // namespace pannel_testing

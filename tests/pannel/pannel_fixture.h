#pragma once

#include <chrono>
#include <exception>
#include <functional>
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
#include "pannel/account_effects.h"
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
// the page switches, with `events` in the order they came. At sign-out it
// clears the account state.
struct ControllerFake final : pannel::AccountEffects
{
    std::vector<qint64> recorded;
    std::vector<QString> replaced;
    int added = 0;
    QStringList prompts;
    QList<PageLabel> pages;
    QStringList events;

    // Forgets what was recorded.
    void reset()
    {
        recorded.clear();
        replaced.clear();
        added = 0;
        prompts.clear();
        pages.clear();
        events.clear();
    }

    void clearUserSession() override { pannel::clearAccountState(); }
    QCoro::Task<void> recordSyncedPlanId(qint64 planId) override
    {
        recorded.push_back(planId);
        co_return;
    }
    QCoro::Task<bool> replaceProfileFromSubscription(pannel::UserSubscribe subscription) override
    {
        replaced.push_back(subscription.token);
        co_return true;
    }
    QCoro::Task<bool> addSubscriptionProfile() override
    {
        ++added;
        events.append(QStringLiteral("profile added"));
        co_return true;
    }
    void toPage(PageLabel label) override
    {
        pages.append(label);
        events.append(QStringLiteral("page"));
    }
    QCoro::Task<void> showReloginPromptIfNeeded(QString message) override
    {
        prompts.append(message);
        events.append(QStringLiteral("prompt"));
        co_return;
    }
};

// Account effects of a test that scripts only some: each one given runs,
// the others do nothing.
struct ScriptedAccountEffects final : pannel::AccountEffects
{
    std::function<void()> onClearUserSession;
    std::function<QCoro::Task<bool>()> onAddSubscriptionProfile;
    std::function<QCoro::Task<void>(qint64)> onRecordSyncedPlanId;
    std::function<QCoro::Task<bool>(pannel::UserSubscribe)> onReplaceProfileFromSubscription;
    std::function<void(PageLabel)> onToPage;
    std::function<QCoro::Task<void>(QString)> onShowReloginPrompt;

    void clearUserSession() override
    {
        if (onClearUserSession) {
            onClearUserSession();
        }
    }
    QCoro::Task<bool> addSubscriptionProfile() override
    {
        if (!onAddSubscriptionProfile) {
            co_return false;
        }
        auto adding = onAddSubscriptionProfile();
        co_return co_await std::move(adding);
    }
    QCoro::Task<void> recordSyncedPlanId(qint64 planId) override
    {
        if (onRecordSyncedPlanId) {
            auto recording = onRecordSyncedPlanId(planId);
            co_await std::move(recording);
        }
    }
    QCoro::Task<bool> replaceProfileFromSubscription(pannel::UserSubscribe subscription) override
    {
        if (!onReplaceProfileFromSubscription) {
            co_return false;
        }
        auto replacing = onReplaceProfileFromSubscription(std::move(subscription));
        co_return co_await std::move(replacing);
    }
    void toPage(PageLabel label) override
    {
        if (onToPage) {
            onToPage(label);
        }
    }
    QCoro::Task<void> showReloginPromptIfNeeded(QString message) override
    {
        if (onShowReloginPrompt) {
            auto prompting = onShowReloginPrompt(std::move(message));
            co_await std::move(prompting);
        }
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

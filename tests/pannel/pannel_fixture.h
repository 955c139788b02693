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
#include "core/global_state.h"
#include "fake_panel.h"
#include "log_capture.h"
#include "pannel/http_service.h"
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
          preferences(common::PreferencesOptions{storage.filePath(QStringLiteral("preferences.json")), &credentials})
    {
        core::GlobalState::setInstance(&state);
        common::CredentialStore::setInstance(&credentials);
        common::Preferences::setInstance(&preferences);
        authHandler.setLogout([this] {
            ++signOuts;
            state.logout();
        });
        common::AuthResponseHandler::setInstance(&authHandler);
        useOrigin({.primaryOrigin = panel.origin(), .fallbackOrigin = panel.origin(), .endpointListUrl = deadOrigin()});
    }

    ~PanelTest() override
    {
        pannel::PanelOrigin::setInstance(nullptr);
        common::AuthResponseHandler::setInstance(nullptr);
        common::Preferences::setInstance(nullptr);
        common::CredentialStore::setInstance(nullptr);
        core::GlobalState::setInstance(nullptr);
        common::KestrixHttpOverrides::resetHosts();
        common::KestrixHttpOverrides::uninstall();
    }

    void useOrigin(pannel::PanelSettings settings)
    {
        origin = std::make_unique<pannel::PanelOrigin>(std::move(settings));
        pannel::PanelOrigin::setInstance(origin.get());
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
    common::Preferences preferences;
    core::GlobalState state;
    common::AuthResponseHandler authHandler;
    int signOuts = 0;
    std::unique_ptr<pannel::PanelOrigin> origin;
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

/*
 * Gives an analytics test a process of its own: the credential store, random source and messenger
 * are fixture members, and the ScopedInstance guards install them for as long as the test lives.
 * Requests reach the panel member over TLS because the constructor installs an HTTP override made
 * from the test CA, which the destructor removes. Tests drive coroutines through run() and the
 * clock through advance(), which then waits for requests to end. A test that needs the probe
 * channel answered adds a ScriptedHost on the same messenger.
 */
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "analytics/operations_constants.h"
#include "analytics/operations_io.h"
#include "common/credential_store.h"
#include "common/kestrix_http_overrides.h"
#include "common/method_channel.h"
#include "common/process_instance.h"
#include "common/random_source.h"
#include "fake_panel.h"
#include "network_quiet.h"
#include "task_runner.h"
#include "test_certificates.h"
#include "virtual_scheduler.h"

namespace analytics_testing {

// Secure randomness a test scripts: a counter for bytes and the given unit
// values in turn (0.5 once they run out).
class ScriptedSecureRandom final : public common::SecureRandomSource
{
public:
    [[nodiscard]] QByteArray bytes(int count) override
    {
        QByteArray out(count, char(0));
        for (int i = 0; i < count; ++i) {
            // Stepped before use and shared with bounded(): on a fresh source bytes(3) gives 1, 2,
            // 3 and the next draw from either method uses 4. After 255 it wraps to 0.
            out[i] = char(++_counter);
        }
        return out;
    }
    [[nodiscard]] std::uint32_t bounded(std::uint32_t bound) override { return bound ? (++_counter) % bound : 0; }
    [[nodiscard]] double unit() override
    {
        if (units.empty()) {
            return 0.5;
        }
        const double value = units.front();
        units.pop_front();
        return value;
    }

    std::deque<double> units;

private:
    std::uint8_t _counter = 0;
};

// The host side of the probe channel, scripted per method; an unscripted
// method answers not implemented.
class ScriptedHost
{
public:
    using Answer = std::function<common::MethodResult(const QVariant &arguments)>;

    explicit ScriptedHost(common::BinaryMessenger &messenger) : _messenger(messenger)
    {
        _messenger.setHandler(analytics::probeChannel,
                              [this](const common::MethodCall &call, common::ReplyCallback reply) {
            calls.append(call);
            // A copy, so an answer may replace its own entry in the table while it runs. A missing
            // entry gives an empty function, which tests false below.
            const Answer answer = answers.value(call.method);
            reply(answer ? answer(call.arguments) : common::MethodResult::notImplemented());
        });
    }
    // The handler holds this, and the messenger outlives the host, so the handler has to go with
    // it.
    ~ScriptedHost() { _messenger.setHandler(analytics::probeChannel, {}); }

    [[nodiscard]] qsizetype callsOf(const QString &method) const
    {
        return std::count_if(calls.cbegin(), calls.cend(), [&](const auto &call) { return call.method == method; });
    }

    QHash<QString, Answer> answers;
    QList<common::MethodCall> calls;

private:
    common::BinaryMessenger &_messenger;
};

// One statistics test: virtual time, a credential store and a home in a
// temporary directory, scripted randomness, a messenger of its own, and the
// panel on loopback over TLS trusted through the HTTP override.
class AnalyticsTest : public ::testing::Test
{
protected:
    AnalyticsTest()
        : credentials(storage.filePath(QStringLiteral("credentials"))),
          panel(testing_support::TestCertificates::instance().serverConfiguration)
    {
        const auto &certificates = testing_support::TestCertificates::instance();
        // value() throws when no override was made within 20 s, which fails the test before its
        // body runs.
        common::KestrixHttpOverrides::install(
            testing_support::runTask(common::KestrixHttpOverrides::create({certificates.caPath}),
                                     std::chrono::seconds(20))
                .value.value());
    }

    ~AnalyticsTest() override { common::KestrixHttpOverrides::uninstall(); }

    template<typename T>
    testing_support::TaskOutcome<T> run(QCoro::Task<T> task)
    {
        auto outcome = testing_support::runTask(std::move(task), std::chrono::seconds(20));
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(outcome.done) << "the task did not end";
        return outcome;
    }

    static void settle() { ASSERT_TRUE(testing_support::waitForQuiet()) << "requests still in flight"; }

    void advance(std::chrono::milliseconds span)
    {
        time->advance(span);
        settle();
    }

    // The order matters: virtual time starts before the other members are built, and the guards at
    // the end are destroyed first, while the objects they installed still exist.
    testing_support::ScopedVirtualTime time;
    QTemporaryDir storage;
    common::FileCredentialStore credentials;
    ScriptedSecureRandom random;
    common::BinaryMessenger messenger;
    testing_support::FakePanel panel;
    common::ScopedInstance<common::CredentialStore> credentialsInstalled{credentials};
    common::ScopedInstance<common::SecureRandomSource> randomInstalled{random};
    common::ScopedInstance<common::BinaryMessenger> messengerInstalled{messenger};
};

} // namespace analytics_testing

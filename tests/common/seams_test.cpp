#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include "command_standins.h"
#include "common/command_runner.h"
#include "common/common_print.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "fake_http_server.h"
#include "task_runner.h"

using namespace std::chrono_literals;
using testing_support::CommandStandins;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using testing_support::runTask;
using testing_support::ScopedVirtualTime;

TEST(QtScheduler, singleShotFiresOnTheEventLoopAndCancelStopsIt)
{
    common::QtScheduler scheduler;
    bool fired = false;
    bool cancelledFired = false;
    // The kept timer is due after the cancelled one, so waiting for it also
    // gives the cancelled one every chance to fire.
    auto cancelled = scheduler.singleShot(1ms, [&] { cancelledFired = true; });
    auto kept = scheduler.singleShot(5ms, [&] { fired = true; });
    cancelled->cancel();
    EXPECT_FALSE(cancelled->isActive());
    EXPECT_TRUE(kept->isActive());
    EXPECT_TRUE(testing_support::waitUntil([&] { return fired; }));
    EXPECT_FALSE(cancelledFired);
}

TEST(QtScheduler, failingCallbackIsLoggedAndTheLoopRunsOn)
{
    common::CommonPrint print;
    QStringList logged;
    print.setLogSink([&](LogLevel, const QString &line, const QDateTime &) { logged.append(line); });
    {
        const common::ScopedInstance printInstalled{print};
        common::QtScheduler scheduler;
        int ticks = 0;
        bool later = false;
        auto failing = scheduler.singleShot(1ms, [] { throw std::runtime_error("broken step"); });
        auto ticker = scheduler.periodic(1ms, [&] {
            if (++ticks == 1) {
                throw 7;
            }
        });
        auto after = scheduler.singleShot(5ms, [&] { later = true; });
        EXPECT_TRUE(testing_support::waitUntil([&] { return later && ticks >= 2; }));
        ticker->cancel();
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("[APP] timer callback failed: broken step")))
        << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("[APP] timer callback failed")));
}

TEST(VirtualScheduler, periodicTimersFireOnceEveryIntervalInOrderWithOneShots)
{
    ScopedVirtualTime time;
    QStringList seen;
    auto ticker = time->periodic(1s, [&] { seen.append(QStringLiteral("tick@%1").arg(time->monotonicMs())); });
    time->singleShot(1500ms, [&] { seen.append(QStringLiteral("once@%1").arg(time->monotonicMs())); });
    time->advance(3s);
    ticker->cancel();
    time->advance(3s);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("tick@1000"), QStringLiteral("once@1500"), QStringLiteral("tick@2000"),
                                 QStringLiteral("tick@3000")}));
}

TEST(VirtualScheduler, scopedVirtualTimeRestoresTheSchedulerBeforeIt)
{
    common::Scheduler *const original = &common::scheduler();
    {
        ScopedVirtualTime outer;
        {
            ScopedVirtualTime inner;
            EXPECT_EQ(&common::scheduler(), &*inner);
        }
        EXPECT_EQ(&common::scheduler(), &*outer);
    }
    EXPECT_EQ(&common::scheduler(), original);
}

TEST(CommandRunner, standInRecordsArgumentsAndPrintsScriptedOutput)
{
    CommandStandins standins({QStringLiteral("networksetup")});
    standins.script(QStringLiteral("networksetup"), "Wi-Fi\nEthernet\n");
    standins.script(QStringLiteral("networksetup"), "", 4, 2, "failed");

    common::ProcessCommandRunner runner;
    auto first = runTask(runner.run(QStringLiteral("networksetup"), {QStringLiteral("-listallnetworkservices")}));
    ASSERT_TRUE(first.done);
    EXPECT_TRUE(first.value->isSuccess());
    EXPECT_EQ(first.value->standardOutput, QByteArray("Wi-Fi\nEthernet\n"));

    const QStringList awkward{QStringLiteral("-setwebproxy"), QStringLiteral("Wi-Fi; rm -rf /"),
                              QStringLiteral("$(echo x)"), QStringLiteral("a b")};
    auto second = runTask(runner.run(QStringLiteral("networksetup"), awkward));
    EXPECT_EQ(second.value->exitCode, 4);
    EXPECT_EQ(second.value->standardError, QByteArray("failed"));

    const auto calls = standins.callsOf(QStringLiteral("networksetup"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(1).arguments, awkward);
}

TEST(CommandRunner, missingProgramIsAFailureNotACrash)
{
    common::ProcessCommandRunner runner;
    auto outcome = runTask(runner.run(QStringLiteral("/nonexistent/qel-no-such-program"), {}));
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.value->isSuccess());
    EXPECT_FALSE(outcome.value->failure.isEmpty());
}

TEST(FakeHttpServer, scriptedRouteAnswersAndRecordsTheRequest)
{
    FakeHttpServer server;
    FakeResponse response = FakeResponse::json(R"({"data":1})");
    response.headers.append(std::pair<QByteArray, QByteArray>("subscription-userinfo", "upload=1; download=2"));
    server.route("POST", "/api/v1/passport/auth/login", response);

    QNetworkAccessManager manager;
    QNetworkRequest request(server.url(QStringLiteral("/api/v1/passport/auth/login?lang=en")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("User-Agent", "Qel/v1.0.0+1 Platform/macos");
    auto post = [&]() -> QCoro::Task<std::pair<int, QByteArray>> {
        QNetworkReply *reply = co_await manager.post(request, QByteArray(R"({"email":"a@b.cd"})"));
        reply->deleteLater();
        co_return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    auto outcome = runTask(post());
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value->first, 200);
    EXPECT_EQ(outcome.value->second, QByteArray(R"({"data":1})"));

    ASSERT_EQ(server.requests().size(), 1);
    const auto &recorded = server.requests().first();
    EXPECT_EQ(recorded.method, QByteArray("POST"));
    EXPECT_EQ(recorded.path(), QByteArray("/api/v1/passport/auth/login"));
    EXPECT_EQ(recorded.query(), QByteArray("lang=en"));
    EXPECT_EQ(recorded.header("user-agent"), QByteArray("Qel/v1.0.0+1 Platform/macos"));
    EXPECT_EQ(recorded.body, QByteArray(R"({"email":"a@b.cd"})"));

    auto missing = [&]() -> QCoro::Task<int> {
        QNetworkReply *reply = co_await manager.get(QNetworkRequest(server.url(QStringLiteral("/nothing"))));
        reply->deleteLater();
        co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    EXPECT_EQ(runTask(missing()).value, 404);
}

TEST(FakeHttpServer, droppedAnswerClosesOnlyThatConnection)
{
    FakeHttpServer server;
    FakeResponse dropped;
    dropped.drop = true;
    server.route("GET", "/drop", dropped);
    server.route("GET", "/ok", FakeResponse::text("fine"));
    QNetworkAccessManager manager;
    auto get = [&](QString path) -> QCoro::Task<std::pair<QNetworkReply::NetworkError, QByteArray>> {
        QNetworkReply *reply = co_await manager.get(QNetworkRequest(server.url(path)));
        reply->deleteLater();
        co_return std::make_pair(reply->error(), reply->readAll());
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto lost = runTask(get(QStringLiteral("/drop")));
        ASSERT_TRUE(lost.done);
        EXPECT_EQ(lost.value->first, QNetworkReply::RemoteHostClosedError);
        auto served = runTask(get(QStringLiteral("/ok")));
        ASSERT_TRUE(served.done);
        EXPECT_EQ(served.value->second, QByteArray("fine"));
    }
    // Qt sends a dropped GET once more on a new connection before it gives up.
    EXPECT_GE(server.requestsTo("/drop").size(), 3);
    EXPECT_EQ(server.requestsTo("/ok").size(), 3);
    EXPECT_TRUE(testing_support::waitUntil([&] { return server.openConnections() <= 1; }));
}

TEST(FakeHttpServer, delayedResponseWaitsForVirtualTime)
{
    ScopedVirtualTime time;
    FakeHttpServer server;
    FakeResponse slow = FakeResponse::text("late");
    slow.delay = 5s;
    server.route("GET", "/slow", slow);
    QNetworkAccessManager manager;
    auto get = [&]() -> QCoro::Task<QByteArray> {
        QNetworkReply *reply = co_await manager.get(QNetworkRequest(server.url(QStringLiteral("/slow"))));
        reply->deleteLater();
        co_return reply->readAll();
    };
    auto watched = testing_support::watch(get());
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(watched.done());
    time->advance(5s);
    ASSERT_TRUE(testing_support::waitUntil([&] { return watched.done(); }));
    EXPECT_EQ(watched.outcome().value, QByteArray("late"));
}

TEST(CommonPrint, linesReachTheLogListOnlyOnceASinkExistsAndSecretsAreRedacted)
{
    common::CommonPrint print;
    print.log(QStringLiteral("before the controller"));
    std::vector<std::pair<LogLevel, QString>> entries;
    print.setLogSink(
        [&](LogLevel level, const QString &payload, const QDateTime &) { entries.emplace_back(level, payload); });
    print.log(QStringLiteral("fetch https://panel.example/api/v1/client/subscribe?token=abc123 done"),
              LogLevel::warning);
    print.log(QStringLiteral("auth_data=Bearer xyz; password: hunter2"));
    print.log(QStringLiteral("backup to https://me:s3cret@dav.example/qel/ and https://t0ken@sub.example?x=1 failed"));
    print.log(QStringLiteral("Authorization: Basic bWU6czNjcmV0 sent"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].first, LogLevel::warning);
    EXPECT_EQ(entries[0].second,
              QStringLiteral("[APP] fetch https://panel.example/api/v1/client/subscribe?<redacted> done"));
    EXPECT_FALSE(entries[1].second.contains(QStringLiteral("xyz")));
    EXPECT_FALSE(entries[1].second.contains(QStringLiteral("hunter2")));
    EXPECT_EQ(entries[1].first, LogLevel::info);
    EXPECT_EQ(entries[2].second, QStringLiteral("[APP] backup to https://<redacted>@dav.example/qel/ and "
                                                "https://<redacted>@sub.example?<redacted> failed"));
    EXPECT_EQ(entries[3].second, QStringLiteral("[APP] Authorization: <redacted> sent"));
}

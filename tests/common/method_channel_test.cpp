#include "common/method_channel.h"

#include <thread>

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include "task_runner.h"

using common::BinaryMessenger;
using common::MethodCall;
using common::MethodChannel;
using common::MethodResult;
using common::ReplyCallback;
using testing_support::runTask;

TEST(MethodChannel, unknownChannelOrMethodAnswersNotImplemented)
{
    BinaryMessenger messenger;
    MethodChannel channel(QStringLiteral("qel/none"), &messenger);
    auto outcome = runTask(channel.invokeMethod(QStringLiteral("discover")));
    ASSERT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.value->isNotImplemented());

    channel.setMethodCallHandler([](const MethodCall &call, ReplyCallback reply) {
        reply(call.method == QLatin1String("known") ? MethodResult::success(1) : MethodResult::notImplemented());
    });
    EXPECT_TRUE(runTask(channel.invokeMethod(QStringLiteral("unknown"))).value->isNotImplemented());
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("known"))).value->value.toInt(), 1);
}

TEST(MethodChannel, replyFromAWorkerThreadArrivesOnTheMainThread)
{
    BinaryMessenger messenger;
    MethodChannel host(QStringLiteral("qel/operations_ipv6"), &messenger);
    host.setMethodCallHandler([](MethodCall call, ReplyCallback reply) {
        std::thread([reply, argument = call.arguments.toString()] {
            reply(MethodResult::success(QString(argument + QStringLiteral(" done"))));
        }).detach();
    });
    MethodChannel client(QStringLiteral("qel/operations_ipv6"), &messenger);
    QThread *seenOn = nullptr;
    auto task = [&]() -> QCoro::Task<MethodResult> {
        MethodResult result = co_await client.invokeMethod(QStringLiteral("queryDns"), QStringLiteral("probe"));
        seenOn = QThread::currentThread();
        co_return result;
    };
    auto outcome = runTask(task());
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value->value.toString(), QStringLiteral("probe done"));
    EXPECT_EQ(seenOn, QCoreApplication::instance()->thread());
}

TEST(MethodChannel, errorReplyCarriesCodeAndMessage)
{
    BinaryMessenger messenger;
    MethodChannel channel(QStringLiteral("qel/proxy_browser"), &messenger);
    channel.setAsyncMethodCallHandler([](MethodCall) -> QCoro::Task<MethodResult> {
        co_return MethodResult::error(QStringLiteral("launch_failed"), QStringLiteral("no browser"));
    });
    auto outcome = runTask(channel.invokeMethod(QStringLiteral("launch")));
    ASSERT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.value->isError());
    EXPECT_EQ(outcome.value->code, QStringLiteral("launch_failed"));
    EXPECT_EQ(outcome.value->message, QStringLiteral("no browser"));
}

TEST(MethodChannel, handlerThatDropsTheCallOrThrowsAnswersWithAnError)
{
    BinaryMessenger messenger;
    MethodChannel channel(QStringLiteral("pelvane"), &messenger);
    channel.setMethodCallHandler([](const MethodCall &call, ReplyCallback) {
        if (call.method == QLatin1String("throw")) {
            throw std::runtime_error("handler failed");
        }
        if (call.method == QLatin1String("throwOther")) {
            throw 42;
        }
    });
    auto dropped = runTask(channel.invokeMethod(QStringLiteral("drop")));
    ASSERT_TRUE(dropped.done);
    EXPECT_EQ(dropped.value->code, QStringLiteral("no-reply"));
    auto thrown = runTask(channel.invokeMethod(QStringLiteral("throw")));
    ASSERT_TRUE(thrown.done);
    EXPECT_EQ(thrown.value->message, QStringLiteral("handler failed"));
    auto other = runTask(channel.invokeMethod(QStringLiteral("throwOther")));
    ASSERT_TRUE(other.done);
    EXPECT_TRUE(other.value->isError());
    EXPECT_EQ(other.value->code, QStringLiteral("error"));
}

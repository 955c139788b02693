// The application program with the gateway's payment page opened, loaded and
// left, then quit: the web engine comes and goes with the page's module,
// and the process still ends cleanly. Draws on a virtual X display (the web
// engine needs a window system).
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "fake_http_server.h"
#include "qel_run.h"

using namespace startup_testing;

namespace {

// Left by its back button, or still showing when the window closes: the
// page loads, and the process ends with 0 and no QML warning.
TEST(PaymentPageProcess, aRunThatShowedThePaymentPageQuitsCleanly)
{
    for (const QString &mode : {u"payment-page"_s, u"payment-page-open"_s}) {
        SCOPED_TRACE(mode.toStdString());
        testing_support::FakeHttpServer gateway;
        gateway.route("GET", "/", testing_support::FakeResponse::text("<html><body><p>Pay here</p></body></html>"));
        QelRun run;
        run.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        QProcess qel;
        run.start(qel, {mode, QString::number(gateway.port())}, QStringLiteral(QEL_PROBE_PROGRAM));
        // The loopback gateway answers while the program runs.
        const bool ended = QTest::qWaitFor([&] { return qel.state() == QProcess::NotRunning; }, 60'000);
        const QString output = QString::fromUtf8(qel.readAllStandardOutput());
        const QString errors = QString::fromUtf8(qel.readAllStandardError());
        ASSERT_TRUE(ended) << run.bootLog().toStdString() << output.toStdString() << errors.toStdString();
        EXPECT_TRUE(output.contains(u"payment page: loaded"_s)) << output.toStdString() << errors.toStdString();
        EXPECT_FALSE(gateway.requestsTo("/").isEmpty());
        EXPECT_EQ(qel.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(qel.exitCode(), 0) << errors.toStdString();
        EXPECT_FALSE(errors.contains(u".qml:"_s)) << errors.toStdString();
    }
}

} // namespace

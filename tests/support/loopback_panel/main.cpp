// A loopback account panel to use Qel by hand: the stateful fake panel and
// its support desk on a fixed port, with an account that signs in with any
// e-mail and password, the plans, a balance that payments spend, a gateway
// page that pays, dedicated offers and nodes, and support that answers.
//
//   loopback_panel [--port 18461] [--balance CENTS] [--refuse-messages N]
//
// Qel reaches it when built with its origin (see the README's test map).
// Test-only: built with the tests, never installed.

#include <cstdio>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QUrlQuery>

#include <nlohmann/json.hpp>

#include "common/scheduler.h"
#include "fake_panel.h"
#include "fake_support_desk.h"

using namespace Qt::StringLiterals;
using testing_support::FakePanel;
using testing_support::FakeResponse;
using testing_support::FakeSupportDesk;
using testing_support::RecordedRequest;

namespace {

using Json = nlohmann::ordered_json;

// Set by both ways of paying, the balance checkout and the gateway page.
constexpr int paidStatus = 3;

// Builds the same success envelope as FakeSupportDesk::_data, which is private to the desk.
FakeResponse dataReply(const Json &data)
{
    return FakeResponse::json(
        QByteArray::fromStdString(Json{{"status", "success"}, {"message", ""}, {"data", data}}.dump()));
}

FakeResponse htmlPage(const QByteArray &body)
{
    FakeResponse page = FakeResponse::text(body);
    // Replaces the whole header list, so that a browser renders the body as a page.
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return page;
}

// Full decoding undoes the percent-encoding of the gateway's Pay link: "A%2F1" becomes "A/1"
// again, as the order table has it.
QString tradeNoOf(const RecordedRequest &request)
{
    return QUrlQuery(QString::fromLatin1(request.query())).queryItemValue(u"trade_no"_s, QUrl::FullyDecoded);
}

// Two plans' worth of dedicated offers: a city with two nodes of the user,
// an offer over several countries with one region closed.
const char *const dedicatedCatalog = R"({
  "offers": [
    {"id": 1, "name": "Premium", "recommended": true, "provider": "linode", "region": "tokyo-1",
     "content": "<p>A dedicated address for streaming and work.</p>",
     "prices": {"monthly": 3000, "quarterly": 8100, "yearly": 30000}, "quota_bytes": 536870912000,
     "regions": [{"id": "tokyo-1", "city": "Tokyo", "country_code": "JP"},
                 {"id": "osaka-1", "city": "Osaka", "country_code": "JP"}]},
    {"id": 2, "name": "Global", "provider": "lightsail", "region": "sg-1",
     "prices": {"monthly": 5000, "yearly": 48000}, "quota_note": "1 TB per month",
     "regions": [{"id": "sg-1", "city": "Singapore", "country_code": "SG"},
                 {"id": "fra-1", "city": "Frankfurt", "country_code": "DE"},
                 {"id": "seoul-1", "city": "Seoul", "country_code": "KR", "available": false}]}
  ],
  "terms_version": 1, "setup_fee": 1000, "ip_change_limit": 3
})";

// `now` is in seconds, so the expiry lies 30 * 86400 = 2592000 seconds ahead. It is spliced in as
// a bare JSON number and stays fixed for the whole run.
QByteArray dedicatedMachines(qint64 now)
{
    const QByteArray inAMonth = QByteArray::number(now + 30 * 86400);
    return R"([
      {"id": 21, "name": "[JP] Premium #1", "kind": "linode", "region": "tokyo-1", "region_country": "JP",
       "status": "active", "used_bytes": 64424509440, "quota_bytes": 536870912000, "auto_renewal": true,
       "ip": "203.0.113.21", "expired_at": )"
           + inAMonth + R"(},
      {"id": 22, "name": "[JP] Premium #2", "kind": "linode", "region": "tokyo-1", "region_country": "JP",
       "status": "active", "used_bytes": 1073741824, "quota_bytes": 536870912000, "ip": "203.0.113.22",
       "expired_at": )"
           + inAMonth + "}]";
}

} // namespace

// Listens first, because the origin contains the port, then adds the routes and runs the event
// loop. The route handlers capture locals of main by reference; these stay valid because requests
// are handled inside exec().
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"A loopback account panel for using Qel by hand."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"The loopback port (18461)."_s, u"PORT"_s, u"18461"_s);
    const QCommandLineOption balanceOption(u"balance"_s, u"The account's balance in cents (5000)."_s, u"CENTS"_s,
                                           u"5000"_s);
    const QCommandLineOption refuseOption(u"refuse-messages"_s, u"The next N support messages are refused (0)."_s,
                                          u"N"_s, u"0"_s);
    parser.addOptions({portOption, balanceOption, refuseOption});
    parser.process(app);

    FakePanel panel;
    const auto port = parser.value(portOption).toUShort();
    // toUShort gives 0 for text that is no number and for values above 65535, so 70000 ends here
    // as well.
    if (port == 0 || !panel.server().listenOn(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    const QString origin = panel.origin();

    // The account: the fixture's, with a balance that payments spend.
    qint64 balance = parser.value(balanceOption).toLongLong();
    const Json userInfo = Json::parse(FakePanel::fixture(u"user_info.json"_s).toStdString());
    panel.server().route("GET", "/api/v1/user/info", [&](const RecordedRequest &) {
        // A fresh copy for each request, so the client sees the balance as it is after the
        // payments so far.
        Json info = userInfo["data"];
        info["balance"] = balance;
        return dataReply(info);
    });
    panel.server().route("GET", "/endpoints.json", [&](const RecordedRequest &) {
        return FakeResponse::json(QByteArray::fromStdString(Json::array({{{"url", origin.toStdString()}}}).dump()));
    });

    // A checkout the balance covers is paid at once; anything else goes to
    // the gateway page below, the balance it uses spent when that pays.
    QHash<QString, qint64> balanceUsed;
    panel.server().route("POST", "/api/v1/user/order/checkout", [&](const RecordedRequest &request) {
        // Parsing does not throw; a body that is not an object leaves an empty order number and no
        // use of the balance.
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        const QString tradeNo = QString::fromStdString(body.is_object() ? body.value("trade_no", "") : "");
        const bool useBalance = body.is_object() && body.value("use_balance", false);
        const qint64 total = panel.orderTotal(tradeNo);
        // orderTotal gives -1 for an order that is not in the table.
        if (total < 0) {
            return FakeResponse::json(R"({"status":"fail","message":"order not found","data":null})");
        }
        // The balance pays only for a whole order: 5000 covers a total of 3000 and leaves 2000,
        // and an exact match is enough.
        if (useBalance && balance >= total) {
            balance -= total;
            panel.setOrderStatus(tradeNo, paidStatus);
            return FakeResponse::json(R"({"type":-1,"data":true})");
        }
        // Here the balance is smaller than the total if it is used at all, so all of it goes in:
        // 2000 towards an order of 3000 records 2000. Checking out again replaces the entry.
        balanceUsed.insert(tradeNo, useBalance ? balance : 0);
        const QString address = origin + u"/gateway?trade_no="_s + tradeNo;
        return FakeResponse::json(QByteArray::fromStdString(Json{{"type", 1}, {"data", address.toStdString()}}.dump()));
    });
    panel.server().route("GET", "/gateway", [&](const RecordedRequest &request) {
        const QString tradeNo = tradeNoOf(request);
        // Showing the page changes nothing. The order number is escaped for HTML in the text and
        // percent-encoded in the link, as each place needs.
        return htmlPage("<!doctype html><html><body style='font-family:sans-serif'><h2>Loopback gateway</h2>"
                        "<p>Order "
                        + tradeNo.toHtmlEscaped().toUtf8() + "</p><p><a href='/gateway/payment_success?trade_no="
                        + QUrl::toPercentEncoding(tradeNo) + "'>Pay</a></p></body></html>");
    });
    panel.server().route("GET", "/gateway/payment_success", [&](const RecordedRequest &request) {
        const QString tradeNo = tradeNoOf(request);
        // Only status 0 can be paid, so reloading the page does not spend the balance twice, and a
        // cancelled or unknown order stays as it is. The success page comes back in every case.
        if (panel.orderStatus(tradeNo) == 0) {
            balance -= balanceUsed.take(tradeNo);
            panel.setOrderStatus(tradeNo, paidStatus);
        }
        return htmlPage("<!doctype html><html><body><p>payment_success</p></body></html>");
    });

    panel.setDedicatedCatalog(dedicatedCatalog);
    // Uses the panel's clock, the one that also dates its orders.
    panel.setDedicatedMachines(dedicatedMachines(panel.panelNow()));

    // Support writes back a little after each message.
    FakeSupportDesk desk(panel);
    // The example conversation ends with support's line, so the automatic answer below has nothing
    // to do until the user writes.
    const qint64 ticket =
        desk.addTicket(u"Cannot connect in the evening"_s, {u"Since yesterday the connection drops around 9 pm."_s});
    desk.supportReplies(ticket, u"Thanks for writing. Which line were you on when it dropped?"_s);
    const int refused = parser.value(refuseOption).toInt();
    if (refused > 0) {
        const FakeResponse refusal = FakeResponse::json(
            R"({"status":"fail","message":"The desk is not taking messages right now","data":null})");
        // Each path has its own queue: with N = 2, two replies and two new tickets are refused.
        desk.failNext(FakeSupportDesk::replyPath, refusal, refused);
        desk.failNext(FakeSupportDesk::savePath, refusal, refused);
    }
    // Holds the timers so that they stay pending. Declared after the desk, so they go before the
    // desk they refer to.
    QList<common::Timer> replies;
    QObject::connect(&panel.server(), &testing_support::FakeHttpServer::requestReceived, &app, [&] {
        // Relies on the server recording a request before it emits the signal; constLast() needs a
        // non-empty list.
        const QByteArray path = panel.server().requests().constLast().path();
        if (path != FakeSupportDesk::replyPath && path != FakeSupportDesk::savePath) {
            return;
        }
        replies.append(common::scheduler().singleShot(std::chrono::seconds(2), [&desk] {
            const FakeSupportDesk::Ticket *latest = nullptr;
            for (const FakeSupportDesk::Ticket &each : desk.tickets()) {
                // The timer does not know which ticket was written to, so it takes the open one
                // changed last. Times are whole seconds; on a tie, `>=` picks the ticket created
                // later.
                if (each.status == 0 && (!latest || each.updatedAt >= latest->updatedAt)) {
                    latest = &each;
                }
            }
            // Answers only if the user wrote last. With messages at 0 s and 1 s, the timer at 2 s
            // answers and the one at 3 s finds support's line and stays silent. A refused message
            // was never stored, so it gets no answer either.
            if (latest && !latest->messages.isEmpty() && latest->messages.constLast().isMe) {
                desk.supportReplies(latest->id, u"We have your message and are looking into it."_s);
            }
        }));
    });

    std::printf("Loopback panel at %s (any e-mail and password sign in; balance %lld cents)\n", qPrintable(origin),
                static_cast<long long>(balance));
    // Output to a pipe is buffered, and exec() blocks; without the flush a calling script would
    // not see the address while the panel runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtNetwork/QSslConfiguration>

#include <nlohmann/json.hpp>

#include "common/scheduler.h"
#include "fake_http_server.h"

namespace testing_support {

// The account panel on loopback. Every endpoint of the account client, the
// card clients, the invitations and the store's order, plan and payment clients answers with its fixture file from
// tests/support/panel_fixtures (the panel's reply envelope around the
// record shapes); a test scripts any endpoint to refuse, reject the sign-in,
// fail with an HTML page, answer a body that is not JSON, stall or wait.
// Given a TLS configuration it speaks HTTPS, as discovery candidates do.
//
// The orders live in a table (at first the orders of "orders.json"): the
// order list and the order details read it, a cancellation marks an order
// cancelled, an order creation adds the new order, and a test changes an
// order's status now or at a virtual time.
class FakePanel
{
public:
    explicit FakePanel(std::optional<QSslConfiguration> tls = std::nullopt);
    ~FakePanel();
    FakePanel(const FakePanel &) = delete;
    FakePanel &operator=(const FakePanel &) = delete;

    [[nodiscard]] FakeHttpServer &server() { return _server; }
    // "http://127.0.0.1:<port>" (https with TLS), without a trailing slash.
    [[nodiscard]] QString origin() const;

    // The bytes of a fixture file.
    [[nodiscard]] static QByteArray fixture(const QString &name);

    // Answers with a fixture file.
    void serveFixture(const QByteArray &method, const QByteArray &path, const QString &name);
    // Answers with the success envelope around the JSON text `data`.
    void serveData(const QByteArray &method, const QByteArray &path, const QByteArray &data);
    // Answers 200 with a refusal: "status" "fail" and `message`.
    void refuse(const QByteArray &method, const QByteArray &path, const QByteArray &message);
    // Answers 401 or 403 with the panel's JSON explanation.
    void rejectSignIn(const QByteArray &method, const QByteArray &path, int status = 401);
    // Answers `status` with an HTML page, as a proxy in front of the panel does.
    void failWithHtml(const QByteArray &method, const QByteArray &path, int status = 500);
    // Answers 200 with a body that is not JSON.
    void answerMalformed(const QByteArray &method, const QByteArray &path);
    // Never answers.
    void stall(const QByteArray &method, const QByteArray &path);
    // The scripted answer comes after `delay` of virtual time.
    void delay(const QByteArray &method, const QByteArray &path, std::chrono::milliseconds delay);
    void answer(const QByteArray &method, const QByteArray &path, FakeResponse response);

    // Adds an order (a JSON object with its "trade_no"), replacing the one
    // with the same number.
    void putOrder(const QByteArray &orderJson);
    void setOrderStatus(const QString &tradeNo, int status);
    // The status changes once `delay` of virtual time has passed.
    void setOrderStatusAfter(const QString &tradeNo, int status, std::chrono::milliseconds delay);
    // The "status" of an order of the table; -1 when it is not there.
    [[nodiscard]] int orderStatus(const QString &tradeNo) const;
    // The "total_amount" (cents) of an order of the table; -1 when it is not there.
    [[nodiscard]] qint64 orderTotal(const QString &tradeNo) const;

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &path) const { return _server.requestsTo(path); }

    // --- The dedicated machine API, over an in-memory model that a test
    // changes between polls. Paths are given behind "/api/v1/user/dedicated"
    // ("/fetch", "/order", ...), without their query.

    [[nodiscard]] static QByteArray dedicatedPath(const QByteArray &route);
    // The "data" of "/offers": a JSON object.
    void setDedicatedCatalog(const QByteArray &catalogJson);
    // The "data" of "/fetch": a JSON array of machines.
    void setDedicatedMachines(const QByteArray &machinesJson);
    // Adds a machine (a JSON object with its "id"), replacing the one with the same id.
    void putDedicatedMachine(const QByteArray &machineJson);
    void removeDedicatedMachine(qint64 id);
    void setDedicatedTerms(const QByteArray &termsJson);
    void setDedicatedRefundQuote(const QByteArray &quoteJson);
    // The next `times` requests of a route get `response` instead of the
    // model's answer. With `applyFirst` the model acts on the request
    // first (an order is stored) and only the reply is replaced: a dropped
    // connection or a reply late past the client's time-out.
    void scriptDedicated(const QByteArray &method, const QByteArray &route, FakeResponse response, int times = 1,
                         bool applyFirst = false);
    // The next `times` requests of the order list get `response`.
    void scriptOrderList(FakeResponse response, int times = 1);
    // The panel's clock runs this many seconds ahead of the virtual one
    // (negative: behind); it dates the orders it creates.
    void setPanelClockOffset(qint64 seconds) { _clockOffset = seconds; }
    [[nodiscard]] qint64 panelNow() const;
    [[nodiscard]] QList<RecordedRequest> dedicatedRequests(const QByteArray &route) const
    {
        return _server.requestsTo(dedicatedPath(route));
    }
    // The unpaid dedicated orders the model created, in creation order.
    [[nodiscard]] QStringList createdDedicatedOrders() const { return _createdOrders; }

private:
    struct Scripted
    {
        FakeResponse response;
        bool applyFirst = false;
    };

    void _routeDedicated(
        const QByteArray &method, const QByteArray &route,
        std::function<nlohmann::ordered_json(const nlohmann::ordered_json &body, const RecordedRequest &request)>
            model);
    nlohmann::ordered_json *_findMachine(qint64 id);
    QString _createOrder(const nlohmann::ordered_json &body);
    QString _createDedicatedOrder(qint64 amount, const QString &period, const QString &planName);

    FakeHttpServer _server;
    QHash<QByteArray, FakeResponse> _answers;
    nlohmann::ordered_json _orders;
    // The status changes still to come; cancelled with the panel.
    QList<common::Timer> _statusChanges;
    nlohmann::ordered_json _catalog;
    nlohmann::ordered_json _machines;
    nlohmann::ordered_json _terms;
    nlohmann::ordered_json _refundQuote;
    QHash<QByteArray, QList<Scripted>> _scripts;
    QStringList _createdOrders;
    qint64 _clockOffset = 0;
    int _nextTradeNo = 1;
    int _nextPlanOrder = 0;
};

} // namespace testing_support

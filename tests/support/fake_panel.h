#pragma once

#include <chrono>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtNetwork/QSslConfiguration>

#include <nlohmann/json.hpp>

#include "common/scheduler.h"
#include "fake_http_server.h"

namespace testing_support {

// The account panel on loopback. Every endpoint of the account client, the
// card clients and the store's order, plan and payment clients answers with its fixture file from
// tests/support/panel_fixtures (the panel's reply envelope around the
// record shapes); a test scripts any endpoint to refuse, reject the sign-in,
// fail with an HTML page, answer a body that is not JSON, stall or wait.
// Given a TLS configuration it speaks HTTPS, as discovery candidates do.
//
// The orders live in a table (at first the orders of "orders.json"): the
// order list and the order details read it, a cancellation marks an order
// cancelled, and a test changes an order's status now or at a virtual time.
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

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &path) const { return _server.requestsTo(path); }

private:
    FakeHttpServer _server;
    QHash<QByteArray, FakeResponse> _answers;
    nlohmann::ordered_json _orders;
    // The status changes still to come; cancelled with the panel.
    QList<common::Timer> _statusChanges;
};

} // namespace testing_support

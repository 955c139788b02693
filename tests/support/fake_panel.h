#pragma once

#include <chrono>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtNetwork/QSslConfiguration>

#include "fake_http_server.h"

namespace testing_support {

// The account panel on loopback. Every endpoint of the account client and
// the card clients answers with its fixture file from
// tests/support/panel_fixtures (the panel's reply envelope around the
// record shapes); a test scripts any endpoint to refuse, reject the sign-in,
// fail with an HTML page, answer a body that is not JSON, stall or wait.
// Given a TLS configuration it speaks HTTPS, as discovery candidates do.
class FakePanel
{
public:
    explicit FakePanel(std::optional<QSslConfiguration> tls = std::nullopt);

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

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &path) const { return _server.requestsTo(path); }

private:
    FakeHttpServer _server;
    QHash<QByteArray, FakeResponse> _answers;
};

} // namespace testing_support

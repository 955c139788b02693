#include "fake_panel.h"

#include <QtCore/QFile>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

QByteArray answerKey(const QByteArray &method, const QByteArray &path)
{
    return method + ' ' + path;
}

} // namespace

FakePanel::FakePanel(std::optional<QSslConfiguration> tls) : _server(std::move(tls))
{
    const std::pair<const char *, const char *> gets[] = {
        {"/api/v1/guest/comm/config", "guest_config.json"},
        {"/api/v1/user/info", "user_info.json"},
        {"/api/v1/user/getSubscribe", "subscribe.json"},
        {"/api/v1/user/recharge-card/list", "recharge_card_list.json"},
        {"/api/v1/user/recharge-card/config", "recharge_card_config.json"},
    };
    const std::pair<const char *, const char *> posts[] = {
        {"/api/v1/passport/auth/login", "login.json"},
        {"/api/v1/passport/auth/register", "login.json"},
        {"/api/v1/passport/comm/sendEmailVerify", "ok.json"},
        {"/api/v1/passport/auth/forget", "ok.json"},
        {"/api/v1/user/update", "ok.json"},
        {"/api/v1/user/recharge-card/redeem", "recharge_card_redeem.json"},
        {"/api/v1/user/recharge-card/create", "recharge_card_create.json"},
        {"/api/v1/user/gift-card/check", "gift_card_check.json"},
        {"/api/v1/user/gift-card/redeem", "gift_card_redeem.json"},
    };
    for (const auto &[path, name] : gets) {
        serveFixture("GET", path, QString::fromLatin1(name));
    }
    for (const auto &[path, name] : posts) {
        serveFixture("POST", path, QString::fromLatin1(name));
    }
}

QString FakePanel::origin() const
{
    return _server.url().toString(QUrl::FullyEncoded);
}

QByteArray FakePanel::fixture(const QString &name)
{
    QFile file(QStringLiteral(QEL_PANEL_FIXTURES_DIR) + u"/"_s + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing panel fixture %s", qPrintable(name));
    }
    return file.readAll();
}

void FakePanel::serveFixture(const QByteArray &method, const QByteArray &path, const QString &name)
{
    answer(method, path, FakeResponse::json(fixture(name)));
}

void FakePanel::serveData(const QByteArray &method, const QByteArray &path, const QByteArray &data)
{
    answer(method, path, FakeResponse::json(R"({"status":"success","message":"","data":)" + data + '}'));
}

void FakePanel::refuse(const QByteArray &method, const QByteArray &path, const QByteArray &message)
{
    answer(method, path, FakeResponse::json(R"({"status":"fail","message":")" + message + R"(","data":null})"));
}

void FakePanel::rejectSignIn(const QByteArray &method, const QByteArray &path, int status)
{
    answer(method, path, FakeResponse::json(R"({"message":"Unauthenticated."})", status));
}

void FakePanel::failWithHtml(const QByteArray &method, const QByteArray &path, int status)
{
    FakeResponse page;
    page.status = status;
    page.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/html"));
    page.body = "<html><body><h1>Bad Gateway</h1></body></html>";
    answer(method, path, page);
}

void FakePanel::answerMalformed(const QByteArray &method, const QByteArray &path)
{
    answer(method, path, FakeResponse::json("<html>maintenance</html>"));
}

void FakePanel::stall(const QByteArray &method, const QByteArray &path)
{
    FakeResponse silent;
    silent.stall = true;
    answer(method, path, silent);
}

void FakePanel::delay(const QByteArray &method, const QByteArray &path, std::chrono::milliseconds delay)
{
    _answers[answerKey(method, path)].delay = delay;
}

void FakePanel::answer(const QByteArray &method, const QByteArray &path, FakeResponse response)
{
    const QByteArray key = answerKey(method, path);
    const bool known = _answers.contains(key);
    _answers.insert(key, std::move(response));
    if (!known) {
        _server.route(method, path, [this, key](const RecordedRequest &) { return _answers.value(key); });
    }
}

} // namespace testing_support

/*
 * Imitates a panel's HTTP API for tests by putting routes on a fake server. Fixed endpoints return
 * a response stored in `_answers`, which tests replace at any time through `answer()` and the
 * helpers built on it. Order and dedicated machine endpoints instead work on live JSON held in
 * `_orders`, `_catalog` and `_machines`, so a created, cancelled or refunded item shows up in
 * later replies. Responses queued in `_scripts` are used up first, one per request, before such a
 * list or dedicated endpoint returns to its live data. Creation times and delayed status changes
 * both follow the common scheduler's clock.
 */
#include "fake_panel.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QFile>
#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

using Json = nlohmann::ordered_json;

// Joins the two with a space, so "GET" and "/offers" give "GET /offers". `_answers` is keyed by
// the full path, while dedicated entries in `_scripts` are keyed by the short route, so both sides
// of a lookup must use the same form.
QByteArray answerKey(const QByteArray &method, const QByteArray &path)
{
    return method + ' ' + path;
}

FakeResponse jsonReply(const Json &json)
{
    return FakeResponse::json(QByteArray::fromStdString(json.dump()));
}

// Wraps `data` as a successful reply. A null `data` still reads as success, which is what a
// dedicated order for an unknown offer gets.
Json envelope(Json data)
{
    return Json{{"status", "success"}, {"message", ""}, {"data", std::move(data)}};
}

// Returns a pointer into `orders`, so it must not be kept across a `push_back` or a replacement of
// the array. An entry without "trade_no" compares as an empty string.
Json *findOrder(Json &orders, const QString &tradeNo)
{
    for (Json &order : orders) {
        if (order.value("trade_no", std::string()) == tradeNo.toStdString()) {
            return &order;
        }
    }
    return nullptr;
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
        {"/api/v1/user/plan/fetch", "plan_list.json"},
        {"/api/v1/user/order/getPaymentMethod", "payment_methods.json"},
        {"/api/v1/user/comm/config", "user_config.json"},
        {"/api/v1/user/invite/fetch", "invite_fetch.json"},
        {"/api/v1/user/invite/save", "ok.json"},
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
        {"/api/v1/user/coupon/check", "coupon_check.json"},
        {"/api/v1/user/order/checkout", "checkout.json"},
    };
    // Each pass stores the file's content as the current answer, so a test can later override any
    // of these paths with `answer()` or its helpers.
    for (const auto &[path, name] : gets) {
        serveFixture("GET", path, QString::fromLatin1(name));
    }
    for (const auto &[path, name] : posts) {
        serveFixture("POST", path, QString::fromLatin1(name));
    }

    // This fixture is the bare array of orders, without the status and data wrapper that
    // "plan_list.json" has, because the handlers wrap it themselves on each request.
    _orders = Json::parse(fixture(u"orders.json"_s).toStdString());
    _server.route("GET", "/api/v1/user/order/fetch", [this](const RecordedRequest &) {
        QList<Scripted> &queue = _scripts[answerKey("GET", "/api/v1/user/order/fetch")];
        // Scripted responses go out in the order they were queued; once the queue is empty the
        // live table is served again.
        if (!queue.isEmpty()) {
            return queue.takeFirst().response;
        }
        return jsonReply(envelope(_orders));
    });
    _server.route("GET", "/api/v1/user/order/detail", [this](const RecordedRequest &request) {
        const QString tradeNo =
            QUrlQuery(QString::fromLatin1(request.query())).queryItemValue(u"trade_no"_s, QUrl::FullyDecoded);
        if (const Json *order = findOrder(_orders, tradeNo)) {
            return jsonReply(envelope(*order));
        }
        // A refusal goes out with HTTP status 200; only the "status" field in the body tells the
        // client that it failed.
        return jsonReply(Json{{"status", "fail"}, {"message", "order not found"}, {"data", nullptr}});
    });
    // A created order enters the table: the plan's period price (from the
    // plan list fixture) less the coupon fixture's discount, or the top-up's
    // amount.
    _server.route("POST", "/api/v1/user/order/save", [this](const RecordedRequest &request) {
        // With exceptions switched off, malformed input yields a discarded value instead of
        // throwing inside the server's handler. That value is not an object, so it takes the "bad
        // request" branch along with arrays and plain values.
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object()) {
            return jsonReply(Json{{"status", "fail"}, {"message", "bad request"}, {"data", nullptr}});
        }
        return jsonReply(envelope(_createOrder(body).toStdString()));
    });
    _server.route("POST", "/api/v1/user/order/cancel", [this](const RecordedRequest &request) {
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        const QString tradeNo = QString::fromStdString(body.is_object() ? body.value("trade_no", "") : "");
        // An unknown trade number changes nothing, yet the reply below still reports success.
        if (Json *order = findOrder(_orders, tradeNo)) {
            (*order)["status"] = 2;
        }
        return jsonReply(envelope(true));
    });

    // The catalog starts without offers, so "/order" answers null data until a test calls
    // `setDedicatedCatalog()`.
    _catalog = Json{{"offers", Json::array()}, {"terms_version", 1}, {"setup_fee", 1000}, {"ip_change_limit", 3}};
    _machines = Json::array();
    _terms = Json{{"version", 1}, {"content", "# Terms\n\nBe nice."}};
    _refundQuote = Json{
        {"refundable", true}, {"paid_amount", 10000}, {"setup_fee", 1000}, {"refund_amount", 6000}, {"used_days", 9}};
    _routeDedicated("GET", "/offers", [this](const Json &, const RecordedRequest &) { return _catalog; });
    _routeDedicated("GET", "/fetch", [this](const Json &, const RecordedRequest &) { return _machines; });
    _routeDedicated("GET", "/terms", [this](const Json &, const RecordedRequest &) { return _terms; });
    _routeDedicated("GET", "/refund-quote", [this](const Json &, const RecordedRequest &) { return _refundQuote; });
    // The explicit return type is needed because the branches return a string and a null pointer,
    // from which no common type could be deduced.
    _routeDedicated("POST", "/order", [this](const Json &body, const RecordedRequest &) -> Json {
        const qint64 offerId = body.value("offer_id", qint64(0));
        const std::string period = body.value("period", std::string());
        for (const Json &offer : _catalog.value("offers", Json::array())) {
            if (offer.value("id", qint64(-1)) == offerId) {
                const Json prices = offer.value("prices", Json::object());
                // `prices` is const, so the key must be checked before it is indexed. A period
                // without a whole-number price gives 0 and the order is still created: with prices
                // {"month": 500}, "month" costs 500 and "year" costs 0.
                const qint64 amount =
                    prices.contains(period) && prices[period].is_number_integer() ? prices[period].get<qint64>() : 0;
                return _createDedicatedOrder(amount, QString::fromStdString(period),
                                             QString::fromStdString(offer.value("name", "")))
                    .toStdString();
            }
        }
        return nullptr;
    });
    _routeDedicated("POST", "/renew", [this](const Json &body, const RecordedRequest &) -> Json {
        const std::string period = body.value("period", std::string());
        // Renewing only adds an order priced from the machine's own "renew_prices". The machine
        // entry stays as it is, so a test that expects a new state has to put it there itself.
        if (Json *machine = _findMachine(body.value("machine_id", qint64(0)))) {
            const Json prices = machine->value("renew_prices", Json::object());
            const qint64 amount =
                prices.contains(period) && prices[period].is_number_integer() ? prices[period].get<qint64>() : 0;
            return _createDedicatedOrder(amount, QString::fromStdString(period),
                                         QString::fromStdString(machine->value("name", "")))
                .toStdString();
        }
        return nullptr;
    });
    _routeDedicated("POST", "/change-ip", [this](const Json &body, const RecordedRequest &) -> Json {
        Json *machine = _findMachine(body.value("machine_id", qint64(0)));
        if (!machine) {
            return nullptr;
        }
        (*machine)["ip_change_count"] = machine->value("ip_change_count", 0) + 1;
        // The reply is fixed; only the machine's "ip_change_count" moves with each call, and a
        // client sees it on the next "/fetch".
        return Json{{"mode", "both"}, {"remaining", 1}, {"next_allowed_at", nullptr}};
    });
    _routeDedicated("POST", "/auto-renewal", [this](const Json &body, const RecordedRequest &) -> Json {
        const bool enable = body.value("enable", false);
        // The requested value is echoed even when no machine has this id.
        if (Json *machine = _findMachine(body.value("machine_id", qint64(0)))) {
            (*machine)["auto_renewal"] = enable;
        }
        return Json{{"auto_renewal", enable}};
    });
    _routeDedicated("POST", "/refund", [this](const Json &body, const RecordedRequest &) -> Json {
        // The machine is gone from the next "/fetch". The reported sum comes from the current
        // quote, 6000 by default, whichever machine was named.
        removeDedicatedMachine(body.value("machine_id", qint64(0)));
        return Json{{"refunded", _refundQuote.value("refund_amount", 0)}};
    });
}

QByteArray FakePanel::dedicatedPath(const QByteArray &route)
{
    return "/api/v1/user/dedicated" + route;
}

// Whole seconds, rounded down from the scheduler's milliseconds, plus the offset: 61500 ms with an
// offset of 5 gives 66.
qint64 FakePanel::panelNow() const
{
    return common::scheduler().nowMs() / 1000 + _clockOffset;
}

// Registers one dedicated endpoint whose `model` computes the data and applies any change to the
// panel's state. The model receives an empty object when the body is absent or not an object, so
// it can call `value()` without checking, as the GET routes need.
void FakePanel::_routeDedicated(const QByteArray &method, const QByteArray &route,
                                std::function<Json(const Json &, const RecordedRequest &)> model)
{
    const QByteArray key = answerKey(method, route);
    _server.route(method, dedicatedPath(route), [this, key, model](const RecordedRequest &request) {
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        QList<Scripted> &queue = _scripts[key];
        if (!queue.isEmpty()) {
            const Scripted next = queue.takeFirst();
            // With `applyFirst` the change happens but its result is thrown away in favour of the
            // scripted response. This reproduces a request the panel carried out although the
            // client saw a failure.
            if (next.applyFirst) {
                model(body.is_object() ? body : Json::object(), request);
            }
            return next.response;
        }
        return jsonReply(envelope(model(body.is_object() ? body : Json::object(), request)));
    });
}

// Queues the response for the next `times` fetches of the order list, behind anything already
// queued. A count of zero or less adds nothing.
void FakePanel::scriptOrderList(FakeResponse response, int times)
{
    QList<Scripted> &queue = _scripts[answerKey("GET", "/api/v1/user/order/fetch")];
    for (int i = 0; i < times; ++i) {
        queue.append(Scripted{response, false});
    }
}

// `route` is the short form, such as "/order", because that is the key `_routeDedicated()` looks
// up; a full path would never match.
void FakePanel::scriptDedicated(const QByteArray &method, const QByteArray &route, FakeResponse response, int times,
                                bool applyFirst)
{
    QList<Scripted> &queue = _scripts[answerKey(method, route)];
    for (int i = 0; i < times; ++i) {
        queue.append(Scripted{response, applyFirst});
    }
}

// The fallback id of -1 differs from the 0 that handlers use for a missing "machine_id", so a
// request without an id does not match a machine without one. The pointer is valid only until
// `_machines` is next resized or replaced.
Json *FakePanel::_findMachine(qint64 id)
{
    for (Json &machine : _machines) {
        if (machine.value("id", qint64(-1)) == id) {
            return &machine;
        }
    }
    return nullptr;
}

QString FakePanel::_createOrder(const Json &body)
{
    // The number is padded to at least three digits: a counter of 1 gives 10 and so
    // "2026010100010".
    const QString tradeNo = u"2026010100%1"_s.arg(9 + _nextPlanOrder++, 3, 10, QChar(u'0'));
    const std::string period = body.value("period", "");
    const qint64 planId = body.value("plan_id", qint64(0));
    double total = 0;
    // Stays null for a deposit or an unknown plan id. An unknown plan still produces an order,
    // with a total of 0.
    Json plan = nullptr;
    if (period == "deposit") {
        total = body.value("deposit_amount", 0.0);
    } else {
        const Json plans = Json::parse(fixture(u"plan_list.json"_s).toStdString());
        for (const Json &offered : plans["data"]) {
            if (offered.value("id", qint64(-1)) == planId) {
                plan = Json{{"id", planId}, {"name", offered.value("name", "")}};
                if (offered.contains(period) && offered[period].is_number()) {
                    total = offered[period].get<double>();
                }
            }
        }
        if (body.contains("coupon_code") && body["coupon_code"].is_string()) {
            const Json coupon = Json::parse(fixture(u"coupon_check.json"_s).toStdString())["data"];
            const double value = coupon.value("value", 0.0);
            // Type 2 takes a percentage and other types a fixed sum. For a total of 2000 and a
            // value of 10, type 2 leaves 1800 and the others 1990. The code itself is not compared
            // with the fixture, so any string earns the discount.
            const double discount = coupon.value("type", 0) == 2 ? total * value / 100 : value;
            // A fixed discount larger than the price ends at 0 rather than below it.
            total = std::max(0.0, total - discount);
        }
    }
    _orders.push_back(Json{{"plan_id", planId},
                           {"trade_no", tradeNo.toStdString()},
                           {"total_amount", std::llround(total)},
                           {"period", period},
                           {"status", 0},
                           {"type", period == "deposit" ? 9 : 1},
                           {"created_at", panelNow()},
                           {"plan", plan}});
    return tradeNo;
}

// Shares the table with plan orders, so the order list, detail and cancel routes work on these
// too. The "D" prefix keeps the trade numbers apart, for example "D2026000007" for a counter of 7,
// and `_createdOrders` records only these.
QString FakePanel::_createDedicatedOrder(qint64 amount, const QString &period, const QString &planName)
{
    const QString tradeNo = u"D2026%1"_s.arg(_nextTradeNo++, 6, 10, QChar(u'0'));
    _orders.push_back(Json{{"plan_id", 0},
                           {"trade_no", tradeNo.toStdString()},
                           {"total_amount", amount},
                           {"period", period.toStdString()},
                           {"status", 0},
                           {"type", 11},
                           {"created_at", panelNow()},
                           {"plan", Json{{"id", 0}, {"name", planName.toStdString()}}}});
    _createdOrders.append(tradeNo);
    return tradeNo;
}

// Replaces the whole catalog without merging, so fields left out are gone. Unlike request bodies,
// malformed JSON throws here, as it does in the other setters.
void FakePanel::setDedicatedCatalog(const QByteArray &catalogJson)
{
    _catalog = Json::parse(catalogJson.toStdString());
}

void FakePanel::setDedicatedMachines(const QByteArray &machinesJson)
{
    _machines = Json::parse(machinesJson.toStdString());
}

void FakePanel::putDedicatedMachine(const QByteArray &machineJson)
{
    Json machine = Json::parse(machineJson.toStdString());
    // A known id is replaced in place and keeps its position in the list; a new one goes to the
    // end.
    if (Json *existing = _findMachine(machine.value("id", qint64(-1)))) {
        *existing = std::move(machine);
    } else {
        _machines.push_back(std::move(machine));
    }
}

// Rebuilds the array from the entries to keep, which drops duplicates of the id as well. Pointers
// from `_findMachine()` are invalid afterwards.
void FakePanel::removeDedicatedMachine(qint64 id)
{
    Json kept = Json::array();
    for (Json &machine : _machines) {
        if (machine.value("id", qint64(-1)) != id) {
            kept.push_back(std::move(machine));
        }
    }
    _machines = std::move(kept);
}

void FakePanel::setDedicatedTerms(const QByteArray &termsJson)
{
    _terms = Json::parse(termsJson.toStdString());
}

void FakePanel::setDedicatedRefundQuote(const QByteArray &quoteJson)
{
    _refundQuote = Json::parse(quoteJson.toStdString());
}

FakePanel::~FakePanel()
{
    // The pending callbacks capture `this`, and the scheduler is not owned by the panel, so one
    // firing later would touch a destroyed object.
    for (const common::Timer &change : std::as_const(_statusChanges)) {
        change->cancel();
    }
}

void FakePanel::putOrder(const QByteArray &orderJson)
{
    Json order = Json::parse(orderJson.toStdString());
    if (Json *existing = findOrder(_orders, QString::fromStdString(order.value("trade_no", "")))) {
        *existing = std::move(order);
    } else {
        _orders.push_back(std::move(order));
    }
}

void FakePanel::setOrderStatus(const QString &tradeNo, int status)
{
    if (Json *order = findOrder(_orders, tradeNo)) {
        (*order)["status"] = status;
    }
}

// The order is looked up when the timer fires, not now, so it may be added in the meantime; if it
// is still absent, nothing happens. The timer is kept so that the destructor can cancel it.
void FakePanel::setOrderStatusAfter(const QString &tradeNo, int status, std::chrono::milliseconds delay)
{
    _statusChanges.append(
        common::scheduler().singleShot(delay, [this, tradeNo, status] { setOrderStatus(tradeNo, status); }));
}

int FakePanel::orderStatus(const QString &tradeNo) const
{
    // `findOrder()` needs a mutable array, which a const method cannot offer from the member, so
    // the search runs on a copy.
    Json orders = _orders;
    const Json *order = findOrder(orders, tradeNo);
    return order && (*order)["status"].is_number_integer() ? (*order)["status"].get<int>() : -1;
}

qint64 FakePanel::orderTotal(const QString &tradeNo) const
{
    Json orders = _orders;
    const Json *order = findOrder(orders, tradeNo);
    // Goes through double because a test may put in a fractional total, which is rounded to the
    // nearest whole number. An unknown order or a total that is not a number gives -1.
    return order && (*order)["total_amount"].is_number() ? std::llround((*order)["total_amount"].get<double>()) : -1;
}

QString FakePanel::origin() const
{
    return _server.url().toString(QUrl::FullyEncoded);
}

QByteArray FakePanel::fixture(const QString &name)
{
    QFile file(QStringLiteral(QEL_PANEL_FIXTURES_DIR) + u"/"_s + name);
    if (!file.open(QIODevice::ReadOnly)) {
        // `qFatal` ends the process, so a missing fixture stops the test run instead of being
        // served as an empty body.
        qFatal("missing panel fixture %s", qPrintable(name));
    }
    return file.readAll();
}

void FakePanel::serveFixture(const QByteArray &method, const QByteArray &path, const QString &name)
{
    answer(method, path, FakeResponse::json(fixture(name)));
}

// `data` is pasted in as JSON text, so a string must bring its own quotes, while `true` or an
// object goes in as it is.
void FakePanel::serveData(const QByteArray &method, const QByteArray &path, const QByteArray &data)
{
    answer(method, path, FakeResponse::json(R"({"status":"success","message":"","data":)" + data + '}'));
}

// `message` is placed between quotes without escaping, so it must already be valid inside a JSON
// string.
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

// The status stays 200, so the client gets past the HTTP check and fails only when it parses the
// body.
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

// Changes only the delay and keeps the stored body. Call it after the answer has been set, since a
// later `answer()` replaces the whole response, delay included.
void FakePanel::delay(const QByteArray &method, const QByteArray &path, std::chrono::milliseconds delay)
{
    _answers[answerKey(method, path)].delay = delay;
}

void FakePanel::answer(const QByteArray &method, const QByteArray &path, FakeResponse response)
{
    const QByteArray key = answerKey(method, path);
    // Must be read before the insert, which would make the key known in every case.
    const bool known = _answers.contains(key);
    _answers.insert(key, std::move(response));
    if (!known) {
        // The handler looks the response up at request time, so one registration per key is enough
        // and later calls only swap the stored value.
        _server.route(method, path, [this, key](const RecordedRequest &) { return _answers.value(key); });
    }
}

} // namespace testing_support

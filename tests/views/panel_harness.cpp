/*
 * Brings the session and the fake panel into the state a test needs. Some methods write straight
 * into the running application, such as its login state and user info, while others only load the
 * replies the panel will give, which the application sees once it fetches. The counting and
 * reading methods return what the panel and the share service recorded. The dedicated machines are
 * reached through their process-wide notifier, so they are refreshed and reset separately from the
 * panel's data.
 */
#include "panel_harness.h"

#include <optional>

#include "common/constants.h"
#include "common/future_ext.h"
#include "harness_parts.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/user_state.h"
#include "providers/runtime_providers.h"

namespace views_testing {

PanelHarness::PanelHarness(bool dark, QObject *parent) : UpdatesHarness(dark, parent)
{
    // Runs after the entry has been appended, so a listener to the signal already finds it in
    // shares().
    _parts->share.onRecord = [this] { Q_EMIT sharesChanged(); };
}

void PanelHarness::signOut()
{
    _parts->state.logout();
}

// An empty token means signed out: the stored key is cleared, and the state gets no token at all
// instead of an empty one. The stored token, the global state and the harness's own flag all
// follow this one check, so they agree.
void PanelHarness::setAccessToken(const QString &token)
{
    const bool signedIn = !token.isEmpty();
    // Where the account fetches read the token from.
    common::detach(signedIn ? _parts->preferences.saveStringByKey(common::preference_keys::accessToken, token)
                            : _parts->preferences.clearStringByKey(common::preference_keys::accessToken));
    _parts->state.restoreLogin(signedIn ? std::optional<QString>(token) : std::nullopt, signedIn);
    setSignedIn(signedIn);
}

int PanelHarness::panelRequests(const QString &path) const
{
    return int(_parts->panel.requestsTo(path.toUtf8()).size());
}

void PanelHarness::promptRelogin(const QString &message)
{
    // Signed in only while the controller decides to ask, so nothing else
    // of the session starts.
    core::GlobalState &state = _parts->state;
    // Both values are read before the temporary login overwrites them.
    const std::optional<QString> token = state.accessToken();
    const bool signedIn = state.isLoggedIn();
    state.restoreLogin(u"access"_s, true);
    _parts->controller->resetReloginPrompt();
    common::detach(_parts->controller->showReloginPromptIfNeeded(message));
    // Put back right after the call, not when the prompt is finished: whatever the detached work
    // reads after its first wait sees the earlier login again.
    state.restoreLogin(token, signedIn);
}

QStringList PanelHarness::shares() const
{
    return _parts->share.records;
}

// Sets the login in both places, the global state with its token and the provider's flag, so that
// code reading either one finds a signed-in user.
void PanelHarness::signInToPanel()
{
    _parts->state.login(u"access-1"_s);
    providers::notifier(providers::loginStateProvider)->setValue(true);
}

void PanelHarness::setAccountFunds(double cents)
{
    pannel::UserInfo info;
    info.balance = cents;
    // Only the balance is filled in here; the other fields keep their defaults until a fetch
    // brings the fixture's values.
    providers::notifier(pannel::userInfoProvider)->setValue(pannel::UserInfoState{.userInfo = info});
    // The panel says the same when asked again.
    nlohmann::json reply =
        nlohmann::json::parse(testing_support::FakePanel::fixture(u"user_info.json"_s).toStdString());
    reply["data"]["balance"] = cents;
    // The fixture's commission is cleared, so the given amount is the only balance in the reply.
    reply["data"]["commission_balance"] = 0;
    _parts->panel.answer("GET", "/api/v1/user/info",
                         testing_support::FakeResponse::json(QByteArray::fromStdString(reply.dump())));
}

void PanelHarness::answerPanel(const QString &method, const QString &path, const QString &json)
{
    _parts->panel.answer(method.toUtf8(), path.toUtf8(), testing_support::FakeResponse::json(json.toUtf8()));
}

void PanelHarness::setOrderStatus(const QString &tradeNo, int status)
{
    _parts->panel.setOrderStatus(tradeNo, status);
}

// Makes the panel report the given plan at the next subscription fetch. Plan 7, for example, gets
// the token "sub-token-7" and a subscribe URL on the fake panel ending in "?token=sub-token-7", so
// the profile download stays on loopback too.
void PanelHarness::activatePanelPlan(int planId)
{
    nlohmann::json reply =
        nlohmann::json::parse(testing_support::FakePanel::fixture(u"subscribe.json"_s).toStdString());
    nlohmann::json &data = reply["data"];
    const std::string token = "sub-token-" + std::to_string(planId);
    // The plan's id stands twice in the reply, and both places must carry the same number.
    data["plan_id"] = planId;
    data["plan"]["id"] = planId;
    data["token"] = token;
    data["subscribe_url"] = _parts->panel.origin().toStdString() + "/api/v1/client/subscribe?token=" + token;
    _parts->panel.answer("GET", "/api/v1/user/getSubscribe",
                         testing_support::FakeResponse::json(QByteArray::fromStdString(reply.dump())));
    // The same two-proxy profile is served whichever plan was chosen.
    _parts->panel.answer("GET", "/api/v1/client/subscribe", testing_support::FakeResponse::text(profileYaml));
}

// Takes back the replies set by activatePanelPlan and setAccountFunds. The profile download keeps
// its answer, and user info already in the application stays until it is fetched again.
void PanelHarness::resetPanelAccount()
{
    _parts->panel.serveFixture("GET", "/api/v1/user/getSubscribe", u"subscribe.json"_s);
    _parts->panel.serveFixture("GET", "/api/v1/user/info", u"user_info.json"_s);
}

int PanelHarness::panelRequestCount(const QString &path) const
{
    return static_cast<int>(_parts->panel.requestsTo(path.toUtf8()).size());
}

QString PanelHarness::panelRequestBody(const QString &path, int index) const
{
    const QList<testing_support::RecordedRequest> requests = _parts->panel.requestsTo(path.toUtf8());
    // Indexes count from 0; one that is negative or past the last request gives an empty string,
    // so asking too early does no harm.
    return index >= 0 && index < requests.size() ? QString::fromUtf8(requests.at(index).body) : QString();
}

QString PanelHarness::panelOrigin() const
{
    return _parts->panel.origin();
}

void PanelHarness::setDedicatedCatalog(const QString &json)
{
    _parts->panel.setDedicatedCatalog(json.toUtf8());
}

void PanelHarness::setDedicatedMachines(const QString &json)
{
    _parts->panel.setDedicatedMachines(json.toUtf8());
}

void PanelHarness::putOrder(const QString &json)
{
    _parts->panel.putOrder(json.toUtf8());
}

int PanelHarness::dedicatedRequests(const QString &route) const
{
    return static_cast<int>(_parts->panel.dedicatedRequests(route.toUtf8()).size());
}

int PanelHarness::dedicatedPollInterval() const
{
    const auto interval = pannel::dedicated::machinesNotifier()->currentInterval();
    // Zero stands for no interval at all.
    return interval ? static_cast<int>(interval->count()) : 0;
}

void PanelHarness::loadDedicatedSample()
{
    signInToPanel();
    testing_support::FakePanel &panel = _parts->panel;
    // Times come from the panel's clock, in seconds, so the ages and expiry dates below hold
    // relative to it; a month is 30 * 86400 = 2592000 seconds.
    const QByteArray now = QByteArray::number(panel.panelNow());
    const QByteArray inAMonth = QByteArray::number(panel.panelNow() + 30 * 86400);
    // The offers differ on purpose: two periods in one region, a recommended one with six regions
    // and a quota note instead of bytes, and a yearly-only one whose country code "XX" draws no
    // flag.
    panel.setDedicatedCatalog(
        R"({"offers":[{"id":1,"name":"Starter","prices":{"monthly":3000,"quarterly":8100},"quota_bytes":536870912000,)"
        R"("regions":[{"id":"tokyo","city":"Tokyo","country_code":"JP"}]},)"
        R"({"id":2,"name":"Global","recommended":true,"prices":{"monthly":5000,"yearly":48000},)"
        R"("quota_note":"1 TB per month","regions":[{"id":"tokyo","country_code":"JP"},{"id":"sg","country_code":"SG"},)"
        R"({"id":"fra","country_code":"DE"},{"id":"lon","country_code":"GB"},{"id":"nyc","country_code":"US"},)"
        R"({"id":"syd","country_code":"AU"}]},)"
        R"({"id":3,"name":"Annual","prices":{"yearly":30000},"regions":[{"id":"x","country_code":"XX"}]}]})");
    // Covers an active, a provisioning, two blocked and a failed machine. The first has used 60 of
    // 100 GiB, so 60%; the second started 31 minutes ago on a budget of 30, so it is one minute
    // over; the third has used its whole quota; the fourth expires at the panel's present moment.
    panel.setDedicatedMachines(
        "["
        R"({"id":11,"name":"Tokyo","kind":"lightsail","region":"tokyo","region_country":"JP","status":"active",)"
        R"("used_bytes":64424509440,"quota_bytes":107374182400,"auto_renewal":true,"expired_at":)"
        + inAMonth
        + "},"
          R"({"id":12,"name":"Singapore","kind":"linode","region":"sg","region_country":"SG","status":"provisioning",)"
          R"("provisioning":{"started_at":)"
        + QByteArray::number(panel.panelNow() - 31 * 60)
        + R"(,"stage":"installing","budget_minutes":30}},)"
          R"({"id":13,"name":"Frankfurt","kind":"linode","region":"fra","region_country":"DE","status":"blocked",)"
          R"("block_reasons":["quota"],"used_bytes":107374182400,"quota_bytes":107374182400,"quota_reset_at":)"
        + inAMonth
        + "},"
          R"({"id":14,"name":"London","kind":"lightsail","region":"lon","region_country":"GB","status":"blocked",)"
          R"("block_reasons":["expired"],"expired_at":)"
        + now
        + "},"
          R"({"id":15,"name":"[EU] Paris #2","kind":"other","region":"par","region_country":"FR","status":"failed"}])");
    // The amount equals the Starter offer's monthly price.
    panel.putOrder(R"({"trade_no":"S1","type":11,"status":0,"total_amount":3000,"plan":{"name":"Starter"}})");
}

// Resets the application's side only; the catalogue, machines and orders loaded into the panel
// remain.
void PanelHarness::resetDedicated()
{
    pannel::dedicated::machinesNotifier()->reset();
}

void PanelHarness::setDedicatedTerms(const QString &json)
{
    _parts->panel.setDedicatedTerms(json.toUtf8());
}

void PanelHarness::setDedicatedRefundQuote(const QString &json)
{
    _parts->panel.setDedicatedRefundQuote(json.toUtf8());
}

void PanelHarness::putDedicatedMachine(const QString &json)
{
    _parts->panel.putDedicatedMachine(json.toUtf8());
}

void PanelHarness::scriptDedicated(const QString &method, const QString &route, int status, const QString &json,
                                   int delayMs, int times, bool applyFirst)
{
    testing_support::FakeResponse response = testing_support::FakeResponse::json(json.toUtf8(), status);
    // A status of 0 is not sent as an HTTP status but marks the response as dropped, which lets a
    // test script a lost connection; the delay is set either way.
    response.drop = status == 0;
    response.delay = std::chrono::milliseconds(delayMs);
    _parts->panel.scriptDedicated(method.toUtf8(), route.toUtf8(), response, times, applyFirst);
}

// Starts both fetches without waiting for either, so they may finish in any order; a test has to
// wait for the results, for the catalogue with dedicatedCatalogLoaded.
void PanelHarness::refreshDedicated()
{
    common::detach(pannel::dedicated::machinesNotifier()->refreshCatalog());
    common::detach(pannel::dedicated::machinesNotifier()->refreshMachines(true));
}

bool PanelHarness::dedicatedCatalogLoaded() const
{
    return pannel::dedicated::machinesNotifier()->state().catalog.hasValue();
}

int PanelHarness::dedicatedOrders() const
{
    return static_cast<int>(_parts->panel.createdDedicatedOrders().size());
}

// Walks the same list that dedicatedOrders counts and changes the orders on the panel only.
void PanelHarness::cancelDedicatedOrders()
{
    // 2: cancelled, as the panel's order table has it.
    for (const QString &tradeNo : _parts->panel.createdDedicatedOrders()) {
        _parts->panel.setOrderStatus(tradeNo, 2);
    }
}

// The clock the sample's times are taken from; a double holds whole seconds of this size exactly.
double PanelHarness::panelNow() const
{
    return static_cast<double>(_parts->panel.panelNow());
}

} // namespace views_testing

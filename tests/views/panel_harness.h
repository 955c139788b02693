#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "updates_harness.h"

namespace views_testing {

// The account panel on loopback (FakePanel) for the account, store and
// dedicated pages: signing in and out, the panel's answers and requests,
// its orders and dedicated machine API, and what the pages shared.
class PanelHarness : public UpdatesHarness
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelHarness)
    // What the pages handed to the share service: "copy: <text>",
    // "file: <path> | <text>" or "text: <text> | <subject>".
    Q_PROPERTY(QStringList shares READ shares NOTIFY sharesChanged)
    // The account panel on loopback, the application's panel address.
    Q_PROPERTY(QString panelOrigin READ panelOrigin CONSTANT)

public:
    // Signs out as the application does: token, flag and account state.
    Q_INVOKABLE void signOut();
    // Signed in with this access token, as the sign-in leaves the state; an
    // empty token signs out.
    Q_INVOKABLE void setAccessToken(const QString &token);
    // How many requests the account panel received under `path`.
    Q_INVOKABLE int panelRequests(const QString &path) const;
    // The controller's prompt to sign in again with this reason, as a
    // signed-in user meets it (shown again even after an earlier one).
    Q_INVOKABLE void promptRelogin(const QString &message);
    // Signed in with an access token, as the panel's pages need.
    Q_INVOKABLE void signInToPanel();
    // The signed-in account's funds (balance, in cents), here and at the
    // loopback panel.
    Q_INVOKABLE void setAccountFunds(double cents);
    // The loopback panel answers a path with this JSON text.
    Q_INVOKABLE void answerPanel(const QString &method, const QString &path, const QString &json);
    // An order of the loopback panel changes its status (3 paid, 2
    // cancelled).
    Q_INVOKABLE void setOrderStatus(const QString &tradeNo, int status);
    // From now on the panel's subscription is of another plan (with
    // another token), and its subscription profile address serves a
    // profile: what a paid plan order brings.
    Q_INVOKABLE void activatePanelPlan(int planId);
    // The panel's account and subscription are its fixtures' again.
    Q_INVOKABLE void resetPanelAccount();
    // The loopback panel's requests to a path, and the body of one.
    Q_INVOKABLE int panelRequestCount(const QString &path) const;
    Q_INVOKABLE QString panelRequestBody(const QString &path, int index) const;
    // --- The dedicated machine API of the loopback panel: the catalog and
    // the machine list as the panel's JSON (a test changes them between
    // polls), an order of the user (the order table's JSON), how many
    // requests reached a dedicated route ("/offers", "/fetch", ...) and the
    // interval the shared state polls its machine list at (0 for none).
    Q_INVOKABLE void setDedicatedCatalog(const QString &json);
    Q_INVOKABLE void setDedicatedMachines(const QString &json);
    Q_INVOKABLE void putOrder(const QString &json);
    Q_INVOKABLE int dedicatedRequests(const QString &route) const;
    Q_INVOKABLE int dedicatedPollInterval() const;
    // Signed in with a sample for the screenshots: three offers, an unpaid
    // order and machines running, being set up (slowly), stopped for
    // traffic, expired and failed.
    Q_INVOKABLE void loadDedicatedSample();
    // The shared dedicated state starts again, as after a sign-out.
    Q_INVOKABLE void resetDedicated();
    // --- The dedicated pages: their terms and refund quote as the panel's
    // JSON, a machine put into the list, the next `times` answers of a
    // dedicated route replaced (status 0 drops the connection; with
    // `applyFirst` the panel acts on the request first), after `delayMs`
    // of virtual time.
    Q_INVOKABLE void setDedicatedTerms(const QString &json);
    Q_INVOKABLE void setDedicatedRefundQuote(const QString &json);
    Q_INVOKABLE void putDedicatedMachine(const QString &json);
    Q_INVOKABLE void scriptDedicated(const QString &method, const QString &route, int status, const QString &json,
                                     int delayMs, int times, bool applyFirst);
    // The shared dedicated state fetches its catalog and machines; whether
    // it holds a catalog now.
    Q_INVOKABLE void refreshDedicated();
    Q_INVOKABLE bool dedicatedCatalogLoaded() const;
    // The unpaid dedicated orders the panel created, and its clock.
    Q_INVOKABLE int dedicatedOrders() const;
    // Those orders are cancelled, so later tests find no unpaid order.
    Q_INVOKABLE void cancelDedicatedOrders();
    Q_INVOKABLE double panelNow() const;

    [[nodiscard]] QString panelOrigin() const;
    [[nodiscard]] QStringList shares() const;

Q_SIGNALS:
    void sharesChanged();

protected:
    explicit PanelHarness(bool dark, QObject *parent);
};

} // namespace views_testing

#pragma once

#include <memory>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "core/global_state.h"
#include "enum/enum.h"
#include "pannel/user_model.h"
#include "qel_export.h"

namespace pannel {

// What the account panel asks of the application above it: the sign-in,
// the payment completion, the subscription sync and the first connection
// change profiles, show pages and prompt through this, never through the
// controller itself. The application controller implements it
// (app::ControllerAccountEffects); while none is installed every effect is
// skipped, as before the controller exists.
class QEL_EXPORT AccountEffects : public common::ProcessInstance<AccountEffects>
{
public:
    AccountEffects() = default;
    virtual ~AccountEffects() = default;
    AccountEffects(const AccountEffects &) = delete;
    AccountEffects &operator=(const AccountEffects &) = delete;

    // Clears the signed-in user's session state at sign-out.
    virtual void clearUserSession() = 0;
    // Adds the subscription profile of the subscription that the account
    // state holds; true only when it was added.
    virtual QCoro::Task<bool> addSubscriptionProfile() = 0;
    // Stores a plan id other than 0 under "last_synced_plan_id".
    virtual QCoro::Task<void> recordSyncedPlanId(qint64 planId) = 0;
    // Replaces the subscription profile from the subscription's address and
    // records its plan; true when replaced. One replacement at a time.
    virtual QCoro::Task<bool> replaceProfileFromSubscription(UserSubscribe subscription) = 0;
    // Shows a page of the home view.
    virtual void toPage(PageLabel label) = 0;
    // The re-login prompt with the text, at most once per controller and
    // only while signed in; ends when the prompt is answered.
    virtual QCoro::Task<void> showReloginPromptIfNeeded(QString message) = 0;

    // Nothing installed: effects that do nothing (no profile added, nothing
    // replaced, no page shown, no prompt).
    [[nodiscard]] static AccountEffects &fallbackInstance();
};

// Installs `effects` for its own lifetime, and has them clear the user's
// session at each sign-out of `state` meanwhile.
class QEL_EXPORT AccountEffectsInstalled
{
public:
    AccountEffectsInstalled(AccountEffects &effects, core::GlobalState &state);
    AccountEffectsInstalled(const AccountEffectsInstalled &) = delete;
    AccountEffectsInstalled &operator=(const AccountEffectsInstalled &) = delete;
    ~AccountEffectsInstalled();

private:
    common::ScopedInstance<AccountEffects> _installed;
    std::unique_ptr<core::GlobalState::SignOutListening> _signOuts;
};

[[nodiscard]] inline AccountEffects &accountEffects()
{
    return AccountEffects::instance();
}

} // namespace pannel

/*
 * Supplies the do-nothing effects used while none are installed, and the installer that ties each
 * sign-out of a state to clearing the user's session.
 */
#include "account_effects.h"

namespace pannel {

namespace {

class NoAccountEffects final : public AccountEffects
{
public:
    void clearUserSession() override { }
    QCoro::Task<bool> addSubscriptionProfile() override { co_return false; }
    QCoro::Task<void> recordSyncedPlanId(qint64 /*planId*/) override { co_return; }
    QCoro::Task<bool> replaceProfileFromSubscription(UserSubscribe /*subscription*/) override { co_return false; }
    void toPage(PageLabel /*label*/) override { }
    QCoro::Task<void> showReloginPromptIfNeeded(QString /*message*/) override { co_return; }
};

} // namespace

AccountEffects &AccountEffects::fallbackInstance()
{
    static NoAccountEffects none;
    return none;
}

// The listener keeps `effects` by reference, so that object must outlive this one. Members go in
// reverse order, so the listening ends before the installation does.
AccountEffectsInstalled::AccountEffectsInstalled(AccountEffects &effects, core::GlobalState &state)
    : _installed(effects), _signOuts(state.listenSignOut([&effects] { effects.clearUserSession(); }))
{ }

AccountEffectsInstalled::~AccountEffectsInstalled() = default;

} // namespace pannel

#pragma once

#include "pannel/account_effects.h"
#include "qel_export.h"

namespace app {

class AppController;

// The account panel's way up, as the application controller does it:
// profiles added and replaced, the plan recorded, pages shown, the re-login
// prompt and the session cleared at sign-out. Start-up installs one for the
// controller it makes (pannel::AccountEffectsInstalled) and removes it before
// the controller goes.
class QEL_EXPORT ControllerAccountEffects final : public pannel::AccountEffects
{
public:
    explicit ControllerAccountEffects(AppController &controller) : _controller(controller) { }

    void clearUserSession() override;
    QCoro::Task<bool> addSubscriptionProfile() override;
    QCoro::Task<void> recordSyncedPlanId(qint64 planId) override;
    QCoro::Task<bool> replaceProfileFromSubscription(pannel::UserSubscribe subscription) override;
    void toPage(PageLabel label) override;
    QCoro::Task<void> showReloginPromptIfNeeded(QString message) override;

private:
    AppController &_controller;
};

} // namespace app

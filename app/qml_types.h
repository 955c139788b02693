#pragma once

// The logic types the screens of the Qel module read, registered from here so
// the logic classes stay free of QtQml. Singletons hand out the instance that
// start-up (or a test) installed; QML never owns them.

#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "controller_facade.h"
#include "manager/status_manager_state.h"
#include "pannel/account_sync.h"
#include "pannel/choice_model.h"
#include "pannel/dedicated/dedicated_machine_detail_model.h"
#include "pannel/dedicated/dedicated_overview_model.h"
#include "pannel/dedicated/dedicated_purchase_model.h"
#include "pannel/dedicated/dedicated_refund_sheet.h"
#include "pannel/dedicated/dedicated_renew_sheet.h"
#include "pannel/dedicated/dedicated_terms_sheet.h"
#include "pannel/forget_password_form_model.h"
#include "pannel/login_form_model.h"
#include "pannel/page_messages.h"
#include "pannel/recharge_cards_model.h"
#include "pannel/register_form_model.h"
#include "pannel/user_info_page_model.h"
#include "providers/app_state_facade.h"
#include "root_view.h"
#include "updater/update_progress_dialog.h"

namespace app {

// The application's state as `AppState`.
struct AppStateForeign
{
    Q_GADGET
    QML_FOREIGN(providers::AppStateFacade)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static providers::AppStateFacade *create(QQmlEngine *engine, QJSEngine *scriptEngine);
};

// The application root's seams: theme, texts, messages, the dialog, the
// window's size and close, the first frame.
struct RootViewForeign
{
    Q_GADGET
    QML_FOREIGN(app::RootView)
    QML_NAMED_ELEMENT(Root)
    QML_SINGLETON

public:
    static app::RootView *create(QQmlEngine *, QJSEngine *)
    {
        app::RootView *root = app::RootView::installedInstance();
        QJSEngine::setObjectOwnership(root, QJSEngine::CppOwnership);
        return root;
    }
};

// The download's progress as the update flow feeds it: read, never made.
struct UpdateProgressModelForeign
{
    Q_GADGET
    QML_FOREIGN(updater::UpdateProgressModel)
    QML_NAMED_ELEMENT(UpdateProgressModel)
    QML_UNCREATABLE("made by the update flow for each download")
};

// The status messages the root shows (`Root.messages`): read, never made.
struct StatusManagerStateForeign
{
    Q_GADGET
    QML_FOREIGN(manager::StatusManagerState)
    QML_ANONYMOUS
};

// The controller's actions as `Controller`.
struct ControllerForeign
{
    Q_GADGET
    QML_FOREIGN(app::ControllerFacade)
    QML_NAMED_ELEMENT(Controller)
    QML_SINGLETON

public:
    static app::ControllerFacade *create(QQmlEngine *engine, QJSEngine *scriptEngine);
};

// A page's message bar (`PageContext.messages`): read, never made.
struct PageMessagesForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PageMessages)
    QML_ANONYMOUS
};

// The generic question of the store pages, shown by ChoiceDialog.
struct ChoiceModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::ChoiceModel)
    QML_NAMED_ELEMENT(ChoiceModel)
    QML_UNCREATABLE("made by the page model that asks")
};

// The account forms' models, known to QML through the types the views make
// (account_page_models.h).
struct AccountFormModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::AccountFormModel)
    QML_ANONYMOUS
};

struct LoginFormModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::LoginFormModel)
    QML_ANONYMOUS
};

// The recharge card page's list of cards.
struct RechargeCardListModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::RechargeCardListModel)
    QML_ANONYMOUS
};

struct RegisterFormModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::RegisterFormModel)
    QML_ANONYMOUS
};

struct ForgetPasswordFormModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::ForgetPasswordFormModel)
    QML_ANONYMOUS
};

// The account entry's one sync, which the gate hands to its content.
struct AccountSyncForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::AccountSync)
    QML_NAMED_ELEMENT(AccountSync)
    QML_UNCREATABLE("owned by the account entry's gate")
};

// The account entry's gate, made by the shell's account page.
struct UserInfoPageModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::UserInfoPageModel)
    QML_NAMED_ELEMENT(UserInfoPageModel)
};

// The dedicated pages' logic, known to QML through the types the views make
// (dedicated_page_models.h).
struct DedicatedOverviewModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedOverviewModel)
    QML_ANONYMOUS
};

struct DedicatedPurchaseModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedPurchaseModel)
    QML_ANONYMOUS
};

struct DedicatedMachineDetailModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedMachineDetailModel)
    QML_ANONYMOUS
};

struct DedicatedRenewSheetModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedRenewSheetModel)
    QML_NAMED_ELEMENT(DedicatedRenewSheetModel)
    QML_UNCREATABLE("made by the machine page")
};

struct DedicatedRefundSheetModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedRefundSheetModel)
    QML_NAMED_ELEMENT(DedicatedRefundSheetModel)
    QML_UNCREATABLE("made by the machine page")
};

struct DedicatedTermsSheetModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedTermsSheetModel)
    QML_NAMED_ELEMENT(DedicatedTermsSheetModel)
    QML_UNCREATABLE("made by the page that shows the terms")
};

// The periods of the buy page and the renew sheet, with their `columns`.
struct DedicatedPeriodListModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedPeriodListModel)
    QML_ANONYMOUS
};

struct DedicatedAboutCardModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::dedicated::DedicatedAboutCardModel)
    QML_NAMED_ELEMENT(DedicatedAboutCardModel)
    QML_UNCREATABLE("made by the dedicated tab")
};

} // namespace app

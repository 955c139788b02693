/*
 * Turns the names of pages and dialogs into the URLs of the QML files that show them. A
 * PageRouteTable keeps one list for pages and one for dialogs; pageUrl() and dialogUrl() each
 * search their own list through urlOf(), which returns an empty URL when there is no view.
 * fallbackInstance() provides the application's own table, and the placeholder functions name the
 * views to use in place of an empty URL.
 */
#include "page_routes.h"

#include <algorithm>

#include "pannel/choice_model.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/page_seams.h"
#include "pannel/pay_order.h"
#include "pannel/recharge_cards_model.h"
#include "pannel/store/store_front_model.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// The tables keep paths relative to this root; it is added at lookup, not when a table is built.
const QString moduleRoot = u"qrc:/Qel/"_s;

// Searches from the front, so the first of two entries with the same name wins.
QUrl urlOf(const QList<PageRoute> &table, const QString &name)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [&name](const PageRoute &route) { return route.name == name; });
    // An unknown name and a known one without a file give the same empty URL, so the result does
    // not tell which it was.
    if (found == table.end() || found->file.isEmpty()) {
        return {};
    }
    const QUrl url(found->file);
    // A path without a scheme gets the module root: "ChoiceDialog.qml" becomes
    // "qrc:/Qel/ChoiceDialog.qml". An entry with a scheme of its own is returned as it stands.
    return url.isRelative() ? QUrl(moduleRoot + found->file) : url;
}

} // namespace

PageRouteTable::PageRouteTable(QList<PageRoute> pages, QList<PageRoute> dialogs)
    : _pages(std::move(pages)), _dialogs(std::move(dialogs))
{ }

QUrl PageRouteTable::pageUrl(const QString &name) const
{
    return urlOf(_pages, name);
}

QUrl PageRouteTable::dialogUrl(const QString &name) const
{
    return urlOf(_dialogs, name);
}

bool PageRouteTable::isBottomSheet(const QString &name) const
{
    // Looks at the dialogs only, so an unknown name or the name of a page gives false.
    return std::any_of(_dialogs.begin(), _dialogs.end(),
                       [&name](const PageRoute &route) { return route.name == name && route.bottomSheet; });
}

PageRouteTable &PageRouteTable::fallbackInstance()
{
    namespace dedicated = pannel::dedicated::routes;
    // Built on the first call and shared by the later ones. The first list holds the pages, the
    // second the dialogs. An entry without a third value takes the default of bottomSheet, false,
    // so a new sheet has to say true.
    static PageRouteTable table(
        {
            {pannel::routes::paymentWebView, u"views/store/PaymentWebViewPage.qml"_s},
            {dedicated::buyPage, u"views/dedicated/DedicatedBuyPage.qml"_s},
            // Also pannel::routes::dedicatedMachinePage.
            {dedicated::machinePage, u"views/dedicated/DedicatedMachinePage.qml"_s},
            {dedicated::orderRecordPage, u"views/store/OrderRecordPage.qml"_s},
            {dedicated::paymentPage, u"views/store/PurchasePaymentPage.qml"_s},
            {pannel::routes::purchaseDetailPage, u"views/store/PurchaseDetailPage.qml"_s},
            {dedicated::supportChatPage, u"views/support/SupportChatPage.qml"_s},
            {dedicated::loginPage, u"views/account/DedicatedLoginPage.qml"_s},
            {pannel::routes::loginFragment, u"views/account/LoginFragment.qml"_s},
            {pannel::routes::registerFragment, u"views/account/RegisterFragment.qml"_s},
            {pannel::routes::forgetPasswordPage, u"views/account/ForgetPasswordPage.qml"_s},
            {pannel::routes::userInfoPage, u"views/account/UserInfoPage.qml"_s},
            {pannel::routes::supportImageViewerPage, u"views/support/SupportImageViewerPage.qml"_s},
            {pannel::routes::supportVideoPlayerPage, u"views/support/SupportVideoPlayerPage.qml"_s},
            {pannel::routes::faqPage, u"views/account/FaqPage.qml"_s},
            {pannel::routes::rechargeCardPage, u"views/account/RechargeCardPage.qml"_s},
            {pannel::routes::refererPage, u"views/account/RefererPage.qml"_s},
        },
        {
            {pannel::choiceDialog, u"ChoiceDialog.qml"_s},
            {pannel::planSyncDialog, u"PlanSyncDialog.qml"_s},
            {pannel::giftCardPreviewDialog, u"views/account/GiftCardPreviewDialog.qml"_s},
            {pannel::rechargeCardCreatedDialog, u"views/account/RechargeCardCreatedDialog.qml"_s},
            {dedicated::termsSheet, u"views/dedicated/DedicatedTermsSheet.qml"_s, true},
            {dedicated::renewSheet, u"views/dedicated/DedicatedRenewSheet.qml"_s, true},
            {dedicated::refundSheet, u"views/dedicated/DedicatedRefundSheet.qml"_s, true},
            {dedicated::foundOrderDialog, u"views/dedicated/DedicatedFoundOrderDialog.qml"_s},
            {dedicated::changeIpDialog, u"views/dedicated/DedicatedChangeIpDialog.qml"_s},
        });
    return table;
}

// Built from the root directly and not looked up, so installing another table does not change it.
QUrl placeholderPageUrl()
{
    return QUrl(moduleRoot + u"RoutePlaceholderPage.qml"_s);
}

QUrl placeholderDialogUrl()
{
    return QUrl(moduleRoot + u"RoutePlaceholderDialog.qml"_s);
}

} // namespace app

/*
 * Builds the ordered page entries, each tagged with the modes it is offered in, and maps a width
 * to one of those modes.
 */
#include "navigation_items.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace providers {

models::ImmutableList<models::NavigationItem> navigationItems(bool hasProxies, bool isSignedIn)
{
    using Modes = models::ImmutableList<NavigationItemMode>;
    const Modes both{NavigationItemMode::mobile, NavigationItemMode::desktop};
    std::vector<models::NavigationItem> items;
    items.emplace_back(u"dashboard"_s, PageLabel::dashboard, u"DashboardView"_s, both,
                       models::NavigationItemFields{.keep = false});
    // The entry stays in the list even without proxies, so hasProxies never shifts the entries
    // after it.
    items.emplace_back(u"article"_s, PageLabel::proxies, u"ProxiesView"_s, hasProxies ? both : Modes());
    items.emplace_back(u"card_giftcard"_s, PageLabel::purchase, u"PurchasePage"_s, both);
    // Signing out drops this entry entirely: user info moves from index 4 to 3, so an index kept
    // across the change can point to another page.
    if (isSignedIn) {
        items.emplace_back(u"currency_yuan_rounded"_s, PageLabel::referer, u"RefererPage"_s, both);
    }
    items.emplace_back(u"people"_s, PageLabel::userInfo, u"UserInfoPage"_s, both);
    items.emplace_back(u"settings_rounded"_s, PageLabel::tools, u"ToolsView"_s,
                       Modes{NavigationItemMode::desktop, NavigationItemMode::mobile});
    return models::ImmutableList<models::NavigationItem>(std::move(items));
}

NavigationItemMode navigationModeForWidth(double width)
{
    // Exactly 600 is mobile, 600.5 desktop; NaN compares false and so gives mobile.
    return width > 600 ? NavigationItemMode::desktop : NavigationItemMode::mobile;
}

} // namespace providers

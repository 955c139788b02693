#pragma once

// The top-level pages of the home shell, in display order.

#include "models/common.h"

namespace providers {

// The navigation entries: dashboard, proxies, purchase, referer (only while
// signed in), user info and tools. Without proxy groups to show, the proxies
// entry carries no modes, so neither bar shows it. `icon` and `builder` name
// the icon and the page view that the home shell maps them to.
[[nodiscard]] models::ImmutableList<models::NavigationItem> navigationItems(bool hasProxies, bool isSignedIn);

// The navigation knows two classes of width: above 600 (laptop widths
// included) is desktop, up to 600 mobile.
[[nodiscard]] NavigationItemMode navigationModeForWidth(double width);

} // namespace providers

/*
 * Ties four values selected from the providers to the proxies page. Three of them are read as
 * properties and come with their own change signals, while the fourth follows the current page
 * label and turns leaving the page into pageLeft.
 */
#include "proxies_page_model.h"

#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

namespace app {

ProxiesPageModel::ProxiesPageModel(QObject *parent)
    : QObject(parent),
      _hasProviders(this, &ProxiesPageModel::hasProvidersChanged,
                    providers::providersProvider.select(
                        [](const models::ImmutableList<models::ExternalProvider> &list) { return !list.empty(); })),
      _isTab(this, &ProxiesPageModel::isTabChanged,
             providers::proxiesStyleSettingProvider.select(
                 [](const models::ProxiesStyle &style) { return style.type() == ProxiesType::tab; })),
      _isEmpty(this, &ProxiesPageModel::isEmptyChanged,
               providers::proxiesTabStateProvider.select(
                   [](const models::ProxiesTabState &state) { return state.groups().empty(); })),
      _isCurrent(
          providers::currentPageLabelProvider.select([](PageLabel label) { return label == PageLabel::proxies; }),
          [this] {
    // The callback also runs when the page becomes the current one, so the value is checked first.
    if (!_isCurrent.value()) {
        Q_EMIT pageLeft();
    }
          })
{ }

ProxiesPageModel::~ProxiesPageModel() = default;

} // namespace app

/*
 * Works out from the two addresses and the mandatory flag which ways out an update prompt offers.
 */
#include "update_prompt_options.h"

#include <QtCore/QUrl>

namespace updater {

using namespace Qt::StringLiterals;

namespace {

bool isWebLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

} // namespace

UpdatePromptOptions updatePromptOptions(const QString &fallbackUrl, bool mandatory, const QString &packageUrl)
{
    const QString fallback = fallbackUrl.trimmed();
    // The package address stands in only for a blank fallback; a fallback that is no web link
    // leaves no manual link at all.
    const QString manual = fallback.isEmpty() ? packageUrl.trimmed() : fallback;
    UpdatePromptOptions options;
    options.hasManualUrl = isWebLink(manual);
    options.manualUrl = options.hasManualUrl ? manual : QString();
    options.allowLater = !mandatory;
    // A mandatory update without a manual link can still be dismissed.
    options.dismissible = !(mandatory && options.hasManualUrl);
    return options;
}

} // namespace updater

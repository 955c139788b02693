#pragma once

// The localization subsystem in one include: the generated accessor
// `AppLocalizations` with one member per message key, the process-wide
// accessor `appLocalizations()`, the locale tags and the delegate.

#include "l10n/app_localization_delegate.h"
#include "l10n/generated/app_localizations.h"
#include "l10n/locale_tag.h"

#pragma once

#include <QtCore/QStringView>

namespace l10n {

// Reported while no locale has been loaded.
inline constexpr QStringView kUnsetLocaleName = u"en_US";

// The addresses the invitation text carries: the service's download site and
// an alternate download page on a public code-hosting site. Both are settings
// of the localization runtime; these are their defaults.
inline constexpr QStringView kInvitationDownloadLink = u"https://download.qel.app";
inline constexpr QStringView kInvitationAlternateLink = u"https://github.com/qel-app/qel/releases";

} // namespace l10n

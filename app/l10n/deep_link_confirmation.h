#pragma once

#include <QtCore/QString>

namespace l10n {

class AppLocalizations;

// The confirmation asked before a profile is added from an "install-config"
// link. The text is held in three runs so that the view can draw the address
// apart (underlined, in the primary colour); each locale words the whole
// sentence around the address itself.
struct DeepLinkConfirmation
{
    QString title;
    QString textBefore;
    QString address;
    QString textAfter;

    // The whole text as one line.
    [[nodiscard]] QString text() const;
};

[[nodiscard]] DeepLinkConfirmation deepLinkConfirmation(const AppLocalizations &texts, const QString &address);

} // namespace l10n

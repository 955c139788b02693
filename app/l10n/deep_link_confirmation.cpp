#include "l10n/deep_link_confirmation.h"

#include "l10n/generated/app_localizations.h"

namespace l10n {

namespace {

// Stands in for the address while the sentence is rendered; no catalogue text
// holds it.
constexpr QChar addressMark{0xFFFC};

} // namespace

QString DeepLinkConfirmation::text() const
{
    return textBefore + address + textAfter;
}

DeepLinkConfirmation deepLinkConfirmation(const AppLocalizations &texts, const QString &address)
{
    DeepLinkConfirmation confirmation;
    confirmation.title = texts.deepLinkTitle();
    confirmation.address = address;
    const QString sentence = texts.deepLinkPrompt(QString(addressMark));
    const qsizetype at = sentence.indexOf(addressMark);
    confirmation.textBefore = sentence.left(at);
    confirmation.textAfter = sentence.mid(at + 1);
    return confirmation;
}

} // namespace l10n

/*
 * Matches the stored locale of the app settings to one of a fixed set of options and writes the
 * user's pick back. Stored text and options go through the same parser and are compared as
 * locales, not as strings. Picks go out through the provider's notifier, while `_locale` selects
 * the locale from that same provider and reports through localeChanged.
 */
#include "language_choice.h"

#include "common/utils.h"
#include "l10n/l10n.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

LanguageChoice::LanguageChoice(QObject *parent)
    : QObject(parent),
      _locale(this, &LanguageChoice::localeChanged,
              providers::appSettingProvider.select([](const models::AppSettingProps &props) { return props.locale(); }))
{ }

LanguageChoice::~LanguageChoice() = default;

QStringList LanguageChoice::options()
{
    return {QString(), u"en"_s, u"ja"_s, u"ru"_s, u"zh_CN"_s};
}

QVariant LanguageChoice::selectedOptionFor(const std::optional<QString> &stored)
{
    const std::optional<common::LocaleCode> code = common::Utils::getLocaleForString(stored);
    for (const QString &option : options()) {
        const std::optional<QString> tag = option.isEmpty() ? std::nullopt : std::optional<QString>(option);
        if (common::Utils::getLocaleForString(tag) == code) {
            return option;
        }
    }
    // An invalid QVariant rather than an empty text, because the empty text is itself an option
    // and would select Default.
    return {};
}

QString LanguageChoice::optionText(const QString &tag)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return tag.isEmpty() ? texts.defaultText() : texts.valueName(tag);
}

void LanguageChoice::choose(const QString &tag)
{
    const std::optional<QString> locale = tag.isEmpty() ? std::nullopt : std::optional<QString>(tag);
    providers::notifier(providers::appSettingProvider)->updateState([&locale](const models::AppSettingProps &props) {
        return props.copyWith({.locale = locale});
    });
}

} // namespace app

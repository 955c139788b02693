/*
 * Turns a country code into the URL of its flag drawing, and holds code and URL together for QML.
 * The setter computes the URL once per change, so the getters only read stored values.
 */
#include "dedicated_flag.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace app::dedicated {

namespace {

// The countries assets/flags holds a drawing for (tools/flags/gen_flags.py).
constexpr std::array<const char16_t *, 26> flagCodes = {
    u"AE", u"AU", u"BR", u"CA", u"CH", u"CL", u"DE", u"ES", u"FR", u"GB", u"HK", u"ID", u"IE",
    u"IN", u"IT", u"JP", u"KR", u"MX", u"MY", u"NL", u"PL", u"SE", u"SG", u"TW", u"US", u"ZA",
};

} // namespace

QString dedicatedFlagCode(const std::optional<QString> &countryCode)
{
    return countryCode ? countryCode->trimmed().toUpper() : QString();
}

QUrl dedicatedFlagSource(const std::optional<QString> &countryCode)
{
    const QString code = dedicatedFlagCode(countryCode);
    // The list is in upper case and the file names in lower case: " hk" is matched as "HK" and
    // gives hk.svg.
    const bool known = std::any_of(flagCodes.begin(), flagCodes.end(),
                                   [&code](const char16_t *flag) { return code == QStringView(flag); });
    return known ? QUrl(u"qrc:/assets/flags/"_s + code.toLower() + u".svg"_s) : QUrl();
}

void DedicatedFlagAsset::setCountryCode(const QVariant &code)
{
    if (code == _countryCode) {
        return;
    }
    _countryCode = code;
    // Only a non-null text counts as a code. Null, undefined or a number becomes no code, which
    // matches no flag and leaves the source empty.
    const bool isText = code.isValid() && !code.isNull() && code.typeId() == QMetaType::QString;
    _source = dedicatedFlagSource(isText ? std::optional<QString>(code.toString()) : std::nullopt);
    Q_EMIT changed();
}

} // namespace app::dedicated

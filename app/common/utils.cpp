/*
 * Collects small helpers for identifiers, locales, shortcuts, network addresses, download names
 * and labels. Most turn their input straight into a result and keep no state; the identifiers draw
 * on the shared RandomSource, and id() also on the scheduler's clock. The address lookup is split
 * in two, so that gathering the interfaces stays apart from the choice among them. File names and
 * labels are parsed by the two helpers at the top.
 */
#include "utils.h"

#include <algorithm>
#include <array>

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkInterface>

#include "common/random_source.h"
#include "common/request.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

// The decimal text plus one, at any length; leading zeros are dropped first.
QString incrementDecimal(QStringView digits)
{
    // Stops before the last digit, so "000" keeps one zero and becomes "1".
    qsizetype start = 0;
    while (start + 1 < digits.size() && digits[start] == u'0') {
        ++start;
    }
    QString number = digits.mid(start).toString();
    qsizetype at = number.size() - 1;
    while (at >= 0) {
        // The first digit from the right that isn't 9 absorbs the carry: "199" turns into "200".
        if (number[at] != u'9') {
            number[at] = QChar(number[at].unicode() + 1);
            return number;
        }
        number[at] = u'0';
        --at;
    }
    // Reached when every digit was 9, as in "99" to "100".
    return u'1' + number;
}

// The parameters of a header value such as `attachment; filename="a b"`,
// names in lower case; later duplicates win. Quoted values may escape with a
// backslash.
QHash<QString, QString> headerParameters(QStringView header)
{
    QHash<QString, QString> parameters;
    // What precedes the first semicolon is the disposition type, not a parameter.
    qsizetype at = header.indexOf(u';');
    if (at < 0) {
        return parameters;
    }
    ++at;
    const qsizetype size = header.size();
    while (at < size) {
        while (at < size && header[at].isSpace()) {
            ++at;
        }
        const qsizetype nameStart = at;
        while (at < size && header[at] != u'=' && header[at] != u';') {
            ++at;
        }
        // Lower case makes the later lookups independent of how the sender spelled the name.
        const QString name = header.sliced(nameStart, at - nameStart).trimmed().toString().toLower();
        QString value;
        if (at < size && header[at] == u'=') {
            ++at;
            while (at < size && header[at].isSpace()) {
                ++at;
            }
            if (at < size && header[at] == u'"') {
                ++at;
                while (at < size && header[at] != u'"') {
                    // Steps onto the escaped character so that it is copied as it is, even when it
                    // is a quote that would otherwise end the value.
                    if (header[at] == u'\\' && at + 1 < size) {
                        ++at;
                    }
                    value += header[at];
                    ++at;
                }
                // Skip the closing quote and anything up to the next parameter.
                while (at < size && header[at] != u';') {
                    ++at;
                }
            } else {
                const qsizetype valueStart = at;
                while (at < size && header[at] != u';') {
                    ++at;
                }
                value = header.sliced(valueStart, at - valueStart).trimmed().toString();
            }
        }
        if (at < size && header[at] == u';') {
            ++at;
        }
        if (!name.isEmpty()) {
            parameters.insert(name, value);
        }
    }
    return parameters;
}

} // namespace

QLocale LocaleCode::toLocale() const
{
    // An empty script or country becomes the "any" value, which leaves the choice to QLocale.
    const QLocale::Language language = QLocale::codeToLanguage(languageCode);
    const QLocale::Script script = scriptCode.isEmpty() ? QLocale::AnyScript : QLocale::codeToScript(scriptCode);
    const QLocale::Territory territory =
        countryCode.isEmpty() ? QLocale::AnyTerritory : QLocale::codeToTerritory(countryCode);
    return QLocale(language, script, territory);
}

Qt::KeyboardModifiers SingleActivator::qtModifiers() const
{
    // On macOS Qt by default reports Command as ControlModifier and the Control key as
    // MetaModifier, hence the swap. Elsewhere, meta therefore means the Ctrl key.
    switch (modifier) {
    case KeyboardModifier::meta:
        return Qt::ControlModifier;
    case KeyboardModifier::control:
        return Qt::MetaModifier;
    case KeyboardModifier::alt:
        return Qt::AltModifier;
    case KeyboardModifier::shift:
        return Qt::ShiftModifier;
    // Qt has no modifier flag for these two keys, so they map to none.
    case KeyboardModifier::capsLock:
    case KeyboardModifier::fn:
        break;
    }
    return Qt::NoModifier;
}

QString SingleActivator::sequenceText() const
{
    QString text;
    const Qt::KeyboardModifiers modifiers = qtModifiers();
    if (modifiers & Qt::ControlModifier) {
        text += u"Ctrl+"_s;
    }
    if (modifiers & Qt::MetaModifier) {
        text += u"Meta+"_s;
    }
    if (modifiers & Qt::AltModifier) {
        text += u"Alt+"_s;
    }
    if (modifiers & Qt::ShiftModifier) {
        text += u"Shift+"_s;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt's letter and digit key codes are contiguous, so the offset from the first gives the
        // character.
        text += QChar(u'A' + (key - Qt::Key_A));
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        text += QChar(u'0' + (key - Qt::Key_0));
    }
    return text;
}

QString Utils::id()
{
    // The scheduler's clock has millisecond resolution.
    QString text = QString::number(scheduler().nowMs() * 1000);
    RandomSource &random = RandomSource::instance();
    // The letters keep ids apart that are made within the same millisecond.
    for (int i = 0; i < 8; ++i) {
        text += QChar(u'a' + static_cast<char16_t>(random.bounded(26)));
    }
    return text;
}

QString Utils::uuidV4()
{
    std::array<unsigned char, 16> bytes{};
    RandomSource &random = RandomSource::instance();
    for (auto &byte : bytes) {
        byte = static_cast<unsigned char>(random.bounded(256));
    }
    // Sets the version nibble to 4 and the top two variant bits to binary 10, as a random UUID
    // requires: 0xAB becomes 0x4B in byte 6, and 0xFF becomes 0xBF in byte 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char16_t hex[] = u"0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += u'-';
        }
        text += QChar(hex[bytes[i] >> 4]);
        text += QChar(hex[bytes[i] & 0x0F]);
    }
    return text;
}

std::optional<LocaleCode> Utils::getLocaleForString(const std::optional<QString> &text)
{
    if (!text || text->isNull()) {
        return std::nullopt;
    }
    // The middle part is a script only when there are three: "zh_CN" has a country, "zh_Hans_CN"
    // has both.
    const QStringList parts = text->split(u'_');
    switch (parts.size()) {
    case 1:
        return LocaleCode{parts[0], {}, {}};
    case 2:
        return LocaleCode{parts[0], {}, parts[1]};
    case 3:
        return LocaleCode{parts[0], parts[1], parts[2]};
    default:
        return std::nullopt;
    }
}

QString Utils::getLocalIpAddress()
{
    QList<InterfaceAddresses> interfaces;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : all) {
        InterfaceAddresses entry{interface.name(), {}};
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &address : entries) {
            entry.addresses.append(address.ip());
        }
        interfaces.append(entry);
    }
    return pickLocalIpAddress(std::move(interfaces));
}

// Takes the list by value because it filters and reorders it.
QString Utils::pickLocalIpAddress(QList<InterfaceAddresses> interfaces)
{
    // Must run before the sort, which checks for IPv4 among the addresses left: an interface with
    // just a 169.254.x.x address then doesn't count as having IPv4.
    for (InterfaceAddresses &interface : interfaces) {
        interface.addresses.removeIf([](const QHostAddress &address) {
            return address.isNull() || address.isLoopback() || address.isLinkLocal();
        });
    }
    // Wi-Fi outranks IPv4, so a Wi-Fi interface with only IPv6 still precedes a wired one with
    // IPv4. Ties keep the system's order.
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const InterfaceAddresses &a, const InterfaceAddresses &b) {
        const bool aWifi = NetworkInterfaceExt::isWifi(a.name);
        const bool bWifi = NetworkInterfaceExt::isWifi(b.name);
        if (aWifi != bWifi) {
            return aWifi;
        }
        return NetworkInterfaceExt::includesIPv4(a.addresses) && !NetworkInterfaceExt::includesIPv4(b.addresses);
    });
    for (InterfaceAddresses &interface : interfaces) {
        if (interface.addresses.isEmpty()) {
            continue;
        }
        // Moves IPv4 addresses to the front while keeping the order within each group.
        std::stable_partition(interface.addresses.begin(), interface.addresses.end(), [](const QHostAddress &address) {
            return address.protocol() == QAbstractSocket::IPv4Protocol;
        });
        return interface.addresses.first().toString();
    }
    // No interface had a usable address; the result is a null string.
    return {};
}

std::optional<QString> Utils::getFileNameForDisposition(const std::optional<QString> &header)
{
    if (!header || header->isNull()) {
        return std::nullopt;
    }
    const QHash<QString, QString> parameters = headerParameters(*header);
    // The extended form wins over the plain one because it can carry names outside ASCII.
    if (const auto extended = parameters.constFind(u"filename*"_s); extended != parameters.cend()) {
        // For UTF-8''na%C3%AFve.txt the second part decodes to "naïve.txt". Without the separator,
        // or with an empty name, the plain parameter is tried next.
        const QStringList parts = extended->split(u"''"_s);
        if (parts.size() >= 2) {
            const QString name = QUrl::fromPercentEncoding(parts[1].toUtf8());
            if (!name.isEmpty()) {
                return name;
            }
        }
    }
    if (const auto plain = parameters.constFind(u"filename"_s); plain != parameters.cend() && !plain->isEmpty()) {
        return *plain;
    }
    return std::nullopt;
}

QString Utils::getOverwriteLabel(const QString &label)
{
    // Matches only at the very end, so "a(1).txt" gets a new "(1)" appended.
    static const QRegularExpression trailingNumber(u"\\((\\d+)\\)\\z"_s);
    const QRegularExpressionMatch match = trailingNumber.match(label);
    if (!match.hasMatch()) {
        return label + u"(1)"_s;
    }
    // "a(9)" becomes "a(10)". The number is handled as text, so its length can't overflow an
    // integer.
    return label.left(match.capturedStart(0)) + u'(' + incrementDecimal(match.capturedView(1)) + u')';
}

SingleActivator Utils::controlSingleActivator()
{
    // Through qtModifiers() this reads as Ctrl+W in Qt's notation, which is Command+W on macOS.
    return {Qt::Key_W, KeyboardModifier::meta};
}

} // namespace common

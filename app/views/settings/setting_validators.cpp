/*
 * Checks the texts typed into settings fields and returns a localized message, or an empty string
 * when the text passes. The public functions deal with empty input first and leave the format to
 * small predicates, which build on each other: digits, then addresses and ports, then host with
 * port, then resolver entries. Checks across fields, such as port conflicts, get the other values
 * from the caller, so nothing is remembered between calls except constant patterns and the scheme
 * list. ruleLineError goes one step further and parses the finished rule line back.
 */
#include "setting_validators.h"

#include <algorithm>

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>

#include "common/extensions.h"
#include "l10n/l10n.h"
#include "models/clash_config.h"

using namespace Qt::StringLiterals;

namespace app::validators {

namespace {

// portError names its parameter texts_ so that it does not hide this function.
const l10n::AppLocalizations &texts()
{
    return l10n::appLocalizations();
}

// Only ASCII digits count, so digits of other scripts are refused, and empty text is not a number.
bool isDigits(QStringView text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// A whole number written in decimals, negative or not, of any size.
bool isWholeNumber(QStringView text)
{
    // One leading minus is dropped, so "-1" passes while "-" and "--1" do not.
    return isDigits(text.startsWith(u'-') ? text.mid(1) : text);
}

// A decimal number of at most `maxDigits` digits, nothing else.
std::optional<qint64> parseDigits(QStringView text, qsizetype maxDigits)
{
    // The length limit also keeps the conversion from overflowing: callers allow at most 10
    // digits, far below the range of qint64. Leading zeros count, so "000080" fails a limit of 5.
    if (!isDigits(text) || text.size() > maxDigits) {
        return std::nullopt;
    }
    return text.toLongLong();
}

bool isIpv4(const QString &text)
{
    // QHostAddress takes shortened forms ("1.1.1" as 1.1.0.1); the engine
    // wants four parts.
    const QStringList parts = text.split(u'.');
    // An empty part is still a part: "1..2.3" has four, and parseDigits then refuses the empty
    // one.
    if (parts.size() != 4) {
        return false;
    }
    for (const QString &part : parts) {
        const std::optional<qint64> value = parseDigits(part, 3);
        if (!value || *value > 255) {
            return false;
        }
    }
    return true;
}

bool isIpv6(const QString &text)
{
    if (!text.contains(u':')) {
        return false;
    }
    QHostAddress address;
    // The protocol is tested too, because setAddress also accepts IPv4.
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isIp(const QString &text)
{
    return isIpv4(text) || isIpv6(text);
}

bool isPortNumber(QStringView text)
{
    // Five digits are enough for 65535. Zero is refused here, unlike in parsePortText.
    const std::optional<qint64> value = parseDigits(text, 5);
    return value && *value >= 1 && *value <= 65535;
}

// A host name or an interface name: letters, digits, '-', '_' and '.',
// at least one character.
bool isHostName(const QString &text)
{
    // Each dot needs a label before it, and one dot may end the name: "a.b." passes, "a..b" and
    // ".a" do not.
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*\\.?$"_s);
    return pattern.match(text).hasMatch();
}

// host[:port] where host is IPv4, a bracketed IPv6 or, when `names`, a name.
bool isHostAndPort(const QString &text, bool names)
{
    // Brackets keep the address colons apart from the port colon: in "[::1]:53" the closing
    // bracket is at 4, the address is "::1" and the rest is ":53".
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0 || !isIpv6(text.mid(1, close - 1))) {
            return false;
        }
        const QString rest = text.mid(close + 1);
        return rest.isEmpty() || (rest.startsWith(u':') && isPortNumber(QStringView(rest).mid(1)));
    }
    // A bare IPv6 address must be recognized before the split at the last colon, which would cut
    // "::1" into host ":" and port "1".
    if (isIpv6(text)) {
        return true;
    }
    const qsizetype colon = text.lastIndexOf(u':');
    const QString host = colon < 0 ? text : text.left(colon);
    if (colon >= 0 && !isPortNumber(QStringView(text).mid(colon + 1))) {
        return false;
    }
    return isIpv4(host) || (names && isHostName(host));
}

bool isResolver(const QString &entry)
{
    if (entry.isEmpty()) {
        return false;
    }
    // "#PROXY" or "#interface" after the address names how to reach it.
    const qsizetype hash = entry.indexOf(u'#');
    const QString text = hash < 0 ? entry : entry.left(hash);
    if (hash >= 0 && hash == entry.size() - 1) {
        return false;
    }
    const qsizetype schemeEnd = text.indexOf(u"://"_s);
    if (schemeEnd < 0) {
        return isHostAndPort(text, false);
    }
    const QString scheme = text.left(schemeEnd);
    const auto &schemes = resolverSchemes();
    // The comparison is exact, so "HTTPS" is refused.
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
        return false;
    }
    const QString rest = text.mid(schemeEnd + 3);
    if (scheme == u"system"_s) {
        // This scheme takes nothing after "://".
        return rest.isEmpty();
    }
    const qsizetype slash = rest.indexOf(u'/');
    const QString authority = slash < 0 ? rest : rest.left(slash);
    if (authority.isEmpty() || rest.contains(u' ')) {
        return false;
    }
    return isHostAndPort(authority, true);
}

// With wantV6 unset both families pass; true asks for IPv6, false for IPv4.
bool isCidr(const QString &text, std::optional<bool> wantV6 = std::nullopt)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0) {
        return false;
    }
    const QString address = text.left(slash);
    const std::optional<qint64> prefix = parseDigits(QStringView(text).mid(slash + 1), 3);
    if (!prefix) {
        return false;
    }
    if (isIpv4(address)) {
        return *prefix <= 32 && wantV6.value_or(false) == false;
    }
    if (isIpv6(address)) {
        return *prefix <= 128 && wantV6.value_or(true) == true;
    }
    return false;
}

// "80", "8000-9000", "80/443", "1000-2000/3000": ports or ranges split at '/'.
bool isPortList(const QString &text)
{
    const QStringList pieces = text.split(u'/');
    for (const QString &piece : pieces) {
        const QStringList range = piece.split(u'-');
        if (range.size() > 2) {
            return false;
        }
        // Zero is accepted here. An empty piece, as in "80/", fails because it has no digits.
        for (const QString &port : range) {
            const std::optional<qint64> value = parseDigits(port, 5);
            if (!value || *value > 65535) {
                return false;
            }
        }
        // Both ends are known to be numbers by now. "9000-8000" is refused, equal ends pass.
        if (range.size() == 2 && range.at(0).toInt() > range.at(1).toInt()) {
            return false;
        }
    }
    return true;
}

bool hasBalancedParentheses(const QString &text)
{
    int depth = 0;
    // The depth may not drop below zero on the way: "())(" ends at zero but closes a parenthesis
    // that was never opened.
    for (const QChar c : text) {
        if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth < 0) {
            return false;
        }
    }
    // The first character must be '(', otherwise text without parentheses would pass with depth
    // zero. What stands inside is not checked.
    return depth == 0 && text.startsWith(u'(');
}

// Judges only the form of the content. Actions without a case here accept any text, and the caller
// has already refused empty text.
bool contentFits(RuleAction action, const QString &content)
{
    switch (action) {
    case RuleAction::IP_CIDR:
    case RuleAction::SRC_IP_CIDR:
        // Both families pass, so "fc00::/7" is accepted here as well, while IP_CIDR6 takes IPv6
        // only.
        return isCidr(content, false) || isCidr(content, true);
    case RuleAction::IP_CIDR6:
        return isCidr(content, true);
    case RuleAction::DST_PORT:
    case RuleAction::SRC_PORT:
    case RuleAction::IN_PORT:
        return isPortList(content);
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
        // Only the number of digits is limited, not the value.
        return parseDigits(content, 10).has_value();
    case RuleAction::DSCP: {
        const std::optional<qint64> value = parseDigits(content, 2);
        return value && *value <= 63;
    }
    case RuleAction::NETWORK:
        return content.compare(u"tcp"_s, Qt::CaseInsensitive) == 0
               || content.compare(u"udp"_s, Qt::CaseInsensitive) == 0;
    case RuleAction::DOMAIN_REGEX:
    case RuleAction::PROCESS_PATH_REGEX:
    case RuleAction::PROCESS_NAME_REGEX:
        return QRegularExpression(content).isValid();
    case RuleAction::AND:
    case RuleAction::OR:
    case RuleAction::NOT:
        return hasBalancedParentheses(content);
    default:
        return true;
    }
}

} // namespace

std::optional<int> parsePortText(const QString &text)
{
    // Spaces around the number are dropped, so " 80 " gives 80. Zero is a valid result, and the
    // caller decides whether it may stand.
    const std::optional<qint64> value = parseDigits(text.trimmed(), 5);
    if (!value || *value > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// The tests run from the text to its surroundings: empty, not a number, switched off, out of
// range, then taken by another port. The first that applies gives the message.
QString portError(PortField field, const PortTexts &texts_, const PortContext &context, const QString &label)
{
    const auto index = static_cast<std::size_t>(field);
    const QString text = texts_.at(index).trimmed();
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    const std::optional<int> value = parsePortText(text);
    if (!value) {
        // A number all the same (99999, -1): out of the range, not malformed.
        return isWholeNumber(text) ? texts().portTip(label) : texts().numberTip(label);
    }
    // Zero leaves before the range and conflict tests, so several optional ports can be 0 at once.
    // For mixedPort it goes on to the range test.
    if (*value == 0 && field != PortField::mixedPort) {
        return {};
    }
    if (*value < minPort || *value > maxPort) {
        return texts().portTip(label);
    }
    for (std::size_t other = 0; other < portFieldCount; ++other) {
        // Numbers are compared, not texts, so "080" conflicts with "80". A field that does not
        // parse gives no value and matches nothing.
        if (other != index && parsePortText(texts_.at(other)) == value) {
            return texts().portConflictTip();
        }
    }
    // A listen address without a usable port has no value and cannot match; the controller port
    // counts only while the controller is open.
    if (context.dnsListenPort == value || (context.controllerOpen && *value == controllerPort)) {
        return texts().portConflictTip();
    }
    return {};
}

std::optional<int> listenPort(const QString &listen)
{
    // The last colon is the one before the port, also in "[::]:1053", which gives 1053. ":53"
    // gives 53.
    const qsizetype colon = listen.lastIndexOf(u':');
    if (colon < 0) {
        return std::nullopt;
    }
    return parsePortText(listen.mid(colon + 1));
}

// The counterpart of the controller test in portError: here the controller port is compared with
// all the ports given.
QString controllerError(const std::array<qint64, portFieldCount> &ports)
{
    for (const qint64 port : ports) {
        if (port == controllerPort) {
            return texts().portConflictTip();
        }
    }
    return {};
}

std::optional<qint64> parseKeepAlive(const QString &text)
{
    const QString trimmed = text.trimmed();
    const bool negative = trimmed.startsWith(u'-');
    // The sign is taken off first, so the nine digits are counted without it and "-" alone fails.
    // Negative numbers parse on purpose: keepAliveError can then answer "-5" with the minimum
    // message and "abc" with the number message.
    const std::optional<qint64> value = parseDigits(negative ? QStringView(trimmed).mid(1) : QStringView(trimmed), 9);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

QString keepAliveError(const QString &text)
{
    const QString label = texts().interval();
    if (text.trimmed().isEmpty()) {
        return texts().emptyTip(label);
    }
    const std::optional<qint64> value = parseKeepAlive(text);
    if (!value) {
        return texts().numberTip(label);
    }
    if (*value < 1) {
        return texts().keepAliveMinTip(label);
    }
    return {};
}

QString testUrlError(const QString &text)
{
    const QString label = texts().testUrl();
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    if (!common::StringExtension::isUrl(text)) {
        return texts().urlTip(label);
    }
    return {};
}

QString dnsListenError(const QString &text, const std::array<qint64, portFieldCount> &ports, const QString &label)
{
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) {
        return texts().formatTip(label);
    }
    const QString host = text.left(colon);
    // The host may be left out, as in ":53", but a name is refused. IPv6 needs brackets: "::1:53"
    // leaves the host "::1" and fails.
    const bool hostOk = host.isEmpty() || isIpv4(host)
                        || (host.startsWith(u'[') && host.endsWith(u']') && isIpv6(host.mid(1, host.size() - 2)));
    if (!hostOk || !isPortNumber(QStringView(text).mid(colon + 1))) {
        return texts().formatTip(label);
    }
    const qint64 port = text.mid(colon + 1).toLongLong();
    // The port is at least 1 here, so entries of 0 never conflict.
    for (const qint64 used : ports) {
        if (used == port) {
            return texts().portConflictTip();
        }
    }
    return {};
}

QString cidrError(const QString &text, const QString &label)
{
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    return isCidr(text) ? QString() : texts().formatTip(label);
}

QString geoipCodeError(const QString &text, const QString &label)
{
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    static const QRegularExpression pattern(u"^[A-Za-z]{2}$"_s);
    return pattern.match(text).hasMatch() ? QString() : texts().formatTip(label);
}

const std::array<QString, 8> &resolverSchemes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<QString, 8> schemes = {u"udp"_s,  u"tcp"_s,  u"tls"_s,    u"https"_s,
                                                   u"quic"_s, u"dhcp"_s, u"system"_s, u"rcode"_s};
    return schemes;
}

QString resolverError(const QString &text, const QString &label)
{
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    return isResolver(text) ? QString() : texts().formatTip(label);
}

QString policyValueError(const QString &text, const QString &label)
{
    // A run of separators counts as one and empty pieces are skipped, so " , " is reported as
    // empty, not as malformed.
    static const QRegularExpression separators(u"[,; ]+"_s);
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return texts().emptyTip(label);
    }
    for (const QString &piece : pieces) {
        // One bad entry refuses the whole list.
        if (!isResolver(piece)) {
            return texts().formatTip(label);
        }
    }
    return {};
}

QString domainPatternError(const QString &text, const QString &label)
{
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    // Only white space and commas are refused; the rest of the pattern is not examined.
    for (const QChar c : text) {
        if (c.isSpace() || c == u',') {
            return texts().formatTip(label);
        }
    }
    return {};
}

QString hostsValueError(const QString &text, const QString &label)
{
    if (text.isEmpty()) {
        return texts().emptyTip(label);
    }
    // A bare address is expected: a port or a prefix length makes it fail.
    return isIp(text) ? QString() : texts().formatTip(label);
}

QString ruleContentError(RuleAction action, const QString &content)
{
    const QString label = texts().content();
    if (content.isEmpty()) {
        return texts().emptyTip(label);
    }
    return contentFits(action, content) ? QString() : texts().ruleContentTip(label);
}

QString ruleLineError(RuleAction action, const QString &content, const QString &target, bool src, bool noResolve)
{
    // The content is checked again here, so the function also holds for callers that have not done
    // so.
    if (QString error = ruleContentError(action, content); !error.isEmpty()) {
        return error;
    }
    if (target.isEmpty()) {
        return texts().emptyTip(texts().ruleTarget());
    }
    const models::ParsedRule rule(action,
                                  {.content = content, .ruleTarget = target, .noResolve = noResolve, .src = src});
    // Flags are compared only for actions that take them, so a flag left set from another action
    // does not fail the line.
    const bool flags = RuleActionExt::hasParams(action);
    try {
        // Content and target are joined into one text, where a comma inside either can shift the
        // parts. Parsing the line back and comparing each part shows whether it would be read as
        // entered.
        const models::ParsedRule back = models::ParsedRule::parseString(rule.value());
        const bool same = back.ruleAction() == action && back.content() == content && back.ruleTarget() == target
                          && (!flags || (back.src() == src && back.noResolve() == noResolve));
        return same ? QString() : texts().ruleLineTip();
    } catch (const models::RuleFormatError &) {
        // A line that cannot be read back gets the same message as one that reads back
        // differently.
        return texts().ruleLineTip();
    }
}

} // namespace app::validators

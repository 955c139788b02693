#pragma once

#include <array>
#include <optional>

#include <QtCore/QString>

#include "enum/enum.h"
#include "qel_export.h"

// The checks of the settings pages. Each gives the message to show under the
// field, in the current language, or the empty text when the entry is
// acceptable. They judge new entries only: stored values are never checked
// again, and every form the engine accepts passes.
namespace app::validators {

// The five ports of the port dialog, in the dialog's order.
enum class PortField {
    mixedPort,
    port,
    socksPort,
    redirPort,
    tproxyPort
};
inline constexpr std::size_t portFieldCount = 5;
using PortTexts = std::array<QString, portFieldCount>;

// The port the engine's controller listens on while it is open.
inline constexpr int controllerPort = 9090;
inline constexpr int minPort = 1024;
inline constexpr int maxPort = 49151;

// Digits only, surrounding blanks ignored; none otherwise (a sign, letters,
// an empty text, a number too large for a port).
[[nodiscard]] QEL_EXPORT std::optional<int> parsePortText(const QString &text);

// What the ports must not equal besides each other.
struct PortContext
{
    // The port of the DNS `listen` address, when it has one.
    std::optional<int> dnsListenPort;
    // The external controller is open (it holds 9090).
    bool controllerOpen = false;
};

// The message for one port field: empty, not a number, out of range (the
// mixed port 1024-49151, the others 0 or 1024-49151), or equal as a number
// to another field (zeros never conflict), to the DNS listen port or to the
// controller's port while it is open. `label` names the field.
[[nodiscard]] QEL_EXPORT QString portError(PortField field, const PortTexts &texts, const PortContext &context,
                                           const QString &label);
// The port of a DNS listen address ("0.0.0.0:1053" gives 1053), or none.
[[nodiscard]] QEL_EXPORT std::optional<int> listenPort(const QString &listen);
// Turning the controller on: refused while a port is 9090.
[[nodiscard]] QEL_EXPORT QString controllerError(const std::array<qint64, portFieldCount> &ports);

// The keep-alive interval: a whole number of seconds, at least 1.
[[nodiscard]] QEL_EXPORT QString keepAliveError(const QString &text);
[[nodiscard]] QEL_EXPORT std::optional<qint64> parseKeepAlive(const QString &text);
// The delay-test address: http, https or ftp, the scheme in lower case.
[[nodiscard]] QEL_EXPORT QString testUrlError(const QString &text);

// DNS fields. `label` names the field in the messages.
// host:port with an IPv4 host, a bracketed IPv6 host or no host; port
// 1-65535 and none of the five proxy ports.
[[nodiscard]] QEL_EXPORT QString dnsListenError(const QString &text, const std::array<qint64, portFieldCount> &ports,
                                                const QString &label);
// An address range: IPv4 or IPv6 with a prefix length that fits it.
[[nodiscard]] QEL_EXPORT QString cidrError(const QString &text, const QString &label);
// A two-letter country code.
[[nodiscard]] QEL_EXPORT QString geoipCodeError(const QString &text, const QString &label);
// One resolver: an IP with an optional port, or a URL of a resolver scheme
// with a host ("system://" takes none), optionally followed by "#...".
[[nodiscard]] QEL_EXPORT QString resolverError(const QString &text, const QString &label);
// A nameserver policy value: one or more resolvers split at commas, blanks
// or semicolons, as the configuration writer splits them.
[[nodiscard]] QEL_EXPORT QString policyValueError(const QString &text, const QString &label);
// A domain pattern: no blanks, no commas.
[[nodiscard]] QEL_EXPORT QString domainPatternError(const QString &text, const QString &label);
// A hosts value: an IP address.
[[nodiscard]] QEL_EXPORT QString hostsValueError(const QString &text, const QString &label);
// The resolver schemes a nameserver URL may use.
[[nodiscard]] const std::array<QString, 8> &resolverSchemes();

// The content of a rule of this type, and the whole line: the content fits
// the type and the formatted line reads back as entered.
[[nodiscard]] QEL_EXPORT QString ruleContentError(RuleAction action, const QString &content);
[[nodiscard]] QEL_EXPORT QString ruleLineError(RuleAction action, const QString &content, const QString &target,
                                               bool src, bool noResolve);

} // namespace app::validators

/*
 * Collects proxy switches from the environment variables, the GNOME listing and KDE's settings
 * file. read() starts with every switch at 0 and hands the same map to each source in turn. A
 * source can only set a switch to 1, so the result is the union of all three and their order does
 * not change it. The two apply functions only parse the text they are given; starting gsettings
 * and opening the KDE file happen outside them.
 */
#include "proxy_settings_source.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

using namespace Qt::StringLiterals;

namespace runner {

namespace {

const QString httpSwitch = u"HTTPEnable"_s;
const QString httpsSwitch = u"HTTPSEnable"_s;
const QString socksSwitch = u"SOCKSEnable"_s;
const QString pacSwitch = u"ProxyAutoConfigEnable"_s;
const QString discoverySwitch = u"ProxyAutoDiscoveryEnable"_s;
constexpr int gsettingsTimeoutMs = 2000;

void turnOn(QVariantMap &switches, const QString &key)
{
    switches.insert(key, 1);
}

// Manual settings: each of the HTTP, HTTPS and SOCKS proxies that `isSet`
// (given "http", "https" or "socks") finds set is on.
template<typename IsSet>
void turnOnManual(QVariantMap &switches, IsSet isSet)
{
    const std::pair<QString, const QString &> schemes[] = {
        {u"http"_s, httpSwitch}, {u"https"_s, httpsSwitch}, {u"socks"_s, socksSwitch}};
    for (const auto &[scheme, key] : schemes) {
        if (isSet(scheme)) {
            turnOn(switches, key);
        }
    }
}

// A GVariant text value as gsettings prints it: 'text', or an empty text.
QString unquoted(const QString &value)
{
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) {
        return value.mid(1, value.size() - 2);
    }
    return value;
}

// Blocks the caller until gsettings ends, for at most gsettingsTimeoutMs before giving up. A
// missing program, a failed start, a timeout, a crash and a nonzero exit code all give none, and
// read() then carries on with the other sources.
std::optional<QByteArray> runGsettings(const QProcessEnvironment &environment)
{
    const QString program = QStandardPaths::findExecutable(u"gsettings"_s);
    if (program.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {u"list-recursively"_s, u"org.gnome.system.proxy"_s});
    if (!process.waitForFinished(gsettingsTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // After a timeout the child may still be running, so it is ended and waited for before
        // `process` is destroyed.
        process.kill();
        process.waitForFinished();
        // No schema installed: no GNOME settings.
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

void applyGnomeProxySettings(const QByteArray &listing, QVariantMap &switches)
{
    QHash<QString, QString> values;
    for (const QByteArray &rawLine : listing.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        // Only the first two spaces split the line, so a value may contain spaces:
        // "org.gnome.system.proxy mode 'manual'" is stored as "org.gnome.system.proxy mode" with
        // the value "'manual'". The schema stays in the map key because "host" is looked up under
        // several schemas.
        const QString schema = line.section(u' ', 0, 0);
        const QString key = line.section(u' ', 1, 1);
        const QString value = line.section(u' ', 2).trimmed();
        if (!key.isEmpty()) {
            values.insert(schema + u' ' + key, value);
        }
    }
    // The mode decides first: hosts or a script address left in the settings turn nothing on under
    // any other mode, or when the mode is missing.
    const QString mode = unquoted(values.value(u"org.gnome.system.proxy mode"_s));
    if (mode == u"manual"_s) {
        turnOnManual(switches, [&](const QString &scheme) {
            return !unquoted(values.value(u"org.gnome.system.proxy."_s + scheme + u" host"_s)).isEmpty();
        });
    } else if (mode == u"auto"_s) {
        const bool hasPac = !unquoted(values.value(u"org.gnome.system.proxy autoconfig-url"_s)).isEmpty();
        turnOn(switches, hasPac ? pacSwitch : discoverySwitch);
    }
}

void applyKdeProxySettings(const QByteArray &kioslaverc, QVariantMap &switches)
{
    QHash<QString, QString> values;
    bool inProxyGroup = false;
    for (const QByteArray &rawLine : kioslaverc.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the proxy group, so equal keys elsewhere in the file are
            // not picked up.
            inProxyGroup = line == u"[Proxy Settings]"_s;
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them; a line that starts
        // with '=' is dropped.
        const qsizetype equals = line.indexOf(u'=');
        if (inProxyGroup && equals > 0) {
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    // 1 manual, 2 a configuration script, 3 discovery, 4 the environment's
    // variables (read on their own).
    const QString type = values.value(u"ProxyType"_s);
    if (type == u"1"_s) {
        // An entry reads "http://host port"; an empty one sets no proxy.
        turnOnManual(switches, [&](const QString &scheme) { return !values.value(scheme + u"Proxy"_s).isEmpty(); });
    } else if (type == u"2"_s) {
        turnOn(switches, pacSwitch);
    } else if (type == u"3"_s) {
        turnOn(switches, discoverySwitch);
    }
}

ProxySettingsSource::ProxySettingsSource() : ProxySettingsSource(Options()) { }

ProxySettingsSource::ProxySettingsSource(Options options) : _options(std::move(options))
{
    if (!_options.gnomeSettings) {
        // The lambda holds its own copy of the environment, so it stays valid when this object is
        // copied or moved.
        _options.gnomeSettings = [environment = _options.environment] { return runGsettings(environment); };
    }
}

std::optional<QVariantMap> ProxySettingsSource::read() const
{
    QVariantMap switches{{httpSwitch, 0}, {httpsSwitch, 0}, {socksSwitch, 0}, {pacSwitch, 0}, {discoverySwitch, 0}};

    const QProcessEnvironment &environment = _options.environment;
    const auto variable = [&](const QString &lower) {
        // Either spelling counts, such as http_proxy or HTTP_PROXY, and a variable set to an empty
        // text counts as unset.
        return !environment.value(lower).isEmpty() || !environment.value(lower.toUpper()).isEmpty();
    };
    if (variable(u"http_proxy"_s)) {
        turnOn(switches, httpSwitch);
    }
    if (variable(u"https_proxy"_s)) {
        turnOn(switches, httpsSwitch);
    }
    if (variable(u"all_proxy"_s)) {
        turnOn(switches, socksSwitch);
    }

    if (const std::optional<QByteArray> listing = _options.gnomeSettings()) {
        applyGnomeProxySettings(*listing, switches);
    }

    const QString kioslaverc = _options.kioslaverc.value_or(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/kioslaverc"_s);
    QFile kde(kioslaverc);
    if (kde.exists()) {
        // A missing file just adds nothing, but one that exists and cannot be opened makes the
        // whole result none, dropping what the other sources found.
        if (!kde.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        // Reads at most 1 MiB; settings beyond that are ignored.
        applyKdeProxySettings(kde.read(1024 * 1024), switches);
    }
    return switches;
}

} // namespace runner

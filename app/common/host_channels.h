#pragma once

#include <QtCore/QString>

// The channels between the desktop host program and the application logic:
// their names, methods, argument keys and error codes. Both sides use these.

namespace common::host_channels {

// The window extension: the host asks the application logic to quit.
inline const QString pelvane = QStringLiteral("pelvane");
inline const QString shouldTerminate = QStringLiteral("shouldTerminate");
// The host's taskbar was created; the application does nothing with it.
inline const QString taskbarCreated = QStringLiteral("taskbarCreated");
// The registration key of the window extension's native half.
inline const QString pelvanePluginKey = QStringLiteral("PelvanePlugin");

// Launch at login: the status query answers a Boolean; the set request takes
// a map holding a Boolean under `launchAtLoginEnabledKey`.
inline const QString launchAtLogin = QStringLiteral("qel/launch_at_login");
inline const QString launchAtLoginIsEnabled = QStringLiteral("isEnabled");
inline const QString launchAtLoginSetEnabled = QStringLiteral("setEnabled");
inline const QString launchAtLoginEnabledKey = QStringLiteral("enabled");
inline const QString launchAtLoginFailed = QStringLiteral("launch_at_login_failed");

// The network probes and the browser launcher.
inline const QString operationsIpv6 = QStringLiteral("qel/operations_ipv6");
inline const QString proxyBrowser = QStringLiteral("qel/proxy_browser");

// The network probes' methods and argument keys. "networkIdentity" answers
// the token text; "eligibleAddress", "queryDns" and "queryGeo" take the
// token under `probeIdentityKey` and answer text, bytes or nothing. The host
// sends "queryDns" only to one of `probeResolvers`, compared as text.
inline const QString probeNetworkIdentity = QStringLiteral("networkIdentity");
inline const QString probeEligibleAddress = QStringLiteral("eligibleAddress");
inline const QString probeQueryDns = QStringLiteral("queryDns");
inline const QString probeQueryGeo = QStringLiteral("queryGeo");
inline const QString probeIdentityKey = QStringLiteral("networkIdentity");
inline const QString probeServerKey = QStringLiteral("server");
inline const QString probeSourceKey = QStringLiteral("source");
inline const QString probePacketKey = QStringLiteral("packet");
inline const QString probeResolvers[] = {QStringLiteral("2606:4700:4700::1111"),
                                         QStringLiteral("2001:4860:4860::8888")};

// The browser launcher's methods. "discover" answers a map with "kind" and
// "name", or nothing; "launch" takes {"kind", "port"} and answers
// "launched" or "needsRestart"; "quit" takes {"kind"} and answers a Boolean.
inline const QString proxyBrowserDiscover = QStringLiteral("discover");
inline const QString proxyBrowserLaunch = QStringLiteral("launch");
inline const QString proxyBrowserQuit = QStringLiteral("quit");
inline const QString proxyBrowserKindKey = QStringLiteral("kind");
inline const QString proxyBrowserNameKey = QStringLiteral("name");
inline const QString proxyBrowserPortKey = QStringLiteral("port");
inline const QString proxyBrowserLaunched = QStringLiteral("launched");
inline const QString proxyBrowserNeedsRestart = QStringLiteral("needsRestart");

} // namespace common::host_channels

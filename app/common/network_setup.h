#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/system_settings_journal.h"

// Runs of the macOS tool `networksetup` through the command runner, with the
// checks every caller needs: a run counts as done only when it exited with 0
// and printed no error text. Every failure is logged with the arguments'
// first word (never the values).
namespace common::network_setup {

// Looked up on PATH (/usr/sbin on macOS).
inline const QString program = QStringLiteral("networksetup");
// A run that hangs counts as failed after this long.
inline constexpr std::chrono::milliseconds runTimeout = std::chrono::seconds(10);
// The word that clears a list (bypass domains, DNS servers).
inline const QString emptyList = QStringLiteral("Empty");

// Whether the tool's output reports an error although it may have exited with 0.
[[nodiscard]] bool reportsError(const QString &output);

// Runs one read; its standard output, or none when it failed.
[[nodiscard]] QCoro::Task<std::optional<QString>> read(QStringList arguments);
// Starts every run at once and waits for all of them; true when all succeeded.
[[nodiscard]] QCoro::Task<bool> changeTogether(std::vector<QStringList> runs);

// "-getwebproxy" and its siblings: "Enabled: Yes|No", "Server: ...",
// "Port: ..."; none when the output is not of that form.
[[nodiscard]] std::optional<ProxySetting> parseProxySetting(const QString &output);
// "-getproxybypassdomains": one domain a line, or the sentence "There aren't
// any bypass domains set on <service>." for none.
[[nodiscard]] QStringList parseBypassDomains(const QString &output);
// The arguments that set a list: each item its own argument, "Empty" for none.
[[nodiscard]] QStringList listArguments(const QStringList &items);

// The proxies and bypass domains of one service; none when a read failed.
[[nodiscard]] QCoro::Task<std::optional<ServiceProxySettings>> readProxySettings(QString service);

} // namespace common::network_setup

#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtNetwork/QSslConfiguration>

#include <qcoro/qcorotask.h>

#include "qel_export.h"

class QNetworkAccessManager;
class QObject;

namespace common {

// What the proxy decision reads of the running application: whether the
// engine runs, and the mixed port of the configuration's engine patch.
struct ProxyRunState
{
    bool running = false;
    int mixedPort = 0;
};

// The one HTTP override of the process. Every HTTP request asks it whether
// to go directly or through the application's own local proxy, and every
// TLS connection trusts the system's roots plus the roots it was created
// with. Hosts of the account panel, sign-in and update downloads always go
// directly: they must work while the engine is stopped and must not loop
// through the proxy they help to configure.
//
// The host sets and the run-state source are process-wide and exist before
// any override is created; start-up fills them, then creates and installs
// the override.
class QEL_EXPORT KestrixHttpOverrides
{
public:
    using RunStateSource = std::function<ProxyRunState()>;

    explicit KestrixHttpOverrides(QSslConfiguration securityContext);
    // An override whose context a worker is still building.
    explicit KestrixHttpOverrides(QFuture<QSslConfiguration> pendingContext);

    // Builds an override on the system trust store plus the PEM certificates
    // at `assetPaths`, in order. A relative path names an application
    // resource (":/" + path). Raises common::Error when one cannot be loaded.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<KestrixHttpOverrides>> create(QStringList assetPaths);
    // The same override, its context built on a worker so that the start
    // does not wait for the system's roots to be read: it can be installed
    // at once, and the first request waits for the context when it comes
    // before it. Certificates that cannot be loaded are logged, and the
    // context keeps the system's roots.
    [[nodiscard]] static std::shared_ptr<KestrixHttpOverrides> createInBackground(QStringList assetPaths);

    // Waits for the context while a worker still builds it.
    [[nodiscard]] const QSslConfiguration &securityContext() const;

    // Makes the override the process's: its context becomes the default of
    // every TLS connection, and every URL request takes handleFindProxy's
    // decision. Other sockets (servers, raw TCP clients) are never proxied.
    static void install(std::shared_ptr<KestrixHttpOverrides> overrides);
    // Restores Qt's own defaults.
    static void uninstall();
    [[nodiscard]] static std::shared_ptr<KestrixHttpOverrides> current();

    // A client whose requests always use the installed override's security
    // context (whatever context a request asks for) and the proxy decision,
    // even when the client was made before the override was installed.
    [[nodiscard]] static QNetworkAccessManager *createHttpClient(QObject *parent = nullptr);
    // Requests of every such client, in the whole process, that have been
    // sent and have neither finished nor been discarded. Tests wait for the
    // network side to go quiet with it.
    [[nodiscard]] static int requestsInFlight();
    // Aborts every such request of the calling thread that is in flight:
    // each ends at once, so what awaits it resumes now, while its owner
    // still lives. The end of a run calls it before the objects
    // whose work awaits a reply go.
    static void abortRequestsInFlight();

    // "DIRECT" or "PROXY localhost:" + the mixed port.
    [[nodiscard]] static QString handleFindProxy(const QUrl &uri);
    static void setRunStateSource(RunStateSource source);

    static void setAuthHosts(const QStringList &urlsOrHosts);
    static void addAuthHost(const QString &urlOrHost);
    static void registerUpdateDownloadHosts(const QStringList &mirrors, const QString &url);
    static void clearUpdateDownloadHosts();
    [[nodiscard]] static QStringList authHosts();
    [[nodiscard]] static QStringList updateDownloadHosts();

    // The engine's DIRECT rules for `hosts`, in order; hosts that cannot
    // become a rule are left out.
    [[nodiscard]] static QStringList bypassRuleStrings(const QStringList &hosts);
    // The host of a URL, or the text itself when it holds no "://".
    [[nodiscard]] static QString extractHost(const QString &text);

    // Empties the host sets and forgets the run-state source.
    static void resetHosts();

private:
    [[nodiscard]] static std::optional<QString> _normalizeHost(const QString &text);
    [[nodiscard]] static std::optional<QString> _bypassRuleFor(const QString &host);

    mutable QFuture<QSslConfiguration> _pendingContext;
    mutable std::once_flag _contextTaken;
    // Empty until taken: a default-made context would load the TLS back end
    // on the thread that makes the override.
    mutable std::optional<QSslConfiguration> _securityContext;
};

// The address without user information, query and fragment, for log lines
// and error texts; a dropped query shows as "?<redacted>".
[[nodiscard]] QString loggableUrl(const QUrl &url);

} // namespace common

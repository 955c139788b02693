/*
 * Decides for each URL request whether it goes directly or through the local proxy, and supplies
 * the TLS context with the added roots. The host lists, the run-state source and the installed
 * override sit in one process-wide state behind a mutex. A client from createHttpClient asks
 * handleFindProxy through its proxy factory, puts the installed context on the request and enters
 * the reply in a second locked list, from which abortRequestsInFlight works. The last functions
 * turn hosts into DIRECT rule lines for the engine.
 */
#include "kestrix_http_overrides.h"

#include <mutex>
#include <vector>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxyFactory>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslCertificate>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "common/common_print.h"
#include "common/constants.h"
#include "common/future_ext.h"
#include "common/system_roots.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

struct OverrideState
{
    // Guards all the fields below. It is not recursive, so no code holding it may call a function
    // of this file that locks it again.
    std::mutex mutex;
    QStringList authHosts;
    QStringList updateDownloadHosts;
    // The hosts that registerUpdateDownloadHosts itself put into authHosts, so that
    // clearUpdateDownloadHosts can take out those and leave the ones that were there before.
    QStringList updateAddedAuthHosts;
    KestrixHttpOverrides::RunStateSource runStateSource;
    std::shared_ptr<KestrixHttpOverrides> installed;
    // Qt's default as it was before the first replacement; empty while nothing has been replaced.
    std::optional<QSslConfiguration> qtDefaultContext;
};

OverrideState &state()
{
    static OverrideState shared;
    return shared;
}

// The replies in flight: counted for the tests, aborted at the end of a run.
struct InFlightReplies
{
    std::mutex mutex;
    std::vector<QNetworkReply *> replies;
};

InFlightReplies &inFlightReplies()
{
    static InFlightReplies shared;
    return shared;
}

// Counts its reply, whose child it is, as in flight until the reply
// finishes or goes, whichever comes first (a reply whose signals were cut
// still goes). Connected before the caller can connect, so the count drops
// before the caller's own handler of the end runs.
class InFlightMark final : public QObject
{
public:
    explicit InFlightMark(QNetworkReply *reply) : QObject(reply), _reply(reply)
    {
        {
            std::lock_guard lock(inFlightReplies().mutex);
            inFlightReplies().replies.push_back(reply);
        }
        connect(reply, &QNetworkReply::finished, this, &InFlightMark::end);
    }
    ~InFlightMark() override { end(); }

    void end()
    {
        // Both the finished signal and the destructor arrive here; the flag turns the second
        // arrival into a no-op.
        if (_counted) {
            _counted = false;
            std::lock_guard lock(inFlightReplies().mutex);
            // The pointer is only compared, never followed: when the reply deletes its children,
            // its own derived part is already destroyed.
            std::erase(inFlightReplies().replies, _reply);
        }
    }

private:
    QNetworkReply *_reply;
    bool _counted = true;
};

void appendUnique(QStringList &list, const QString &value)
{
    if (!list.contains(value)) {
        list.append(value);
    }
}

QNetworkProxy proxyForDirective(const QString &directive)
{
    if (directive.startsWith(http::proxyDirectivePrefix)) {
        // "PROXY localhost:7890" gives port 7890; text that is no number would give 0.
        const int port = QStringView(directive).mid(http::proxyDirectivePrefix.size()).toInt();
        return QNetworkProxy(QNetworkProxy::HttpProxy, u"localhost"_s, static_cast<quint16>(port));
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// Answers URL requests with the override's decision; never proxies anything else.
class OverrideProxyFactory final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // An application-wide factory is also asked about plain sockets and servers, which have no
        // URL to decide on.
        if (query.queryType() != QNetworkProxyQuery::UrlRequest) {
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        }
        return {proxyForDirective(KestrixHttpOverrides::handleFindProxy(query.url()))};
    }
};

// Puts the installed override's security context on every request.
class OverrideNetworkAccessManager final : public QNetworkAccessManager
{
public:
    explicit OverrideNetworkAccessManager(QObject *parent) : QNetworkAccessManager(parent)
    {
        // The manager owns the factory. Having its own, it follows the override's decision whether
        // or not an application-wide factory is set.
        setProxyFactory(new OverrideProxyFactory);
    }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &original, QIODevice *outgoingData) override
    {
        QNetworkRequest request(original);
        // Looked up for each request, not once per client. The shared pointer keeps the override
        // alive during the call even if another thread uninstalls it; with none installed the
        // request keeps its own configuration. The call below may block until the worker has built
        // the context.
        if (const auto overrides = KestrixHttpOverrides::current()) {
            request.setSslConfiguration(overrides->securityContext());
        }
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
        new InFlightMark(reply);
        return reply;
    }
};

// A colon alone chooses the family, and isIpv6 is set even when the parse then fails. Characters
// outside Latin-1 become "?", which inet_pton rejects, as it does short forms such as "10.1".
bool isIpAddress(const QString &text, bool &isIpv6)
{
    const QByteArray bytes = text.toLatin1();
    if (text.contains(u':')) {
        in6_addr address{};
        isIpv6 = true;
        return ::inet_pton(AF_INET6, bytes.constData(), &address) == 1;
    }
    in_addr address{};
    isIpv6 = false;
    return ::inet_pton(AF_INET, bytes.constData(), &address) == 1;
}

// The default context trusting the system's roots plus the PEM certificates
// at `assetPaths`. Reads the system's roots: runs on a worker at start.
QSslConfiguration securityContextWith(const QStringList &assetPaths)
{
#if defined(Q_OS_LINUX)
    QList<QSslCertificate> roots = systemRootCertificates();
#else
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
#endif
    for (const QString &asset : assetPaths) {
        // "certs/a.pem" becomes ":/certs/a.pem", while ":/a.pem" and "/etc/a.pem" stay as they
        // are.
        const QString path = asset.startsWith(u':') || asset.startsWith(u'/') ? asset : u":/"_s + asset;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw Error(u"cannot load the certificate "_s + asset + u": "_s + file.errorString());
        }
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        // fromData reports unusable content as an empty list, not as an error, so it has to be
        // checked here.
        if (certificates.isEmpty()) {
            throw Error(u"no PEM certificate in "_s + asset);
        }
        roots += certificates;
    }
    // Starts from the current default so that only the list of trusted roots differs from it.
    QSslConfiguration context = QSslConfiguration::defaultConfiguration();
    context.setCaCertificates(roots);
    return context;
}

} // namespace

QString loggableUrl(const QUrl &url)
{
    QString text = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (url.hasQuery()) {
        text += u"?<redacted>"_s;
    }
    return text;
}

KestrixHttpOverrides::KestrixHttpOverrides(QSslConfiguration securityContext)
    : _securityContext(std::move(securityContext))
{ }

KestrixHttpOverrides::KestrixHttpOverrides(QFuture<QSslConfiguration> pendingContext)
    : _pendingContext(std::move(pendingContext))
{ }

// Nothing is awaited inside, so the files are read on the calling thread; a loading error travels
// in the task and is raised where the caller awaits it.
QCoro::Task<std::shared_ptr<KestrixHttpOverrides>> KestrixHttpOverrides::create(QStringList assetPaths)
{
    co_return std::make_shared<KestrixHttpOverrides>(securityContextWith(assetPaths));
}

std::shared_ptr<KestrixHttpOverrides> KestrixHttpOverrides::createInBackground(QStringList assetPaths)
{
    return std::make_shared<KestrixHttpOverrides>(QtConcurrent::run([assetPaths] {
        // The error is handled on the worker so that the future still ends with a usable
        // configuration. It is all or nothing: if the second of two certificates fails, the first
        // is not added either.
        try {
            return securityContextWith(assetPaths);
        } catch (const Error &error) {
            commonPrint().log(u"the HTTP override keeps the system's roots: "_s + error.message(), LogLevel::error);
            return QSslConfiguration::defaultConfiguration();
        }
    }));
}

const QSslConfiguration &KestrixHttpOverrides::securityContext() const
{
    // Callers that arrive together wait here until one of them has taken the context; result()
    // blocks until the worker is done. Afterwards the member is not written again, so the returned
    // reference stays valid as long as the override lives.
    std::call_once(_contextTaken, [this] {
        if (_pendingContext.isValid()) {
            _securityContext = _pendingContext.result();
            _pendingContext = {};
        } else if (!_securityContext) {
            // Reached only when the override was made from an invalid future.
            _securityContext.emplace();
        }
    });
    return *_securityContext;
}

namespace {

// Makes the context the process-wide default, keeping Qt's own the first
// time for uninstall(). Reading Qt's default loads the TLS back end: this
// happens when the override's context is ready, not when it is installed.
void replaceDefaultContext(const QSslConfiguration &context)
{
    OverrideState &shared = state();
    {
        std::lock_guard lock(shared.mutex);
        // Saving on each call would record an earlier override's context as Qt's own, and
        // uninstall() would then restore the wrong one.
        if (!shared.qtDefaultContext) {
            shared.qtDefaultContext = QSslConfiguration::defaultConfiguration();
        }
    }
    QSslConfiguration::setDefaultConfiguration(context);
}

} // namespace

void KestrixHttpOverrides::install(std::shared_ptr<KestrixHttpOverrides> overrides)
{
    OverrideState &shared = state();
    {
        std::lock_guard lock(shared.mutex);
        // Stored before the default context is touched, because the continuation below compares
        // its override with current(). A null override empties this slot and leaves the default
        // context as it is.
        shared.installed = overrides;
    }
    // Once securityContext() has taken the future it is no longer valid, so such an override goes
    // to the second branch.
    if (overrides && overrides->_pendingContext.isValid() && !overrides->_pendingContext.isFinished()) {
        // The default context follows once the worker is done, unless
        // another override came first.
        const std::weak_ptr<KestrixHttpOverrides> pending = overrides;
        // With the application object as context, the continuation runs on that object's thread.
        // The weak pointer keeps a replaced override from living on just for this.
        overrides->_pendingContext.then(QCoreApplication::instance(), [pending](const QSslConfiguration &) {
            const std::shared_ptr<KestrixHttpOverrides> ready = pending.lock();
            if (ready && current() == ready) {
                replaceDefaultContext(ready->securityContext());
            }
        });
    } else if (overrides) {
        replaceDefaultContext(overrides->securityContext());
    }
    // Qt takes ownership and deletes the factory set before. This one serves managers that were
    // not made by createHttpClient.
    QNetworkProxyFactory::setApplicationProxyFactory(new OverrideProxyFactory);
}

void KestrixHttpOverrides::uninstall()
{
    OverrideState &shared = state();
    std::optional<QSslConfiguration> original;
    {
        std::lock_guard lock(shared.mutex);
        shared.installed.reset();
        // Emptying the slot lets a later install save Qt's default afresh; if it was already
        // empty, the default was not replaced and is left alone.
        original = std::exchange(shared.qtDefaultContext, std::nullopt);
    }
    if (original) {
        QSslConfiguration::setDefaultConfiguration(*original);
    }
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
}

std::shared_ptr<KestrixHttpOverrides> KestrixHttpOverrides::current()
{
    std::lock_guard lock(state().mutex);
    return state().installed;
}

QNetworkAccessManager *KestrixHttpOverrides::createHttpClient(QObject *parent)
{
    return new OverrideNetworkAccessManager(parent);
}

int KestrixHttpOverrides::requestsInFlight()
{
    std::lock_guard lock(inFlightReplies().mutex);
    return static_cast<int>(inFlightReplies().replies.size());
}

void KestrixHttpOverrides::abortRequestsInFlight()
{
    // The list is copied and the lock released before any abort: abort() emits finished, whose
    // handler InFlightMark::end locks the same mutex and would deadlock.
    std::vector<QPointer<QNetworkReply>> mine;
    {
        std::lock_guard lock(inFlightReplies().mutex);
        for (QNetworkReply *reply : inFlightReplies().replies) {
            // A reply may only be used on the thread it lives in, so those of other threads are
            // left running.
            if (reply->thread() == QThread::currentThread()) {
                mine.emplace_back(reply);
            }
        }
    }
    // Each abort ends its reply at once, and whoever awaited it resumes
    // here, which may start or end other requests: the copy holds guarded
    // pointers.
    for (const QPointer<QNetworkReply> &reply : mine) {
        // Null when an earlier abort in this loop led to the deletion of this reply.
        if (reply) {
            reply->abort();
        }
    }
}

// The checks run from fixed to variable: the loopback address, then the listed hosts, then the run
// state. A listed host therefore goes directly even while the engine runs.
QString KestrixHttpOverrides::handleFindProxy(const QUrl &uri)
{
    const QString host = uri.host();
    if (host == u"127.0.0.1"_s) {
        return http::directDirective;
    }
    RunStateSource source;
    {
        std::lock_guard lock(state().mutex);
        // The match is on the whole text: an entry "example.com" does not cover "api.example.com".
        if (state().authHosts.contains(host)) {
            return http::directDirective;
        }
        // Copied so that it is called without the lock; a source that itself uses this class would
        // otherwise deadlock.
        source = state().runStateSource;
    }
    // Without a source the engine counts as stopped, and the answer is direct.
    const ProxyRunState run = source ? source() : ProxyRunState{};
    commonPrint().log(u"find "_s + loggableUrl(uri) + u" proxy:"_s + (run.running ? u"true"_s : u"false"_s));
    if (run.running) {
        // A mixed port of 7890 gives "PROXY localhost:7890", which proxyForDirective takes apart
        // again.
        return http::proxyDirectivePrefix + QString::number(run.mixedPort);
    }
    return http::directDirective;
}

void KestrixHttpOverrides::setRunStateSource(RunStateSource source)
{
    std::lock_guard lock(state().mutex);
    state().runStateSource = std::move(source);
}

QString KestrixHttpOverrides::extractHost(const QString &text)
{
    if (text.isEmpty()) {
        return {};
    }
    if (!text.contains(u"://"_s)) {
        return text;
    }
    // Strict mode refuses a malformed address instead of repairing it; the empty result makes the
    // callers skip the entry.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

void KestrixHttpOverrides::setAuthHosts(const QStringList &urlsOrHosts)
{
    // One lock spans the clearing and the refill, so no request sees a half-filled list.
    std::lock_guard lock(state().mutex);
    state().authHosts.clear();
    for (const QString &entry : urlsOrHosts) {
        const QString host = extractHost(entry);
        if (!host.isEmpty()) {
            appendUnique(state().authHosts, host);
        }
    }
}

void KestrixHttpOverrides::addAuthHost(const QString &urlOrHost)
{
    const QString host = extractHost(urlOrHost);
    if (host.isEmpty()) {
        return;
    }
    std::lock_guard lock(state().mutex);
    appendUnique(state().authHosts, host);
}

void KestrixHttpOverrides::registerUpdateDownloadHosts(const QStringList &mirrors, const QString &url)
{
    QStringList entries{url};
    entries += mirrors;
    std::lock_guard lock(state().mutex);
    OverrideState &shared = state();
    for (const QString &entry : entries) {
        const QUrl parsed(entry, QUrl::StrictMode);
        const QString scheme = parsed.scheme();
        // Unlike addAuthHost, this takes full web addresses only: a bare "mirror.example" has no
        // scheme and is skipped.
        if (!parsed.isValid() || (scheme != u"https"_s && scheme != u"http"_s) || parsed.host().isEmpty()) {
            continue;
        }
        const QString host = parsed.host();
        // If authHosts holds a, registering a and b notes only b as added, so clearing later
        // removes b and keeps a.
        if (!shared.authHosts.contains(host)) {
            shared.authHosts.append(host);
            appendUnique(shared.updateAddedAuthHosts, host);
        }
        appendUnique(shared.updateDownloadHosts, host);
    }
}

void KestrixHttpOverrides::clearUpdateDownloadHosts()
{
    std::lock_guard lock(state().mutex);
    OverrideState &shared = state();
    for (const QString &host : std::as_const(shared.updateAddedAuthHosts)) {
        shared.authHosts.removeAll(host);
    }
    shared.updateAddedAuthHosts.clear();
    shared.updateDownloadHosts.clear();
}

QStringList KestrixHttpOverrides::authHosts()
{
    std::lock_guard lock(state().mutex);
    return state().authHosts;
}

QStringList KestrixHttpOverrides::updateDownloadHosts()
{
    std::lock_guard lock(state().mutex);
    return state().updateDownloadHosts;
}

// The installed override and its context stay. With no source left, handleFindProxy answers direct
// for each host until a new one is set.
void KestrixHttpOverrides::resetHosts()
{
    std::lock_guard lock(state().mutex);
    state().authHosts.clear();
    state().updateDownloadHosts.clear();
    state().updateAddedAuthHosts.clear();
    state().runStateSource = {};
}

std::optional<QString> KestrixHttpOverrides::_normalizeHost(const QString &text)
{
    QString host = text.trimmed();
    // "[::1]" becomes "::1", the form that inet_pton and the rule need.
    if (host.startsWith(u'[') && host.endsWith(u']') && host.size() >= 2) {
        host = host.mid(1, host.size() - 2);
    }
    // A percent sign, as in the zone of "fe80::1%eth0", has no place in a rule, so the host is
    // refused, not shortened.
    if (host.contains(u'%')) {
        return std::nullopt;
    }
    return host;
}

std::optional<QString> KestrixHttpOverrides::_bypassRuleFor(const QString &host)
{
    const std::optional<QString> normalized = _normalizeHost(host);
    if (!normalized || normalized->isEmpty()) {
        return std::nullopt;
    }
    bool isIpv6 = false;
    if (isIpAddress(*normalized, isIpv6)) {
        // The full prefix length limits the rule to one address: "2001:db8::1" gives
        // "IP-CIDR6,2001:db8::1/128,DIRECT,no-resolve".
        return isIpv6 ? u"IP-CIDR6,"_s + *normalized + u"/128,DIRECT,no-resolve"_s
                      : u"IP-CIDR,"_s + *normalized + u"/32,DIRECT,no-resolve"_s;
    }
    // Addresses were dealt with above, so a colon here means a port or a broken IPv6 address, and
    // a slash means a path or a range.
    if (normalized->contains(u':') || normalized->contains(u'/') || normalized->contains(u'[')) {
        return std::nullopt;
    }
    // The host comes from outside (update mirrors): it must stay one field of the rule line.
    for (const QChar c : *normalized) {
        if (c == u',' || c.isSpace() || c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    return u"DOMAIN,"_s + *normalized + u",DIRECT"_s;
}

// Duplicate hosts give duplicate rules; nothing is merged here.
QStringList KestrixHttpOverrides::bypassRuleStrings(const QStringList &hosts)
{
    QStringList rules;
    for (const QString &host : hosts) {
        if (const auto rule = _bypassRuleFor(host)) {
            rules.append(*rule);
        }
    }
    return rules;
}

} // namespace common

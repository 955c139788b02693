/*
 * Keeps the installation identity between runs and posts registrations and heartbeats to the
 * statistics server. The identity is split in two: FileOperationsStore puts the id, start time and
 * counters in a small JSON file and the credential in the credential store, and read() joins them
 * again. HttpOperationsApi sends both kinds of request through _post(), which checks the origin,
 * sends the body and turns each kind of failure into its own exception. Its state sits in a shared
 * block that running requests hold too, so they can end in order after the client object is gone.
 * close() is final: later requests fail as cancelled.
 */
#include "operations_io.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

#include "analytics/operations_constants.h"
#include "common/app_path.h"
#include "common/credential_store.h"
#include "common/exceptions.h"
#include "common/kestrix_http_overrides.h"
#include "common/private_file.h"
#include "common/random_source.h"
#include "common/request.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace analytics {

namespace {

// An absent value becomes an explicit JSON null, so the key stays in the object.
Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

bool isValidCredential(const QString &credential)
{
    // The length counts UTF-16 units, as QString::size() does; 1 to 256 pass.
    return !credential.isEmpty() && credential.size() <= limits::maxCredentialLength;
}

} // namespace

QString isoUtc(const QDateTime &time)
{
    // The pattern carries no zone, so the time must be converted to UTC before the literal "Z" is
    // added: 09:09:10.123 at +01:00 is written as 08:09:10.123Z.
    return time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s) + u"Z"_s;
}

OperationsIdentity OperationsIdentity::create()
{
    OperationsIdentity identity;
    // 32 random bytes give 64 lower-case hexadecimal digits, the form that
    // FileOperationsStore::parse() demands when the file is read back.
    identity.installationId = QString::fromLatin1(common::SecureRandomSource::instance().bytes(32).toHex());
    identity.firstStartedAt = common::scheduler().now();
    return identity;
}

Json OperationsGeo::toJson() const
{
    Json json = Json::object();
    json["country"] = country.toStdString();
    json["province"] = optionalText(province);
    json["city"] = optionalText(city);
    json["isp_category"] = ispCategory.toStdString();
    json["isp_name"] = optionalText(ispName);
    json["source"] = source.toStdString();
    json["observed_at"] = isoUtc(observedAt).toStdString();
    return json;
}

// A type of its own lets a caller tell a refused credential from a network failure; the status
// code stays available through statusCode().
OperationsCredentialRejected::OperationsCredentialRejected(int statusCode)
    : common::Error(u"the statistics server rejected the credential ("_s + QString::number(statusCode) + u")"_s),
      _statusCode(statusCode)
{ }

// --- The identity file ------------------------------------------------------

QCoro::Task<std::shared_ptr<FileOperationsStore>> FileOperationsStore::create()
{
    const QString home = co_await common::appPath().homeDirPath();
    const QString directory = home + u"/"_s + directoryName;
    // The directory is made before the store exists, so write() can count on it being there.
    if (const std::optional<QString> error = common::ensurePrivateDirectory(directory)) {
        throw common::Error(u"the statistics directory cannot be made: "_s + *error);
    }
    co_return std::make_shared<FileOperationsStore>(directory);
}

FileOperationsStore::FileOperationsStore(QString directory) : _directory(std::move(directory)) { }

QString FileOperationsStore::filePath() const
{
    return _directory + u"/"_s + identityFileName;
}

std::optional<OperationsIdentity> FileOperationsStore::parse(const QByteArray &text)
{
    // With exceptions switched off, broken JSON yields a discarded value, which is not an object
    // and so ends in "none" below.
    const Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    OperationsIdentity identity;
    const auto id = json.find("installation_id");
    static const QRegularExpression idPattern(u"^[a-f0-9]{64}$"_s);
    if (id == json.end() || !id->is_string()
        || !idPattern.match(QString::fromStdString(id->get<std::string>())).hasMatch()) {
        return std::nullopt;
    }
    identity.installationId = QString::fromStdString(id->get<std::string>());
    const auto started = json.find("first_started_at");
    if (started == json.end() || !started->is_string()) {
        return std::nullopt;
    }
    // Reads the form isoUtc() writes, milliseconds included.
    identity.firstStartedAt =
        QDateTime::fromString(QString::fromStdString(started->get<std::string>()), Qt::ISODateWithMs);
    if (!identity.firstStartedAt.isValid()) {
        return std::nullopt;
    }
    const auto sequence = json.find("sequence");
    if (sequence == json.end() || !sequence->is_number_integer()) {
        return std::nullopt;
    }
    // nlohmann::json keeps parsed non-negative integers as unsigned. They are compared before the
    // conversion to qint64, so the range test does not depend on how a value beyond the signed
    // range converts. The check after the conversion catches negative numbers.
    if (sequence->is_number_unsigned() && sequence->get<std::uint64_t>() >= std::uint64_t(limits::maxSequence)) {
        return std::nullopt;
    }
    identity.sequence = sequence->get<qint64>();
    if (identity.sequence < 0 || identity.sequence >= limits::maxSequence) {
        return std::nullopt;
    }
    const auto credential = json.find("credential");
    // A missing or null credential is the normal case, since serialize() writes null. An empty
    // text or another type makes the whole identity invalid.
    if (credential != json.end() && !credential->is_null()) {
        if (!credential->is_string() || credential->get_ref<const std::string &>().empty()) {
            return std::nullopt;
        }
        identity.credential = QString::fromStdString(credential->get<std::string>());
    }
    const auto attempted = json.find("registration_attempted");
    // Unlike the fields above, a missing or mistyped flag does not reject the identity; it reads
    // as false.
    identity.registrationAttempted = attempted != json.end() && attempted->is_boolean() && attempted->get<bool>();
    return identity;
}

QByteArray FileOperationsStore::serialize(const OperationsIdentity &identity)
{
    Json json = Json::object();
    json["installation_id"] = identity.installationId.toStdString();
    json["first_started_at"] = isoUtc(identity.firstStartedAt).toStdString();
    // parse() takes null as "no credential", so a round trip through the file loses the credential
    // alone, and read() fetches that from the store.
    json["credential"] = nullptr;
    json["sequence"] = identity.sequence;
    json["registration_attempted"] = identity.registrationAttempted;
    return QByteArray::fromStdString(json.dump());
}

// Returning none means there is no usable identity; throwing means one may exist but could not be
// read. A caller must keep the two apart, or a passing read error would look like a new
// installation.
QCoro::Task<std::optional<OperationsIdentity>> FileOperationsStore::read()
{
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.exists()) {
        co_return std::nullopt;
    }
    // Checked before reading, so that an oversized file is not loaded at all. The size is tested
    // again on the bytes read, because the file can change in between.
    if (info.size() > limits::maxIdentityFileBytes) {
        co_return std::nullopt;
    }
    const common::FileReadResult file = common::readRegularFile(path);
    // The file can also vanish after the exists() check; that counts as no identity, not as an
    // error.
    if (file.status == common::FileReadResult::Status::missing) {
        co_return std::nullopt;
    }
    if (file.status == common::FileReadResult::Status::failed) {
        throw common::Error(u"the statistics identity cannot be read: "_s + file.error);
    }
    if (file.bytes.size() > limits::maxIdentityFileBytes) {
        co_return std::nullopt;
    }
    std::optional<OperationsIdentity> identity = parse(file.bytes);
    if (!identity) {
        co_return std::nullopt;
    }
    // The credential store wins over a credential found in the file. When the store has no item,
    // the one parse() took from the file, if there was one, stays in place.
    const common::CredentialRead stored = common::credentialStore().readChecked(credentialKey);
    switch (stored.status) {
    case common::CredentialRead::Status::failed:
        throw common::Error(u"the statistics credential cannot be read"_s);
    case common::CredentialRead::Status::found:
        if (stored.value.isEmpty()) {
            co_return std::nullopt;
        }
        identity->credential = stored.value;
        break;
    case common::CredentialRead::Status::missing:
        break;
    }
    co_return identity;
}

QCoro::Task<void> FileOperationsStore::write(OperationsIdentity identity)
{
    common::CredentialStore &store = common::credentialStore();
    // The store is written before the file. If the file still holds the credential in clear and
    // the store fails, the throw below leaves that file untouched and the credential is not lost.
    // An identity without a credential removes the stored item, so an old one cannot come back at
    // the next read().
    const bool stored =
        identity.credential ? store.write(credentialKey, *identity.credential) : store.remove(credentialKey);
    if (!stored) {
        throw common::Error(u"the statistics credential cannot be stored"_s);
    }
    // Mode 0600 lets only the owner read and write the file.
    if (const std::optional<QString> error = common::writeFileAtomically(filePath(), serialize(identity), 0600)) {
        throw common::Error(u"the statistics identity cannot be written: "_s + *error);
    }
    co_return;
}

// --- The statistics client --------------------------------------------------

struct HttpOperationsApi::Shared
{
    OriginSource origin;
    std::unique_ptr<QNetworkAccessManager> client;
    // The token of the latest heartbeat still running; empty when there is none to cancel.
    std::optional<common::CancelToken> currentHeartbeat;
    // Which heartbeat the current handle belongs to.
    quint64 currentSerial = 0;
    // Incremented before use, so the first heartbeat gets 1 and the initial currentSerial of 0
    // matches none.
    quint64 nextSerial = 0;
    // Aborts every request when the client closes.
    common::CancelToken closing;
    bool closed = false;
};

bool isPlainHttpsOrigin(const QUrl &origin)
{
    // A path or a port does not fail the test; _post() replaces the path anyway.
    return origin.isValid() && origin.scheme() == u"https" && !origin.host().isEmpty() && origin.userInfo().isEmpty()
           && !origin.hasQuery() && !origin.hasFragment();
}

HttpOperationsApi::HttpOperationsApi(OriginSource origin) : _shared(std::make_shared<Shared>())
{
    _shared->origin = std::move(origin);
    _shared->client.reset(common::KestrixHttpOverrides::createHttpClient());
}

HttpOperationsApi::~HttpOperationsApi()
{
    close();
}

// Static, with the state passed by value: the coroutine frame owns its share and does not touch
// the client object, which may be destroyed during a wait.
QCoro::Task<QByteArray> HttpOperationsApi::_post(std::shared_ptr<Shared> shared, QString path, Json body,
                                                 std::optional<QString> credential,
                                                 std::optional<common::CancelToken> token)
{
    QUrl origin = co_await shared->origin();
    if (!isPlainHttpsOrigin(origin)) {
        throw common::Error(texts::httpsOriginRequired);
    }
    // Tested after the wait for the origin, because close() may have run meanwhile and released
    // the client.
    if (shared->closed || !shared->client) {
        throw common::NetworkException(common::NetworkException::Kind::cancelled, u"the statistics client is closed"_s);
    }
    QUrl target = origin;
    target.setPath(path);
    QNetworkRequest request(target);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    if (credential) {
        request.setRawHeader(credentialHeader, credential->toUtf8());
    }
    // A redirect is not followed, so the body and credential header go to the checked origin
    // alone; a 3xx answer ends as badResponse below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // One token joins two reasons to stop: the closing client and, for heartbeats,
    // cancelHeartbeat(). The exchange has to watch just this one.
    common::CancelToken abort;
    const auto closingRegistration = shared->closing.onCancel([abort]() mutable { abort.cancel(); });
    std::optional<common::CancelToken::Registration> heartbeatRegistration;
    if (token) {
        heartbeatRegistration = token->onCancel([abort]() mutable { abort.cancel(); });
    }
    const QByteArray text = QByteArray::fromStdString(body.dump());
    auto exchange =
        common::exchange(shared->client.get(), request, QByteArrayLiteral("POST"), text, abort, limits::requestTimeout);
    const common::HttpExchangeOutcome outcome = co_await std::move(exchange);
    // The closing token outlives the request, so the callback is taken off again; otherwise one
    // would pile up for each request sent.
    shared->closing.removeCallback(closingRegistration);
    if (token && heartbeatRegistration) {
        token->removeCallback(*heartbeatRegistration);
    }
    using Kind = common::NetworkException::Kind;
    // The order matters: cancellation and timeout are told apart before the status code is looked
    // at. 401 and 409 are then taken out ahead of the general test for codes outside 200 to 299,
    // and 0 stands for no HTTP answer.
    if (outcome.cancelled) {
        throw common::NetworkException(Kind::cancelled, u"the statistics request was cancelled"_s);
    }
    if (outcome.timedOut) {
        throw common::NetworkException(Kind::timeout, u"the statistics server did not answer in time"_s);
    }
    if (outcome.statusCode == 401 || outcome.statusCode == 409) {
        throw OperationsCredentialRejected(outcome.statusCode);
    }
    if (outcome.statusCode == 0) {
        throw common::NetworkException(Kind::connection, common::redactedErrorText(outcome.errorText, target));
    }
    if (outcome.statusCode < 200 || outcome.statusCode > 299) {
        throw common::NetworkException(Kind::badResponse,
                                       u"the statistics server answered "_s + QString::number(outcome.statusCode),
                                       outcome.statusCode);
    }
    co_return outcome.body;
}

// Expects {"data": {"credential": "..."}}. Broken JSON, a missing level, a wrong type or a bad
// length all fall through to the same error at the end.
QCoro::Task<QString> HttpOperationsApi::registerInstallation(Json body)
{
    const std::shared_ptr<Shared> shared = _shared;
    auto request = _post(shared, registerPath, std::move(body), std::nullopt, std::nullopt);
    const QByteArray reply = co_await std::move(request);
    const Json json = Json::parse(reply.constData(), reply.constData() + reply.size(), nullptr, false);
    if (json.is_object()) {
        const auto data = json.find("data");
        if (data != json.end() && data->is_object()) {
            const auto credential = data->find("credential");
            if (credential != data->end() && credential->is_string()) {
                const QString text = QString::fromStdString(credential->get<std::string>());
                if (isValidCredential(text)) {
                    co_return text;
                }
            }
        }
    }
    throw common::Error(texts::invalidCredential);
}

// The serial guards the cleanup when heartbeats overlap. If heartbeat 1 is still running when
// heartbeat 2 starts, currentSerial becomes 2; when 1 ends, its serial no longer matches and the
// token of 2 stays cancellable.
QCoro::Task<void> HttpOperationsApi::heartbeat(QString credential, Json body)
{
    const std::shared_ptr<Shared> shared = _shared;
    common::CancelToken token;
    const quint64 serial = ++shared->nextSerial;
    shared->currentHeartbeat = token;
    shared->currentSerial = serial;
    // The failure is held back so that the cleanup below runs after success and failure alike, and
    // is then thrown on unchanged.
    std::exception_ptr failure;
    try {
        auto request = _post(shared, heartbeatPath, std::move(body), credential, token);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (shared->currentHeartbeat && shared->currentSerial == serial) {
        shared->currentHeartbeat.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Registrations pass no token to _post(), so this does not stop them.
void HttpOperationsApi::cancelHeartbeat()
{
    if (_shared->currentHeartbeat) {
        // The token is taken out and the field cleared before cancelling, so code that runs as a
        // result of cancel() finds no current heartbeat.
        common::CancelToken token = *_shared->currentHeartbeat;
        _shared->currentHeartbeat.reset();
        token.cancel();
    }
}

void HttpOperationsApi::close()
{
    if (_shared->closed) {
        return;
    }
    // Set before the cancellation, so a request still waiting for its origin sees the closed
    // client when it resumes. A second call, such as the destructor's after an explicit close(),
    // returns above.
    _shared->closed = true;
    _shared->closing.cancel();
    if (_shared->client) {
        // Deletion waits for the event loop, since requests that were just aborted may still be
        // unwinding through the manager.
        _shared->client.release()->deleteLater();
    }
}

} // namespace analytics

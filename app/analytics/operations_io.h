#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "common/cancel_token.h"
#include "common/future_ext.h"

class QNetworkAccessManager;

// The installation identity, the observation records, the collaborators of
// the statistics service, the identity file and the statistics client.

namespace analytics {

using Json = nlohmann::ordered_json;

// "2025-03-01T08:09:10.123Z": UTC, milliseconds, a "Z".
[[nodiscard]] QString isoUtc(const QDateTime &time);

struct OperationsIdentity
{
    // 64 lower-case hexadecimal digits.
    QString installationId;
    QDateTime firstStartedAt;
    std::optional<QString> credential;
    qint64 sequence = 0;
    bool registrationAttempted = false;

    // A fresh id from the secure random source, created now.
    [[nodiscard]] static OperationsIdentity create();
};

struct OperationsGeo
{
    QString country;
    std::optional<QString> province;
    std::optional<QString> city;
    QString ispCategory;
    std::optional<QString> ispName;
    QString source;
    QDateTime observedAt;

    // The heartbeat's "geo" object.
    [[nodiscard]] Json toJson() const;
    bool operator==(const OperationsGeo &) const = default;
};

struct OperationsObservation
{
    std::optional<OperationsGeo> geo;
    QString status;
    QString reason;
    QDateTime observedAt;

    bool operator==(const OperationsObservation &) const = default;
};

// The statistics server answered 401 or 409: the credential is not valid.
class OperationsCredentialRejected : public common::Error
{
public:
    explicit OperationsCredentialRejected(int statusCode);
    [[nodiscard]] int statusCode() const { return _statusCode; }

private:
    int _statusCode;
};

class OperationsStore
{
public:
    virtual ~OperationsStore() = default;
    // None for no usable identity; raises for a file or credential item
    // that cannot be read.
    [[nodiscard]] virtual QCoro::Task<std::optional<OperationsIdentity>> read() = 0;
    // Raises when the file or the credential item cannot be written.
    virtual QCoro::Task<void> write(OperationsIdentity identity) = 0;
};

class OperationsApi
{
public:
    virtual ~OperationsApi() = default;
    [[nodiscard]] virtual QCoro::Task<QString> registerInstallation(Json body) = 0;
    virtual QCoro::Task<void> heartbeat(QString credential, Json body) = 0;
    virtual void cancelHeartbeat() = 0;
    virtual void close() = 0;
};

class OperationsNetworkProbe
{
public:
    virtual ~OperationsNetworkProbe() = default;
    [[nodiscard]] virtual bool directPathVerified() const = 0;
    // Never fails.
    [[nodiscard]] virtual QCoro::Task<OperationsObservation> observe() = 0;
    [[nodiscard]] virtual QCoro::Task<bool> revalidate() = 0;
    virtual void invalidate() = 0;
};

// The identity in "installation.json" of the "operations_analytics"
// directory, the credential in its own item of the credential store; the
// file always holds "credential" null. A file that still holds a credential
// in clear is read, and the next write moves it to the store.
class FileOperationsStore final : public OperationsStore
{
public:
    // Creates the directory (private to this user); raises common::Error
    // when it cannot.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<FileOperationsStore>> create();
    explicit FileOperationsStore(QString directory);

    [[nodiscard]] QCoro::Task<std::optional<OperationsIdentity>> read() override;
    QCoro::Task<void> write(OperationsIdentity identity) override;

    [[nodiscard]] QString filePath() const;

    // The identity in a file's JSON text; none when it is not valid.
    [[nodiscard]] static std::optional<OperationsIdentity> parse(const QByteArray &text);
    // The file's compact JSON text (credential null).
    [[nodiscard]] static QByteArray serialize(const OperationsIdentity &identity);

private:
    QString _directory;
};

// The statistics client, on an HTTP client of its own: 8 s limits, no
// redirects followed, "Accept" and "Content-Type" JSON, no user agent of the
// application's. Each request checks the origin first: https, a host, no
// user information, query or fragment; anything else fails with "Analytics
// requires an HTTPS panel origin" and nothing is sent.
class HttpOperationsApi final : public OperationsApi
{
public:
    using OriginSource = std::function<QCoro::Task<QUrl>()>;

    explicit HttpOperationsApi(OriginSource origin);
    ~HttpOperationsApi() override;

    // The credential of "data"."credential": a text of 1 to 256 characters.
    [[nodiscard]] QCoro::Task<QString> registerInstallation(Json body) override;
    QCoro::Task<void> heartbeat(QString credential, Json body) override;
    void cancelHeartbeat() override;
    void close() override;

private:
    struct Shared;
    static QCoro::Task<QByteArray> _post(std::shared_ptr<Shared> shared, QString path, Json body,
                                         std::optional<QString> credential, std::optional<common::CancelToken> token);

    std::shared_ptr<Shared> _shared;
};

// Whether the origin is a plain HTTPS origin.
[[nodiscard]] bool isPlainHttpsOrigin(const QUrl &origin);

} // namespace analytics

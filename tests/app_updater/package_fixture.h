#pragma once

// File helpers, signed update packages and a way to drive downloads on virtual time while
// the loopback transfers run in real time.
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <sodium.h>

#include "network_quiet.h"
#include "task_runner.h"
#include "transfers_at_rest.h"
#include "updater/update_models.h"
#include "virtual_scheduler.h"

namespace updater_testing {

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` over `path`, making its directory.
inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

// An Ed25519 key made for the test run.
struct SigningKey
{
    QByteArray publicKey;
    QByteArray secretKey;

    static const SigningKey &instance()
    {
        static const SigningKey key = [] {
            if (sodium_init() < 0) {
                std::abort();
            }
            SigningKey made;
            made.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
            made.secretKey.resize(crypto_sign_SECRETKEYBYTES);
            crypto_sign_keypair(reinterpret_cast<unsigned char *>(made.publicKey.data()),
                                reinterpret_cast<unsigned char *>(made.secretKey.data()));
            return made;
        }();
        return key;
    }
    [[nodiscard]] QString publicBase64() const { return QString::fromLatin1(publicKey.toBase64()); }

    // Base64 of the signature over the raw SHA-256 digest of `content`.
    [[nodiscard]] QString sign(const QByteArray &content) const
    {
        const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(digest.constData()),
                             static_cast<unsigned long long>(digest.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return QString::fromLatin1(signature.toBase64());
    }
};

// A release whose package is `content`, signed with the test key.
inline updater::AppUpdateInfo releaseOf(const QByteArray &content, qint64 build, const QString &url,
                                        const QList<QString> &mirrors = {})
{
    updater::AppUpdateInfo release;
    release.releaseId = build;
    release.version = QStringLiteral("2.0");
    release.build = build;
    release.package.url = url;
    release.package.mirrors = mirrors;
    release.package.size = content.size();
    release.package.sha256 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    release.package.signature = SigningKey::instance().sign(content);
    return release;
}

inline QByteArray patterned(qsizetype size, char seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    }
    return bytes;
}

// Runs real events until `done` holds, moving virtual time to the next due
// timer whenever everything waits on it: transfers run at loopback speed
// while time-outs stay virtual, and no time-out fires before the bytes sent
// ahead of it were read. False when `done` does not come within `limit` of
// virtual time, or real work does not settle within the real `settle`.
template<typename Predicate>
bool driveVirtual(testing_support::VirtualScheduler &time, Predicate done,
                  common::Duration limit = std::chrono::hours(1),
                  std::chrono::milliseconds settle = std::chrono::seconds(10))
{
    const qint64 end = time.nowMs() + limit.count();
    for (;;) {
        if (!testing_support::waitForQuiet([&] { return done() || waitsOnTimeOnly(); }, settle)) {
            return false;
        }
        if (done()) {
            return true;
        }
        if (time.nowMs() >= end) {
            return false;
        }
        if (time.pendingCount() == 0) {
            // Nothing left to move on virtual time: only real events can
            // still end it.
            return testing_support::waitUntil(done, settle);
        }
        time.advanceToNextTimer(end);
    }
}

} // namespace updater_testing

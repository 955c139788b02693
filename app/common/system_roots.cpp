/*
 * Collects root certificates from PEM files into one list without duplicates. Locations are first
 * resolved to distinct files, then the certificate blocks of those files are merged into one PEM
 * text, which is parsed in a single pass. Duplicates are dropped as text before parsing, so a
 * repeated certificate costs no second decode.
 */
#include "system_roots.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace common {

namespace {

constexpr QByteArrayView pemBegin = "-----BEGIN CERTIFICATE-----";
constexpr QByteArrayView pemEnd = "-----END CERTIFICATE-----";

// The canonical paths of the PEM files at `locations`, each once.
QStringList certificateFiles(const QStringList &locations)
{
    QStringList files;
    QSet<QString> seen;
    const auto add = [&](const QFileInfo &file) {
        // Empty for a missing file or a dangling link, which drops it here; links to the same file
        // resolve to one path.
        const QString path = file.canonicalFilePath();
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            files.append(path);
        }
    };
    for (const QString &location : locations) {
        const QFileInfo info(location);
        // A location that does not exist lands here as well and is then dropped by add.
        if (!info.isDir()) {
            add(info);
            continue;
        }
        QDirIterator entries(location, {u"*.pem"_s, u"*.crt"_s}, QDir::Files);
        while (entries.hasNext()) {
            add(entries.nextFileInfo());
        }
    }
    return files;
}

// Appends to `unique` each certificate block of the PEM `text` whose body is
// not in `seenBodies` yet, and notes the body there. A body is compared
// without line breaks or blanks: the same certificate, however wrapped.
void appendNewBlocks(QByteArrayView text, QSet<QByteArray> &seenBodies, QByteArray &unique)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = text.indexOf(pemBegin, from);
        if (begin < 0) {
            return;
        }
        // A block without an end marker stops the scan, keeping the blocks found before it.
        const qsizetype end = text.indexOf(pemEnd, begin + pemBegin.size());
        if (end < 0) {
            return;
        }
        // Moved on before the duplicate check, or the continue below would find the same block
        // forever.
        from = end + pemEnd.size();
        QByteArray body;
        // The slice is what lies between the markers: with begin 0 and end 31, the 27-byte begin
        // marker leaves 4 bytes, and "AB\nC" is compared as "ABC".
        for (const char byte : text.sliced(begin + pemBegin.size(), end - begin - pemBegin.size())) {
            if (byte != '\n' && byte != '\r' && byte != ' ' && byte != '\t') {
                body.append(byte);
            }
        }
        if (body.isEmpty() || seenBodies.contains(body)) {
            continue;
        }
        seenBodies.insert(body);
        // The block goes in with its markers and its own wrapping; the newline keeps the next
        // begin marker on a line of its own.
        unique.append(text.sliced(begin, from - begin));
        unique.append('\n');
    }
}

} // namespace

QStringList systemRootLocations()
{
    return {
        u"/etc/ssl/certs/"_s,
        u"/usr/lib/ssl/certs/"_s,
        u"/usr/share/ssl/"_s,
        u"/usr/local/ssl/"_s,
        u"/var/ssl/certs/"_s,
        u"/usr/local/ssl/certs/"_s,
        u"/etc/openssl/certs/"_s,
        u"/opt/openssl/certs/"_s,
        u"/etc/ssl/"_s,
        u"/etc/pki/tls/certs/ca-bundle.crt"_s,
        u"/usr/local/share/certs/ca-root-nss.crt"_s,
    };
}

QList<QSslCertificate> systemRootCertificates(const QStringList &locations)
{
    // Shared by all files, so a block is also recognised when it repeats in another file.
    QSet<QByteArray> seenBodies;
    QByteArray unique;
    for (const QString &path : certificateFiles(locations)) {
        QFile file(path);
        // A file that cannot be opened is skipped, and the others still count.
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            appendNewBlocks(text, seenBodies, unique);
        }
    }
    return unique.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromData(unique, QSsl::Pem);
}

} // namespace common

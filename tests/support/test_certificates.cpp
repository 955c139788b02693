/*
 * Makes a short-lived authority and a server certificate by running the openssl program in a
 * temporary directory, then loads the server's part into an SSL configuration. The steps hand
 * their results on as files, so their order matters: authority, server request, extensions,
 * signing, loading. A step that fails throws, and instance() keeps the finished result for later
 * callers.
 */
#include "test_certificates.h"

#include <stdexcept>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

// Throws with openssl's error output when it cannot start, runs longer than 60 seconds, crashes or
// returns a nonzero code.
void openssl(const QString &directory, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(u"openssl"_s, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("openssl " + arguments.join(u' ').toStdString()
                                 + " failed: " + process.readAllStandardError().toStdString());
    }
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

TestCertificates make()
{
    // Static, so the directory outlives this call: caPath points into it and is read by tests
    // later.
    static QTemporaryDir directory;
    const QString dir = directory.path();
    // The -nodes option leaves the keys unencrypted, so openssl does not stop to ask for a
    // passphrase.
    const QStringList ecKey{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    openssl(dir, QStringList{u"req"_s, u"-x509"_s} + ecKey
                     + QStringList{u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                                   u"/CN=Qel Test CA"_s, u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s,
                                   u"-addext"_s, u"keyUsage=critical,keyCertSign,cRLSign"_s});
    openssl(dir, QStringList{u"req"_s} + ecKey
                     + QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s,
                                   u"/CN=localhost"_s});
    QFile extensions(dir + u"/server.ext"_s);
    if (!extensions.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write server.ext");
    }
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk before the next openssl run reads it.
    extensions.close();
    openssl(dir,
            {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s, u"ca.key"_s,
             u"-CAcreateserial"_s, u"-out"_s, u"server.pem"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s});

    TestCertificates made;
    made.caPath = dir + u"/ca.pem"_s;
    made.serverConfiguration = QSslConfiguration::defaultConfiguration();
    made.serverConfiguration.setLocalCertificate(QSslCertificate(fileBytes(dir + u"/server.pem"_s), QSsl::Pem));
    made.serverConfiguration.setPrivateKey(QSslKey(fileBytes(dir + u"/server.key"_s), QSsl::Ec, QSsl::Pem));
    // The server asks its clients for no certificate.
    made.serverConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return made;
}

} // namespace

const TestCertificates &TestCertificates::instance()
{
    // If make() throws, the static stays uninitialised and the next call tries again.
    static const TestCertificates certificates = make();
    return certificates;
}

} // namespace testing_support

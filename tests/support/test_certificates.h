#pragma once

#include <QtCore/QString>
#include <QtNetwork/QSslConfiguration>

namespace testing_support {

// A certificate authority and a server certificate for 127.0.0.1 and
// localhost that it signed, made with openssl once per test program.
struct TestCertificates
{
    QString caPath; // PEM of the authority
    QSslConfiguration serverConfiguration; // certificate and key of the server

    [[nodiscard]] static const TestCertificates &instance();
};

} // namespace testing_support

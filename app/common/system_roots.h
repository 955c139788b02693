#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtNetwork/QSslCertificate>

namespace common {

// Where this system keeps the certificate authorities it trusts: the
// certificate directories the TLS back end looks roots up in, and the
// bundles of the systems that keep them in one file.
[[nodiscard]] QStringList systemRootLocations();

// The certificate authorities kept at `locations`: every certificate of the
// PEM files (".pem", ".crt") of each directory (not of its subdirectories)
// and of each file named. A file reached by several names is read once, and
// a certificate that several files hold (a system's bundle beside its one
// file per certificate) is parsed and kept once.
[[nodiscard]] QList<QSslCertificate> systemRootCertificates(const QStringList &locations = systemRootLocations());

} // namespace common

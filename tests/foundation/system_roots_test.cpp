/*
 * Checks that systemRootCertificates collects the certificates of the locations it is given, each
 * one once, and that without locations it gives the same set as Qt's TLS back end. The fixture
 * lays out a small store in a temporary directory; commonNames turns certificates into sorted
 * names that can be compared with what a case expects.
 */
#include "common/system_roots.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>

#include <gtest/gtest.h>

#include "common/constants.h"
#include "foundation_fixture.h"
#include "test_certificates.h"

using namespace Qt::StringLiterals;

namespace {

// An absolute path is read from disk, any other from the Qt resources. A file that cannot be
// opened gives an empty array, which SetUp rejects.
QByteArray pemOf(const QString &path)
{
    QFile file(path.startsWith(u'/') ? path : u":/"_s + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList commonNames(const QList<QSslCertificate> &certificates)
{
    QStringList names;
    for (const QSslCertificate &certificate : certificates) {
        names.append(certificate.subjectInfo(QSslCertificate::CommonName).value(0));
    }
    // Sorted so that order does not matter; repeated names stay, so a certificate returned twice
    // would fail its case.
    names.sort();
    return names;
}

// A store of three authorities: one file per certificate, a bundle holding
// one of them again (wrapped with CR LF) beside a second, a link to a file,
// a file of another name pattern and a subdirectory, neither of them read.
class SystemRootsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QByteArray x1 = pemOf(common::http::isrgRootX1Asset);
        const QByteArray x2 = pemOf(common::http::isrgRootX2Asset);
        const QByteArray authority = pemOf(testing_support::TestCertificates::instance().caPath);
        ASSERT_FALSE(x1.isEmpty() || x2.isEmpty() || authority.isEmpty());
        authorityName = commonNames(QSslCertificate::fromData(authority)).value(0);
        QByteArray rewrapped = x1;
        // The same certificate in different bytes: duplicates have to be found by certificate, not
        // by comparing file contents.
        rewrapped.replace("\n", "\r\n");
        const QDir root(directory.path());
        ASSERT_TRUE(root.mkpath(u"certs/sub"_s) && root.mkpath(u"other"_s));
        ASSERT_TRUE(foundation_testing::writeAll(root.filePath(u"certs/x1.pem"_s), x1));
        ASSERT_TRUE(foundation_testing::writeAll(root.filePath(u"certs/bundle.crt"_s), rewrapped + x2));
        ASSERT_TRUE(QFile::link(root.filePath(u"certs/x1.pem"_s), root.filePath(u"certs/link.pem"_s)));
        // A readable certificate, so only the file's name can keep it out.
        ASSERT_TRUE(foundation_testing::writeAll(root.filePath(u"certs/notes.txt"_s), authority));
        ASSERT_TRUE(foundation_testing::writeAll(root.filePath(u"certs/sub/authority.pem"_s), authority));
        ASSERT_TRUE(foundation_testing::writeAll(root.filePath(u"other/authority.pem"_s), authority));
    }

    [[nodiscard]] QString path(const QString &relative) const { return QDir(directory.path()).filePath(relative); }

    QTemporaryDir directory;
    QString authorityName;
};

TEST_F(SystemRootsTest, eachCertificateOfTheLocationsIsKeptOnceWhateverHoldsIt)
{
    struct Case
    {
        const char *name;
        QStringList locations;
        QStringList expected;
    };
    const QStringList isrg = {u"ISRG Root X1"_s, u"ISRG Root X2"_s};
    QStringList all = isrg + QStringList{authorityName};
    // commonNames sorts its result, so the expected list must be sorted too.
    all.sort();
    // In the second row certs is named twice and X1 stands in x1.pem, link.pem and bundle.crt, yet
    // just three names are expected: X1, X2 and the authority from its own file.
    const std::vector<Case> cases = {
        {"a directory: its files, not its subdirectory", {path(u"certs"_s)}, isrg},
        {"a directory named twice and a single file",
         {path(u"certs/"_s), path(u"other/authority.pem"_s), path(u"certs"_s)},
         all},
        {"the file a link names, and the link",
         {path(u"certs/link.pem"_s), path(u"certs/x1.pem"_s)},
         {u"ISRG Root X1"_s}},
        {"locations that are not there", {path(u"missing"_s), path(u"missing.pem"_s)}, {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(commonNames(common::systemRootCertificates(row.locations)), row.expected);
    }
}

TEST(SystemRoots, theSystemsRootsAreTheTlsBackEndsEachOnce)
{
    const QList<QSslCertificate> ours = common::systemRootCertificates();
    const QList<QSslCertificate> backEnds = QSslConfiguration::systemCaCertificates();
    const QSet<QSslCertificate> distinct(ours.begin(), ours.end());
    // Equal sizes mean that the list holds no duplicate, which the set comparison below could not
    // show.
    EXPECT_EQ(distinct.size(), ours.size());
    EXPECT_EQ(distinct, QSet<QSslCertificate>(backEnds.begin(), backEnds.end()));
}

} // namespace

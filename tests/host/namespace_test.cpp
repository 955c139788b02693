// The probe channel on the real sources, as root, in a network namespace of
// its own joined to a second one by a veth pair; the far end serves the
// geolocation and DNS answers. Nothing reaches beyond the two namespaces.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslKey>

#include <gtest/gtest.h>
#include <unistd.h>

#include "task_runner.h"
#include "test_certificates.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the probe program in a real network namespace and checks the lines it prints. The fixture
// makes two namespaces joined by a veth pair, waits until both ends are up, then starts a far-end
// server and after it the probe. One test asks for rounds of answers before and after a tunnel
// device appears. The other starts a monitor process of its own in the same namespace and counts
// its reports during a burst of changes.
const QString nearAddress = u"2a0a:e5c0::1"_s;
const QString farAddress = u"2a0a:e5c0::2"_s;
constexpr int geoPort = 8443;
constexpr int dnsPort = 5353;

bool run(const QStringList &arguments)
{
    // The error stream is forwarded, so a failing step leaves the message of `ip` in the test log.
    // A run that takes over 10 seconds, crashes or exits with another code than 0 counts as
    // failed.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(u"ip"_s, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// What one `ip` run prints; empty when it fails.
QByteArray output(const QStringList &arguments)
{
    QProcess process;
    process.start(u"ip"_s, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

class Namespaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skips up to here leave nothing behind. A skipped SetUp still gets its TearDown,
        // which is why _made records whether there are namespaces to delete.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root";
        }
        if (QStandardPaths::findExecutable(u"ip"_s).isEmpty()
            || QStandardPaths::findExecutable(u"python3"_s).isEmpty()) {
            GTEST_SKIP() << "needs ip and python3";
        }
        if (!run({u"netns"_s, u"add"_s, _near})) {
            GTEST_SKIP() << "network namespaces are not available";
        }
        // Set before the second namespace is tried: if that or the link fails, TearDown still
        // deletes the first one. Deleting a namespace that was not made just fails, and that
        // result is not looked at.
        _made = true;
        if (!run({u"netns"_s, u"add"_s, _far})
            || !run({u"link"_s, u"add"_s, _nearLink, u"netns"_s, _near, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s,
                     _farLink, u"netns"_s, _far})) {
            GTEST_SKIP() << "veth links are not available";
        }
        // The far end answers for the service's name inside the near namespace.
        QDir().mkpath(_etc);
        QFile hosts(_etc + u"/hosts"_s);
        ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
        hosts.write("192.0.2.2 localhost\n");
        hosts.close();

        // Order matters within each namespace: a default route is accepted once the link is up and
        // has an address that reaches the gateway. The nodad flag skips duplicate address
        // detection, during which an IPv6 address is tentative and can't be used as a source.
        const QList<QStringList> steps = {
            {u"-n"_s, _near, u"addr"_s, u"add"_s, u"192.0.2.1/24"_s, u"dev"_s, _nearLink},
            {u"-n"_s, _near, u"addr"_s, u"add"_s, nearAddress + u"/64"_s, u"dev"_s, _nearLink, u"nodad"_s},
            {u"-n"_s, _near, u"link"_s, u"set"_s, _nearLink, u"up"_s},
            {u"-n"_s, _near, u"link"_s, u"set"_s, u"lo"_s, u"up"_s},
            {u"-n"_s, _near, u"route"_s, u"add"_s, u"default"_s, u"via"_s, u"192.0.2.2"_s},
            {u"-n"_s, _near, u"-6"_s, u"route"_s, u"add"_s, u"default"_s, u"via"_s, farAddress, u"dev"_s, _nearLink},
            {u"-n"_s, _far, u"addr"_s, u"add"_s, u"192.0.2.2/24"_s, u"dev"_s, _farLink},
            {u"-n"_s, _far, u"addr"_s, u"add"_s, farAddress + u"/64"_s, u"dev"_s, _farLink, u"nodad"_s},
            {u"-n"_s, _far, u"link"_s, u"set"_s, _farLink, u"up"_s},
            {u"-n"_s, _far, u"link"_s, u"set"_s, u"lo"_s, u"up"_s},
        };
        // Stops at the first failing step, because the later ones build on it.
        for (const QStringList &step : steps) {
            ASSERT_TRUE(run(step)) << step.join(u' ').toStdString();
        }
        // A veth link carries traffic only once both of its ends are up: the
        // probe's first query must not go into a link still coming up.
        for (const auto &[space, link] : {std::pair{_near, _nearLink}, std::pair{_far, _farLink}}) {
            ASSERT_TRUE(testing_support::waitUntil(
                [&] {
                return output({u"-n"_s, space, u"-o"_s, u"link"_s, u"show"_s, link}).contains("state UP");
                },
                std::chrono::seconds(10)))
                << link.toStdString() << " is not up";
        }

        const testing_support::TestCertificates &certificates = testing_support::TestCertificates::instance();
        const auto write = [&](const QString &name, const QByteArray &content) {
            QFile file(_files.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        // The far end takes its certificate and key as file paths, so both are written out as PEM
        // before it starts.
        write(u"cert.pem"_s, certificates.serverConfiguration.localCertificate().toPem());
        write(u"key.pem"_s, certificates.serverConfiguration.privateKey().toPem());

        _farEnd.start(u"ip"_s, {u"netns"_s, u"exec"_s, _far, u"python3"_s,
                                QStringLiteral(QEL_HOST_FIXTURES) + u"/far_end.py"_s, _files.filePath(u"cert.pem"_s),
                                _files.filePath(u"key.pem"_s), QString::number(geoPort), QString::number(dnsPort)});
        // The server prints "ready" first. Starting the probe before that could send its queries
        // to ports nobody listens on.
        ASSERT_TRUE(testing_support::waitUntil([&] { return _farEnd.canReadLine(); }));
        ASSERT_EQ(_farEnd.readLine().trimmed(), "ready");

        // Only standard output is read for answers, so messages on the error stream go to the test
        // log and can't be mistaken for one.
        _probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _probe.start(u"ip"_s, {u"netns"_s, u"exec"_s, _near, QStringLiteral(QEL_NAMESPACE_PROBE), _nearLink, farAddress,
                               QString::number(dnsPort), QString::number(geoPort), certificates.caPath});
        ASSERT_TRUE(_probe.waitForStarted());
    }

    void TearDown() override
    {
        // Both processes end before the namespaces are deleted, since a namespace lives on as long
        // as a process is in it.
        for (QProcess *process : {&_probe, &_farEnd}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        if (_made) {
            run({u"netns"_s, u"del"_s, _near});
            run({u"netns"_s, u"del"_s, _far});
        }
        QDir(_etc).removeRecursively();
    }

    // One line per probe: identity, address, dns, geo.
    QHash<QByteArray, QByteArray> round()
    {
        // Each line is split at its first blank: "identity -" gives the key "identity" and the
        // value "-". After a timeout the missing keys read as empty, which differs from "-", so a
        // probe that died is not taken for one that answered nothing.
        _probe.write("round\n");
        QHash<QByteArray, QByteArray> answers;
        while (answers.size() < 4) {
            if (!testing_support::waitUntil([&] { return _probe.canReadLine(); }, std::chrono::seconds(30))) {
                ADD_FAILURE() << "no answer from the probe";
                break;
            }
            const QByteArray line = _probe.readLine().trimmed();
            const qsizetype blank = line.indexOf(' ');
            answers.insert(line.left(blank), line.mid(blank + 1));
        }
        return answers;
    }

    // The process id keeps runs side by side apart. It has to be declared before the names below,
    // as members are initialised in the order of declaration. The link prefixes are two letters
    // because Linux allows 15 characters: "qn" and a seven-digit id make 9.
    QString _suffix = QString::number(::getpid());
    QString _near = u"qelnear"_s + _suffix;
    QString _far = u"qelfar"_s + _suffix;
    QString _nearLink = u"qn"_s + _suffix;
    QString _farLink = u"qf"_s + _suffix;
    QString _etc = u"/etc/netns/"_s + _near;
    bool _made = false;
    QTemporaryDir _files;
    QProcess _farEnd;
    QProcess _probe;
};

TEST_F(Namespaces, RealSourcesAnswerOverTheWiredLinkAndNothingWithATunnelUp)
{
    // In the DNS answer below, the query's flag byte 01 comes back as 81, with the response bit 80
    // set; the rest is unchanged.
    const QHash<QByteArray, QByteArray> clean = round();
    EXPECT_NE(clean.value("identity"), "-");
    EXPECT_EQ(clean.value("address"), nearAddress.toLatin1());
    // The far end marks the query as a response and sends it back.
    EXPECT_EQ(clean.value("dns"), "beef81000001000000000000076578616d706c6503636f6d00001c0001");
    // The probe prints byte values as hex, so the body is decoded first; the address is text and
    // is compared as it stands.
    EXPECT_EQ(QByteArray::fromHex(clean.value("geo")),
              R"({"country_code":"DE","connection":{"asn":64500,"isp":"Far End"}})");

    // The device counts as an active tunnel once it is up and has an IPv4 address, so all three
    // steps are needed.
    for (const QStringList &step : QList<QStringList>{
             {u"-n"_s, _near, u"tuntap"_s, u"add"_s, u"dev"_s, u"qt0"_s, u"mode"_s, u"tun"_s},
             {u"-n"_s, _near, u"addr"_s, u"add"_s, u"10.9.0.1/24"_s, u"dev"_s, u"qt0"_s},
             {u"-n"_s, _near, u"link"_s, u"set"_s, u"qt0"_s, u"up"_s},
         }) {
        ASSERT_TRUE(run(step)) << step.join(u' ').toStdString();
    }
    // Without a token the probe retries for about three seconds and then sends the other calls
    // with an empty identity, so they must give nothing either.
    const QHash<QByteArray, QByteArray> tunnelled = round();
    for (const char *probe : {"identity", "address", "dns", "geo"}) {
        EXPECT_EQ(tunnelled.value(probe), "-") << probe;
    }
}

TEST_F(Namespaces, ABurstOfChangesGivesFewerReportsThanChanges)
{
    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    monitor.start(u"ip"_s, {u"netns"_s, u"exec"_s, _near, QStringLiteral(QEL_NAMESPACE_PROBE), u"--monitor"_s});
    // Takes only the lines that have already arrived and does not wait for more.
    const auto reports = [&] {
        int count = 0;
        while (monitor.canReadLine()) {
            count += monitor.readLine().startsWith("report ") ? 1 : 0;
        }
        return count;
    };
    // The reports up to the monitor's answer to a flush: by then it has read
    // every change the kernel had queued and reported it.
    const auto reportsUntilFlushed = [&] {
        monitor.write("flush\n");
        int count = 0;
        for (;;) {
            if (!testing_support::waitUntil([&] { return monitor.canReadLine(); })) {
                ADD_FAILURE() << "the monitor did not answer the flush";
                return count;
            }
            const QByteArray line = monitor.readLine().trimmed();
            if (line == "flushed") {
                return count;
            }
            count += line.startsWith("report ") ? 1 : 0;
        }
    };
    // The first report comes right after the start, with nothing changed.
    ASSERT_TRUE(testing_support::waitUntil([&] { return monitor.canReadLine(); }));
    // Exactly one: this also empties the buffer, so the count after the burst starts from nothing.
    EXPECT_EQ(reports(), 1);

    QFile batch(_files.filePath(u"burst"_s));
    ASSERT_TRUE(batch.open(QIODevice::WriteOnly));
    // Six changes from five commands: adding the pair makes two links, then come two links set up
    // and two addresses.
    batch.write("link add qd1 type veth peer name qd2\nlink set qd1 up\nlink set qd2 up\n"
                "addr add 198.51.100.1/24 dev qd1\naddr add 198.51.100.2/24 dev qd2\n");
    batch.close();
    // One `ip` process runs the whole batch, which keeps the changes close together. A process for
    // each would space them out and give the monitor time to report them singly.
    ASSERT_TRUE(run({u"-n"_s, _near, u"-batch"_s, batch.fileName()}));
    const int afterBurst = reportsUntilFlushed();
    EXPECT_GE(afterBurst, 1);
    // Fewer than the six changes, so at least two of them were joined in one report.
    EXPECT_LT(afterBurst, 6);
    // This process is local to the test and unknown to TearDown, so it must be gone before the
    // namespace is deleted.
    monitor.kill();
    monitor.waitForFinished();
}

} // namespace

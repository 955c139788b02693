// Readers of the kernel's process and routing files, and the identity hash.
#include "proc_readers.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>
#include <unistd.h>

#include "siphash.h"

using namespace Qt::StringLiterals;
namespace proc = runner::proc;

namespace {

// Returns the whole content of a captured file from the fixture directory, for tests that hand a
// table straight to a parser.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QEL_HOST_FIXTURES) + u'/' + name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so only
    // compile in void functions. After a failed open, readAll() gives an empty array, so the
    // caller's comparison runs on empty input.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

TEST(ProcReaders, Cmdline)
{
    // 65,535 arguments of two bytes each take 131,070 bytes, far below 1 MiB, so the case that
    // adds one more tests the argument count and not the size.
    const QByteArray manyArguments = QByteArray("a\0", 2).repeated(65535);
    const struct
    {
        const char *name;
        // Literals with embedded zero bytes need the explicit length, which counts the final zero:
        // without it QByteArray stops at the first one and "b\0--x" becomes just "b".
        QByteArray bytes;
        // nullopt means the whole input is refused: one bad argument also discards the good "b"
        // before it. A lone argument that holds a blank counts as a rewritten title, while a lone
        // "chrome" is accepted.
        std::optional<QStringList> arguments;
    } cases[] = {
        {"plain", QByteArray("/opt/b/chrome\0--flag\0x\0", 23), QStringList{u"/opt/b/chrome"_s, u"--flag"_s, u"x"_s}},
        {"empty argument kept in place", QByteArray("b\0\0--x\0", 7), QStringList{u"b"_s, u""_s, u"--x"_s}},
        {"utf-8", QByteArray("b\0--user-data-dir=/h/\xc3\xa9t\xc3\xa9\0", 27),
         QStringList{u"b"_s, u"--user-data-dir=/h/été"_s}},
        {"empty", QByteArray(), std::nullopt},
        {"no final zero byte", QByteArray("b\0--x", 5), std::nullopt},
        {"bad utf-8", QByteArray("b\0\xff\xfe\0", 5), std::nullopt},
        {"cut utf-8 sequence", QByteArray("b\0\xc3\0", 4), std::nullopt},
        {"rewritten title", QByteArray("chrome --type=renderer --lang=en\0", 33), std::nullopt},
        {"rewritten title without zero byte", QByteArray("chrome --type=renderer"), std::nullopt},
        {"one argument without blank", QByteArray("chrome\0", 7), QStringList{u"chrome"_s}},
        {"1 MiB + 1", QByteArray(proc::maxCmdlineBytes, 'a') + QByteArray(1, '\0'), std::nullopt},
        {"65536 arguments", manyArguments + QByteArray("a\0", 2), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(proc::parseCmdline(c.bytes), c.arguments) << c.name;
    }
    // The largest accepted: 65,535 arguments, and exactly 1 MiB.
    EXPECT_EQ(proc::parseCmdline(manyArguments)->size(), 65535);
    QByteArray oneMiB(proc::maxCmdlineBytes, 'a');
    // The zeros at index 1 and at the end split the buffer into "a" and one argument of 1 MiB
    // minus 3 bytes, with the total still exactly at the limit.
    oneMiB[1] = '\0';
    oneMiB.back() = '\0';
    EXPECT_EQ(proc::parseCmdline(oneMiB)->size(), 2);
}

TEST(ProcReaders, Stat)
{
    // Continues each line from field 11, so 1641394 lands in field 22, the start time. The heads
    // above it carry fields 1 to 10, with the parent pid in field 4.
    const QByteArray tail = " 0 0 0 0 0 0 0 20 0 1 0 1641394 3133440 357 0";
    const struct
    {
        const char *name;
        QByteArray bytes;
        // Fields are counted from the last closing bracket, since the name may itself hold
        // brackets and blanks: in "42 (a) (b) S 7" the name is "a) (b" and the parent is 7. A line
        // cut after the parent pid gives nullopt, not a half-filled result.
        std::optional<proc::ProcStat> stat;
    } cases[] = {
        {"plain", "16915 (cat) R 16911 16911 11490 0 -1 4194304 97" + tail, proc::ProcStat{16911, 1641394}},
        {"name holding \") (\"", "42 (a) (b) S 7 1 1 0 -1 4194304 97" + tail, proc::ProcStat{7, 1641394}},
        {"name holding blanks and digits", "42 (x 1 2 3) S 9 1 1 0 -1 4194304 97" + tail, proc::ProcStat{9, 1641394}},
        {"no closing bracket", "42 (cat R 1 1 1 0 -1 4194304 97" + tail, std::nullopt},
        {"cut short", "42 (cat) R 1 1 1 0", std::nullopt},
        {"not a number", "42 (cat) R x 1 1 0 -1 4194304 97" + tail, std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<proc::ProcStat> stat = proc::parseStat(c.bytes);
        // Must stay an ASSERT: once both sides are known to agree, checking stat alone is enough
        // to dereference c.stat too.
        ASSERT_EQ(stat.has_value(), c.stat.has_value()) << c.name;
        if (stat) {
            EXPECT_EQ(stat->parentPid, c.stat->parentPid) << c.name;
            EXPECT_EQ(stat->startTicks, c.stat->startTicks) << c.name;
        }
    }
    // This process's own file.
    QFile own(u"/proc/self/stat"_s);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(proc::parseStat(own.readAll())->parentPid, ::getppid());
}

TEST(ProcReaders, BootTime)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        // The key has to match as a whole word, so "btimex 5" is not taken for btime.
        std::optional<std::uint64_t> seconds;
    } cases[] = {
        {"among the counters", "cpu  1 2 3\nintr 5 6\nctxt 77\nbtime 1765872000\nprocesses 9\n", 1765872000U},
        {"missing", "cpu  1 2 3\nctxt 77\n", std::nullopt},
        {"not a number", "btime soon\n", std::nullopt},
        {"a longer key", "btimex 5\n", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(proc::parseBootTime(c.bytes), c.seconds) << c.name;
    }
    QFile own(u"/proc/stat"_s);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // The value differs per machine, so only its presence is checked.
    EXPECT_TRUE(proc::parseBootTime(own.readAll()));
}

TEST(ProcReaders, DefaultRoutes)
{
    // Captured from a kernel: one IPv4 default through eth0; the IPv6 table
    // also holds the kernel's rejecting default on lo.
    EXPECT_EQ(proc::defaultRouteInterfaceIpv4(fixture(u"route"_s)), u"eth0"_s);
    EXPECT_EQ(proc::defaultRouteInterfaceIpv6(fixture(u"ipv6_route"_s)), u"eth0"_s);

    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const struct
    {
        const char *name;
        QByteArray table;
        // Flags are hexadecimal bits: 1 is up, 2 is gateway, 200 is reject. 0201 is thus up but
        // rejecting, and its metric 0 would beat 600 if it were not skipped; 0002 lacks the up
        // bit. In the first case the better metric, 100, stands on the second row, so taking the
        // first match would fail.
        std::optional<QString> interfaceName;
    } ipv4[] = {
        {"lowest metric wins",
         header
             + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
               "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         u"eth0"_s},
        {"reject route skipped",
         header
             + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n"
               "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
         u"wlan0"_s},
        {"route not up skipped", header + "eth0\t00000000\t00000000\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", std::nullopt},
        {"no default", header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", std::nullopt},
        {"header only", header, std::nullopt},
        {"garbage line", header + "eth0 zz\n", std::nullopt},
    };
    for (const auto &c : ipv4) {
        EXPECT_EQ(proc::defaultRouteInterfaceIpv4(c.table), c.interfaceName) << c.name;
    }

    const QByteArray zero = "00000000000000000000000000000000";
    // Builds one row of the IPv6 table, which has no header. The all-zero destination with prefix
    // length 00 makes it a default route; metric and flags are hexadecimal.
    const auto ipv6Line = [&](const char *metric, const char *flags, const char *name) -> QByteArray {
        return zero + " 00 " + zero + " 00 " + zero + " " + metric + " 00000001 00000000 " + flags + "     " + name
               + "\n";
    };
    // Metrics 0x400 and 0x100 are 1024 and 256, so the later row has to win.
    const QByteArray twoDefaults = ipv6Line("00000400", "00000003", "wlan0") + ipv6Line("00000100", "00000003", "eth0");
    EXPECT_EQ(proc::defaultRouteInterfaceIpv6(twoDefaults), u"eth0"_s);
    // The flags contain the reject bit 0x200 and lack the up bit. As the only row, it must be
    // skipped outright and cannot merely lose to a better metric.
    EXPECT_EQ(proc::defaultRouteInterfaceIpv6(ipv6Line("ffffffff", "00200200", "lo")), std::nullopt);
}

TEST(ProcReaders, RouteSnapshotFromTheTables)
{
    const proc::OperationsRouteSnapshot captured = proc::readRouteSnapshot(QStringLiteral(QEL_HOST_FIXTURES));
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ(captured, (proc::OperationsRouteSnapshot{u"eth0"_s, u"eth0"_s}));
    // Missing tables give no primary interface.
    EXPECT_EQ(proc::readRouteSnapshot(u"/nonexistent"_s), proc::OperationsRouteSnapshot{});
    // The running kernel's tables are readable and name an interface or none.
    const proc::OperationsRouteSnapshot live = proc::readRouteSnapshot();
    // Which interface is found depends on the machine, so only an empty name is ruled out.
    EXPECT_NE(live.ipv4, u""_s);
}

TEST(SipHash, KnownAnswers)
{
    // The authors' key 00 01 .. 0f: SipHash-2-4 of the empty message and of 00 .. 0e.
    runner::SipHash::Key counting{};
    for (std::uint8_t i = 0; i < 16; ++i) {
        counting[i] = i;
    }
    runner::SipHash empty(counting, 2, 4);
    EXPECT_EQ(empty.finish(), 0x726fdb47dd0e0e31ULL);
    runner::SipHash fifteen(counting, 2, 4);
    // Fifteen bytes make one full 8-byte word and seven left over, which share the last word with
    // the length byte. Adding them singly tests that partial words are gathered correctly.
    for (std::uint8_t i = 0; i < 15; ++i) {
        fifteen.addByte(i);
    }
    EXPECT_EQ(fifteen.finish(), 0xa129ca6149be45e5ULL);

    // SipHash-1-3 under the zero key, across the word boundary.
    const struct
    {
        // The lengths 1, 3, 16 and 19 cover a partial word only, two exact words with nothing left
        // over, and two words plus three bytes.
        QByteArray message;
        std::uint64_t hash;
    } cases[] = {
        {"a", 0x407448d2b89b1813ULL},
        {"abc", 0xc03bc3a0042630f2ULL},
        {"0123456789abcdef", 0x1d42b30f7e060c24ULL},
        {"The quick brown fox", 0x975e410714568333ULL},
    };
    for (const auto &c : cases) {
        // Leaving out the round counts must select 1 and 3. Each message needs a fresh hasher,
        // because added bytes accumulate in its state.
        runner::SipHash hash(runner::SipHash::Key{});
        hash.add(c.message);
        EXPECT_EQ(hash.finish(), c.hash) << c.message.constData();
    }
}

} // namespace

/*
 * Turns the text of /proc files into values, refusing what does not fit. The process readers each
 * work on one file's content, while both routing readers share `lowestRoute`, which splits the
 * table into lines and fields, asks a reader for each line's candidate and keeps the lowest
 * metric. Lines that do not qualify are skipped rather than failing the table. `readRouteSnapshot`
 * reads the two tables from disk; the parsers work on bytes alone.
 */
#include "proc_readers.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QStringDecoder>

namespace runner::proc {

namespace {

constexpr unsigned routeUp = 0x0001; // RTF_UP
constexpr unsigned routeReject = 0x0200; // RTF_REJECT

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    // ConvertInitialBom keeps a leading byte order mark as a character, so the text matches the
    // bytes; Stateless makes a sequence cut off at the end an error.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// Fields split at runs of blanks, as the kernel's tables are laid out.
QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> result;
    qsizetype start = -1;
    // One step past the end counts as a blank, which closes a field that reaches the end of the
    // line.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line[i] == ' ' || line[i] == '\t';
        if (!blank && start < 0) {
            start = i;
        } else if (blank && start >= 0) {
            result.append(line.sliced(start, i - start));
            start = -1;
        }
    }
    return result;
}

std::optional<std::uint64_t> hexNumber(QByteArrayView text)
{
    bool ok = false;
    const qulonglong value = text.toByteArray().toULongLong(&ok, 16);
    return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
}

// One candidate default route: its interface and metric.
struct Route
{
    QString interfaceName;
    std::uint64_t metric = 0;
};

void keepLowest(std::optional<Route> &best, Route candidate)
{
    // On equal metrics the earlier line stays.
    if (!best || candidate.metric < best->metric) {
        best = std::move(candidate);
    }
}

template<typename LineReader>
std::optional<QString> lowestRoute(QByteArrayView file, qsizetype skipLines, LineReader read)
{
    std::optional<Route> best;
    qsizetype lineNumber = 0;
    for (const QByteArray &line : file.toByteArray().split('\n')) {
        if (lineNumber++ < skipLines) {
            continue;
        }
        if (std::optional<Route> route = read(fields(line))) {
            keepLowest(best, std::move(*route));
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return best->interfaceName;
}

std::optional<QByteArray> readSmallFile(const QString &path)
{
    // Routing tables are small; a bound keeps a strange file from filling memory.
    constexpr qint64 maxTableBytes = 4 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Files in /proc report no size, so one byte beyond the limit is asked for to tell a full
    // table from one that is too large.
    QByteArray content = file.read(maxTableBytes + 1);
    if (content.size() > maxTableBytes) {
        return std::nullopt;
    }
    return content;
}

bool usable(std::optional<std::uint64_t> flags)
{
    // Flags 0003 pass; 0201 is up but rejecting and does not.
    return flags && (*flags & routeUp) != 0 && (*flags & routeReject) == 0;
}

} // namespace

std::optional<QStringList> parseCmdline(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxCmdlineBytes || bytes.back() != '\0') {
        return std::nullopt;
    }
    QStringList arguments;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // The final zero byte checked above means that one is always found here. The bytes a, 0,
        // 0, b, 0 give "a", "" and "b", so empty arguments are kept.
        const qsizetype end = bytes.indexOf('\0', start);
        if (arguments.size() == maxArguments) {
            return std::nullopt;
        }
        std::optional<QString> argument = decodeUtf8(bytes.sliced(start, end - start));
        if (!argument) {
            return std::nullopt;
        }
        arguments.append(std::move(*argument));
        start = end + 1;
    }
    // An executable whose path holds a blank, started without arguments, is refused by this as
    // well.
    if (arguments.size() == 1 && arguments.front().contains(QLatin1Char(' '))) {
        return std::nullopt;
    }
    return arguments;
}

std::optional<ProcStat> parseStat(QByteArrayView bytes)
{
    // pid (comm) state ppid ... ; starttime is the 22nd field, the 20th after ")".
    const qsizetype close = bytes.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QList<QByteArrayView> after = fields(bytes.sliced(close + 1).trimmed());
    constexpr qsizetype stateIndex = 0;
    constexpr qsizetype parentIndex = 1;
    constexpr qsizetype startIndex = 19;
    // Index 19 must exist, so at least 20 fields have to follow the name.
    if (after.size() <= startIndex || after[stateIndex].size() != 1) {
        return std::nullopt;
    }
    bool parentOk = false;
    bool startOk = false;
    const int parent = after[parentIndex].toInt(&parentOk);
    const qulonglong start = after[startIndex].toULongLong(&startOk);
    if (!parentOk || !startOk || parent < 0) {
        return std::nullopt;
    }
    return ProcStat{parent, start};
}

std::optional<std::uint64_t> parseBootTime(QByteArrayView procStat)
{
    for (const QByteArray &line : procStat.toByteArray().split('\n')) {
        const QList<QByteArrayView> f = fields(line);
        if (f.size() == 2 && f[0] == QByteArrayView("btime")) {
            bool ok = false;
            const qulonglong seconds = f[1].toByteArray().toULongLong(&ok);
            // The first btime line decides; an unreadable number there ends the search with none.
            return ok ? std::optional<std::uint64_t>(seconds) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QString> defaultRouteInterfaceIpv4(QByteArrayView routeFile)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    return lowestRoute(routeFile, 1, [](const QList<QByteArrayView> &f) -> std::optional<Route> {
        if (f.size() < 8 || hexNumber(f[1]) != 0U || hexNumber(f[7]) != 0U || !usable(hexNumber(f[3]))) {
            return std::nullopt;
        }
        bool metricOk = false;
        // Unlike the addresses and flags, the metric is decimal here: "600" is 600, while the IPv6
        // table writes the same metric as "00000258".
        const qulonglong metric = f[6].toByteArray().toULongLong(&metricOk, 10);
        if (!metricOk) {
            return std::nullopt;
        }
        return Route{QString::fromUtf8(f[0]), metric};
    });
}

std::optional<QString> defaultRouteInterfaceIpv6(QByteArrayView ipv6RouteFile)
{
    // destination prefix source prefix next-hop metric refcnt use flags iface, all hex
    return lowestRoute(ipv6RouteFile, 0, [](const QList<QByteArrayView> &f) -> std::optional<Route> {
        // A 128-bit address does not fit `hexNumber`, so the destination is compared as text; the
        // prefix length must be 0.
        if (f.size() < 10 || f[0] != QByteArrayView("00000000000000000000000000000000") || hexNumber(f[1]) != 0U
            || !usable(hexNumber(f[8]))) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> metric = hexNumber(f[5]);
        if (!metric) {
            return std::nullopt;
        }
        return Route{QString::fromUtf8(f[9]), *metric};
    });
}

OperationsRouteSnapshot readRouteSnapshot(const QString &procNetDir)
{
    OperationsRouteSnapshot snapshot;
    // A table that cannot be read leaves only its own family empty, which looks the same as having
    // no default route.
    if (const std::optional<QByteArray> table = readSmallFile(procNetDir + QStringLiteral("/route"))) {
        snapshot.ipv4 = defaultRouteInterfaceIpv4(*table);
    }
    if (const std::optional<QByteArray> table = readSmallFile(procNetDir + QStringLiteral("/ipv6_route"))) {
        snapshot.ipv6 = defaultRouteInterfaceIpv6(*table);
    }
    return snapshot;
}

} // namespace runner::proc

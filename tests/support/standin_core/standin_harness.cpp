#include "standin_harness.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

using namespace Qt::StringLiterals;

namespace standin {

namespace {

// QSaveFile fills a temporary file and commit() renames it over the path, so a reader finds the
// old text or the new, not half of either.
void writeWhole(const QString &path, const std::string &text)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.commit();
    }
}

// Writes the script's counter in place: the stand-in reads it through a
// mapping of the file, which a new file would not reach.
void writeGeneration(const QString &path, std::uint64_t generation)
{
    QFile file(path);
    // ReadWrite creates a missing file but keeps existing bytes; WriteOnly alone would cut the
    // file to zero length under the reader's mapping.
    if (file.open(QIODevice::ReadWrite)) {
        file.write(reinterpret_cast<const char *>(&generation), sizeof generation);
    }
}

} // namespace

StandinHarness::StandinHarness()
{
    QDir root(_root.path());
    root.mkpath(u"control"_s);
    root.mkpath(u"home"_s);
    writeGeneration(root.filePath(u"script.json.generation"_s), 0);
    _socketPath = root.filePath(u"sock/KestrixSocket_4242.sock"_s);
}

QString StandinHarness::corePath()
{
    return QStringLiteral(QEL_STANDIN_CORE);
}

QString StandinHarness::socketPath() const
{
    return _socketPath;
}

QString StandinHarness::homeDir() const
{
    return QDir(_root.path()).filePath(u"home"_s);
}

QProcessEnvironment StandinHarness::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir root(_root.path());
    environment.insert(u"QEL_STANDIN_SCRIPT"_s, root.filePath(u"script.json"_s));
    environment.insert(u"QEL_STANDIN_CONTROL"_s, root.filePath(u"control"_s));
    environment.insert(u"QEL_STANDIN_LOG"_s, root.filePath(u"requests.jsonl"_s));
    return environment;
}

void StandinHarness::writeScript(const Json &script) const
{
    const QDir root(_root.path());
    writeWhole(root.filePath(u"script.json"_s), script.dump());
    // Raised after the script is in place, before any request that follows.
    writeGeneration(root.filePath(u"script.json.generation"_s), ++_scriptGeneration);
}

void StandinHarness::send(const Json &command) const
{
    // Written whole under a name the stand-in ignores, then renamed into place.
    const QDir control(QDir(_root.path()).filePath(u"control"_s));
    // Zero padding makes name order follow sending order: serial 7 gives 000007, which sorts
    // before 000012.
    const QString name = u"%1"_s.arg(++_commandSerial, 6, 10, QLatin1Char('0'));
    const QString temporary = control.filePath(name + u".tmp"_s);
    writeWhole(temporary, command.dump());
    QFile::rename(temporary, control.filePath(name + u".json"_s));
}

bool StandinHarness::sendAndWait(const Json &command, std::chrono::milliseconds deadline) const
{
    const auto commandsRun = [this] {
        std::size_t count = 0;
        for (const auto &entry : records()) {
            count += entry.value("kind", std::string()) == "command" ? 1 : 0;
        }
        return count;
    };
    // Counted before sending, since the command may run before the first check; with 2 command
    // records here, the wait ends at 3.
    const std::size_t before = commandsRun();
    send(command);
    return waitForRecords([&](const std::vector<Json> &) { return commandsRun() > before; }, deadline);
}

// JSON text can't carry arbitrary bytes, so they travel as base64, with one array element per
// write to keep the boundaries.
void StandinHarness::sendRaw(const std::vector<QByteArray> &writes) const
{
    Json encoded = Json::array();
    for (const auto &bytes : writes) {
        encoded.push_back(bytes.toBase64().toStdString());
    }
    send(Json{{"rawBase64", encoded}});
}

std::vector<Json> StandinHarness::records() const
{
    std::vector<Json> entries;
    QFile file(QDir(_root.path()).filePath(u"requests.jsonl"_s));
    if (!file.open(QIODevice::ReadOnly)) {
        return entries;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        try {
            entries.push_back(Json::parse(line.toStdString()));
        } catch (const std::exception &) {
            // A line still being written; the next read sees it whole.
        }
    }
    return entries;
}

// An empty method matches every request.
std::vector<Json> StandinHarness::requests(const std::string &method) const
{
    std::vector<Json> found;
    for (auto &entry : records()) {
        if (entry.value("kind", std::string()) == "request"
            && (method.empty() || entry.value("method", std::string()) == method)) {
            found.push_back(std::move(entry));
        }
    }
    return found;
}

bool StandinHarness::hasNote(const std::string &note) const
{
    for (const auto &entry : records()) {
        if (entry.value("kind", std::string()) == "note" && entry.value("note", std::string()) == note) {
            return true;
        }
    }
    return false;
}

bool StandinHarness::waitForRecords(const std::function<bool(const std::vector<Json> &)> &done,
                                    std::chrono::milliseconds deadline) const
{
    QDeadlineTimer timer(deadline);
    while (!done(records())) {
        if (timer.hasExpired()) {
            return false;
        }
        // Sockets and timers living in this thread go on during the wait, so their slots may run
        // before the call returns.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

bool StandinHarness::waitForNote(const std::string &note, std::chrono::milliseconds deadline) const
{
    return waitForRecords([&](const std::vector<Json> &) { return hasNote(note); }, deadline);
}

// The count covers the whole log, not just what follows the call: with two such requests recorded,
// waiting for another needs 3.
bool StandinHarness::waitForRequest(const std::string &method, std::size_t count,
                                    std::chrono::milliseconds deadline) const
{
    return waitForRecords([&](const std::vector<Json> &) { return requests(method).size() >= count; }, deadline);
}

// Reads on from where the last call stopped and adds to what was collected, so the log isn't
// parsed anew each time. The reference is to the member, which later calls extend.
const StandinHarness::Withheld &StandinHarness::withheld() const
{
    QFile file(QDir(_root.path()).filePath(u"requests.jsonl"_s));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(_withheldReadTo)) {
        return _withheld;
    }
    const QByteArray added = file.readAll();
    // Whole lines only: one still being written is read at the next call.
    qsizetype start = 0;
    for (qsizetype end = added.indexOf('\n'); end >= 0; start = end + 1, end = added.indexOf('\n', start)) {
        const QByteArray line = added.sliced(start, end - start);
        if (!line.contains("\"note\"")) {
            continue;
        }
        // With exceptions off, a malformed line gives a discarded value, which is no object and is
        // skipped below.
        const Json entry = Json::parse(line.toStdString(), nullptr, false);
        if (!entry.is_object() || entry.value("kind", std::string()) != "note") {
            continue;
        }
        const std::string note = entry.value("note", std::string());
        if (note == "replyDropped") {
            _withheld.replies.insert(entry.value("id", std::string()));
        } else if (note == "notConnecting") {
            _withheld.connections.insert(entry.value("pid", qint64(0)));
        }
    }
    // Here start is just past the last newline: for "ab\ncd" it is 3, so "cd" is read again next
    // time.
    _withheldReadTo += start;
    return _withheld;
}

// The type and its data sit nested inside the outer data, the id stays empty, and the newline ends
// the message.
std::string eventLine(const std::string &type, const Json &data)
{
    return Json{{"method", "message"}, {"data", Json{{"type", type}, {"data", data}}}, {"id", ""}}.dump() + "\n";
}

} // namespace standin

/*
 * Speaks the core's side of a line-based JSON protocol over one Unix-domain socket. Bytes read are
 * cut into lines, a line becomes a request, and the request is answered from the configuration
 * model, a few counters and flags, or the script, which can bend a reply in its content, timing
 * and framing. Replies, pushed events and control commands share one outgoing queue, so their
 * bytes keep the order in which they were queued. Everything runs on the Qt event loop; the
 * constructor opens the log, and start must follow before anything connects.
 */
#include "standin_core.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>
#include <QtNetwork/QTcpSocket>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace standin {

namespace {

// The 39 method names of the protocol.
const std::set<std::string> &methodNames()
{
    // A name missing here is answered as unsupported before its argument is looked at. A name
    // listed here that has no branch of its own in _dispatch gets an empty text and code 0.
    static const std::set<std::string> names = {"message",
                                                "initClash",
                                                "getIsInit",
                                                "forceGc",
                                                "shutdown",
                                                "validateConfig",
                                                "updateConfig",
                                                "getConfig",
                                                "getProxies",
                                                "changeProxy",
                                                "getTraffic",
                                                "getTotalTraffic",
                                                "resetTraffic",
                                                "asyncTestDelay",
                                                "getConnections",
                                                "closeConnections",
                                                "resetConnections",
                                                "closeConnection",
                                                "getExternalProviders",
                                                "getExternalProvider",
                                                "updateGeoData",
                                                "updateExternalProvider",
                                                "sideLoadExternalProvider",
                                                "startLog",
                                                "stopLog",
                                                "startListener",
                                                "stopListener",
                                                "getCountryCode",
                                                "getMemory",
                                                "crash",
                                                "setupConfig",
                                                "deleteFile",
                                                "setState",
                                                "startTun",
                                                "stopTun",
                                                "getRunTime",
                                                "updateDns",
                                                "getAndroidVpnOptions",
                                                "getCurrentProfileName"};
    return names;
}

// Without indentation the result is a single line, and line breaks inside texts are escaped, so a
// line end can serve as the message boundary. Bytes that are not valid UTF-8 become the
// replacement character instead of throwing.
std::string dumpJson(const Json &json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A record argument travels as JSON text inside the request's data.
std::optional<Json> recordArgument(const Json &data, std::string &error)
{
    // The error text is set only on the paths that return nothing, so callers test the result
    // first and read the error afterwards.
    if (!data.is_string()) {
        error = "argument must be JSON text, got " + std::string(data.type_name());
        return std::nullopt;
    }
    try {
        Json parsed = Json::parse(data.get<std::string>());
        if (!parsed.is_object()) {
            error = "argument is not a JSON object";
            return std::nullopt;
        }
        return parsed;
    } catch (const std::exception &e) {
        error = std::string("argument is not JSON: ") + e.what();
        return std::nullopt;
    }
}

// Anything but a text gives an empty string rather than an exception. For methods with a text rule
// the wrong kind was already refused by argumentError.
std::string textArgument(const Json &data)
{
    return data.is_string() ? data.get<std::string>() : std::string();
}

// The kinds of the arguments the application sends, checked as the engine
// checks them when it decodes a request: a wrong kind is an error reply.
enum class Kind {
    // The data key must still be present with the value null; _handleLine drops a request that has
    // no data at all.
    none,
    boolean,
    text,
    number,
    object,
    textMap
};

// The words are chosen to fit after "expected" and "must be" in the messages argumentError builds.
std::string kindName(Kind kind)
{
    switch (kind) {
    case Kind::none:
        return "null";
    case Kind::boolean:
        return "a boolean";
    case Kind::text:
        return "a text";
    case Kind::number:
        return "a number";
    case Kind::object:
        return "an object";
    case Kind::textMap:
        return "an object of texts";
    }
    return {};
}

bool hasKind(const Json &value, Kind kind)
{
    switch (kind) {
    case Kind::none:
        return value.is_null();
    case Kind::boolean:
        return value.is_boolean();
    case Kind::text:
        return value.is_string();
    case Kind::number:
        // Integers and fractions both pass.
        return value.is_number();
    case Kind::object:
        return value.is_object();
    case Kind::textMap:
        // An empty object passes too, since there is no item to fail the test.
        return value.is_object()
               && std::all_of(value.begin(), value.end(), [](const Json &item) { return item.is_string(); });
    }
    return false;
}

struct Field
{
    // A bare pointer, so the key has to outlive the table; the string literals used below do.
    const char *key;
    Kind kind;
};

// The argument of every method the application sends: a plain kind, or the
// fields of a record that travels as JSON text. A field that is absent or
// null takes the engine's zero value; one of another kind fails the decoding.
struct ArgumentRule
{
    // For a record this is text, because the fields are looked for inside the JSON text and not in
    // the request itself.
    Kind kind = Kind::none;
    std::vector<Field> fields; // a record when not empty
};

const std::map<std::string, ArgumentRule> &argumentRules()
{
    // An empty rule means that the argument must be null. Keys of a record that are not listed
    // here are ignored, so an unknown field never fails a request. A method added to _dispatch
    // without an entry here has to check its argument itself.
    static const std::map<std::string, ArgumentRule> rules = {
        {"initClash", {Kind::text, {{"home-dir", Kind::text}, {"version", Kind::number}}}},
        {"getIsInit", {}},
        {"forceGc", {}},
        {"validateConfig", {Kind::text, {}}},
        {"updateConfig",
         {Kind::text,
          {{"tun", Kind::object},
           {"mixed-port", Kind::number},
           {"allow-lan", Kind::boolean},
           {"find-process-mode", Kind::text},
           {"mode", Kind::text},
           {"log-level", Kind::text},
           {"ipv6", Kind::boolean},
           {"tcp-concurrent", Kind::boolean},
           {"external-controller", Kind::text},
           {"unified-delay", Kind::boolean}}}},
        {"getConfig", {Kind::text, {}}},
        {"getProxies", {}},
        {"changeProxy", {Kind::text, {{"group-name", Kind::text}, {"proxy-name", Kind::text}}}},
        {"getTraffic", {Kind::boolean, {}}},
        {"getTotalTraffic", {Kind::boolean, {}}},
        {"resetTraffic", {}},
        {"asyncTestDelay",
         {Kind::text, {{"proxy-name", Kind::text}, {"timeout", Kind::number}, {"test-url", Kind::text}}}},
        {"closeConnections", {}},
        {"getExternalProviders", {}},
        {"getExternalProvider", {Kind::text, {}}},
        {"updateExternalProvider", {Kind::text, {}}},
        {"sideLoadExternalProvider", {Kind::text, {{"providerName", Kind::text}, {"data", Kind::text}}}},
        {"startLog", {}},
        {"stopLog", {}},
        {"startListener", {}},
        {"stopListener", {}},
        {"getMemory", {}},
        {"setupConfig", {Kind::text, {{"selected-map", Kind::textMap}, {"test-url", Kind::text}}}},
        {"deleteFile", {Kind::text, {}}},
    };
    return rules;
}

// The engine's error text for an argument of the wrong kind; empty when the
// kinds are right. Methods the application never sends take anything.
std::string argumentError(const std::string &method, const Json &data)
{
    const auto rule = argumentRules().find(method);
    if (rule == argumentRules().end()) {
        return {};
    }
    // With null sent to getTraffic the text becomes "invalid argument of getTraffic: expected a
    // boolean, got null".
    const std::string prefix = "invalid argument of " + method + ": ";
    if (!hasKind(data, rule->second.kind)) {
        return prefix + "expected " + kindName(rule->second.kind) + ", got " + data.type_name();
    }
    if (rule->second.fields.empty()) {
        return {};
    }
    std::string error;
    const auto record = recordArgument(data, error);
    if (!record) {
        return prefix + error;
    }
    // The first mismatch in table order is reported and the rest are not looked at. A changeProxy
    // record whose group-name is 5 gives: "group-name" must be a text, got number.
    for (const Field &field : rule->second.fields) {
        const auto value = record->find(field.key);
        if (value != record->end() && !value->is_null() && !hasKind(*value, field.kind)) {
            return prefix + "\"" + field.key + "\" must be " + kindName(field.kind) + ", got " + value->type_name();
        }
    }
    return {};
}

// A missing key or a figure that is not a number counts as 0, so a script may hold odd traffic
// values without upsetting the running totals.
double numberOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Microseconds since the Unix epoch, finer than nowMs, for the time stamps of recorded replies.
std::int64_t wallClockMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Json countNumber(double value)
{
    // Whole values go out as JSON integers, so 300.0 is written 300 while 2.5 stays 2.5. The bound
    // lies just under 2 to the power 53, up to which a double holds whole numbers exactly, and it
    // keeps the cast within range.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) {
        return static_cast<long long>(value);
    }
    return value;
}

int levelRank(const std::string &level)
{
    static const std::map<std::string, int> ranks = {
        {"debug", 0}, {"info", 1}, {"warning", 2}, {"error", 3}, {"silent", 4}};
    const auto found = ranks.find(level);
    // An unknown level ranks as info.
    return found == ranks.end() ? 1 : found->second;
}

// The second figure of statm is the number of resident pages, so 2500 pages of 4096 bytes give
// "10240000". Where the file cannot be read, as on systems without /proc, the answer is "0".
std::string residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly)) {
        return "0";
    }
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2) {
        return "0";
    }
    return std::to_string(fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE));
}

std::string substituteId(std::string text, const std::string &id)
{
    const std::string marker = "{{id}}";
    // The search goes on behind the inserted id, so an id that itself contains the marker is not
    // expanded again and the loop ends. With id 7, "a{{id}}b{{id}}" becomes "a7b{{id}}", the
    // search resumes at position 2, and the result is "a7b7".
    for (auto pos = text.find(marker); pos != std::string::npos; pos = text.find(marker, pos + id.size())) {
        text.replace(pos, marker.size(), id);
    }
    return text;
}

} // namespace

// An unset variable gives an empty text, and an empty text switches its feature off: no script
// watch, no control directory or no request log.
Environment Environment::fromProcess()
{
    return {qEnvironmentVariable("QEL_STANDIN_SCRIPT"), qEnvironmentVariable("QEL_STANDIN_CONTROL"),
            qEnvironmentVariable("QEL_STANDIN_LOG")};
}

StandinCore::StandinCore(QString socketPath, Environment environment)
    : _socketPath(std::move(socketPath)), _environment(std::move(environment))
{
    if (!_environment.requestLog.isEmpty()) {
        _requestLog.setFileName(_environment.requestLog);
        // Appending lets several runs share one log; the pid that _record adds tells them apart.
        // When opening fails the run goes on, and _record then does nothing.
        if (!_requestLog.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "standin core: cannot open the request log %s\n", qPrintable(_environment.requestLog));
        }
    }
}

StandinCore::~StandinCore()
{
    _closeConnection();
}

// Prepares the files first and connects last. The connection is begun from a timer, so it starts
// once the event loop runs, where a call to exit can take effect.
void StandinCore::start()
{
    if (!_environment.controlDir.isEmpty()) {
        QDir().mkpath(_environment.controlDir);
    }
    // Watched before the first read: a change in between is not missed.
    _watchFiles();
    // The first read supplies the connect settings used below. They are looked at this once; a
    // later change of the script does not make the process connect.
    _refreshScript();
    std::fprintf(stderr, "standin core: started for %s\n", qPrintable(_socketPath));
    _record(Json{{"kind", "note"}, {"note", "started"}, {"pid", _pid}});
    if (!_environment.controlDir.isEmpty()) {
        if (_controlWatch < 0) {
            // With no watch on the control directory it is listed every 5 ms instead.
            _controlTimer.setInterval(5);
            QObject::connect(&_controlTimer, &QTimer::timeout, this, [this] { _pollControl(); });
            _controlTimer.start();
        } else {
            // Commands written before the watch began.
            QTimer::singleShot(0, this, [this] { _pollControl(); });
        }
    }
    // Connected once here; startListener and stopListener merely start and stop the timer, so
    // repeated starts do not add a second handler.
    QObject::connect(&_connectionTimer, &QTimer::timeout, this, [this] { _pushConnection(); });
    // The process stays alive without a connection, and control commands are still carried out.
    if (!_script.connect) {
        _record(Json{{"kind", "note"}, {"note", "notConnecting"}});
        return;
    }
    QTimer::singleShot(_script.connectDelayMs, this, [this] { _connect(1); });
}

void StandinCore::_connect(int attempt)
{
    // A retry uses a fresh socket. It comes from a timer and not from the error handler itself, so
    // the old socket is not deleted in the middle of its own signal.
    delete _socket;
    _socket = new QLocalSocket(this);
    QObject::connect(_socket, &QLocalSocket::connected, this, [this] {
        _record(Json{{"kind", "note"}, {"note", "connected"}});
        _adoptConnection();
    });
    QObject::connect(_socket, &QLocalSocket::errorOccurred, this, [this, attempt](QLocalSocket::LocalSocketError) {
        // An error on a socket that is still connected is not a failed attempt.
        if (_socket->state() == QLocalSocket::ConnectedState) {
            return;
        }
        // The first and second failures each lead to another try 100 ms later; the third ends the
        // process with code 1.
        if (attempt < 3) {
            QTimer::singleShot(100, this, [this, attempt] { _connect(attempt + 1); });
            return;
        }
        std::fprintf(stderr, "standin core: cannot connect to %s: %s\n", qPrintable(_socketPath),
                     qPrintable(_socket->errorString()));
        QCoreApplication::exit(1);
    });
    _socket->connectToServer(_socketPath);
}

void StandinCore::_adoptConnection()
{
    // The connection goes on on a descriptor of its own, read and written
    // directly as the application does: a request costs one read, a reply
    // one send, and nothing asks how much is waiting first.
    _descriptor = ::dup(static_cast<int>(_socket->socketDescriptor()));
    // Qt may already have taken bytes out of the kernel, where reads on the new descriptor would
    // never find them. They are kept here and handled at the end, once replies can be written.
    const QByteArray early = _socket->readAll();
    // Cut off before abort, so that closing Qt's end does not run the handlers of _connect. The
    // duplicate made above keeps the connection itself open.
    QObject::disconnect(_socket, nullptr, this, nullptr);
    _socket->abort();
    // This runs inside the socket's own connected signal, so the object may not be deleted on the
    // spot.
    _socket->deleteLater();
    _socket = nullptr;
    if (_descriptor < 0) {
        QCoreApplication::exit(1);
        return;
    }
    ::fcntl(_descriptor, F_SETFD, FD_CLOEXEC);
    ::fcntl(_descriptor, F_SETFL, ::fcntl(_descriptor, F_GETFL) | O_NONBLOCK);
    _readNotifier = std::make_unique<QSocketNotifier>(_descriptor, QSocketNotifier::Read);
    QObject::connect(_readNotifier.get(), &QSocketNotifier::activated, this, [this] { _readAvailable(); });
    _writeNotifier = std::make_unique<QSocketNotifier>(_descriptor, QSocketNotifier::Write);
    // Enabled only while _pendingWrite holds bytes. A socket with room reports itself writable
    // again and again, which would keep the loop busy for nothing.
    _writeNotifier->setEnabled(false);
    QObject::connect(_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { _flushWrites(); });
    if (!early.isEmpty()) {
        _readBuffer.append(early);
        _takeLines();
    }
}

// The notifiers go before the descriptor is closed, so neither watches a number the system may
// hand out again. Unsent bytes are discarded; a caller that wants them sent calls _flushWrites
// first.
void StandinCore::_closeConnection()
{
    _readNotifier.reset();
    _writeNotifier.reset();
    _pendingWrite.clear();
    if (_descriptor >= 0) {
        ::close(_descriptor);
        // Marks the connection as gone: a second call closes nothing, and _pumpWrites drops what
        // is still queued.
        _descriptor = -1;
    }
}

void StandinCore::_readAvailable()
{
    constexpr qsizetype chunk = 64 * 1024;
    for (;;) {
        const qsizetype filled = _readBuffer.size();
        // The buffer grows by a full chunk, is read into directly and is then cut back to what
        // arrived. A failed read returns -1, which counts as 0, so the earlier bytes stay as they
        // were.
        _readBuffer.resize(filled + chunk);
        const ssize_t got = ::read(_descriptor, _readBuffer.data() + filled, static_cast<std::size_t>(chunk));
        _readBuffer.resize(filled + std::max<qsizetype>(got, 0));
        // Less than a full chunk means the socket was emptied, which saves a second read just to
        // be told so. After exactly 64 KiB there may be more, and the loop reads again.
        if (got > 0 && got < chunk) {
            break;
        }
        if (got > 0 || (got < 0 && errno == EINTR)) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // The application ended the connection.
        _takeLines();
        // Lines that arrived ahead of the end have been handled by now, while the descriptor was
        // still open. An unfinished last line is dropped.
        _closeConnection();
        _record(Json{{"kind", "note"}, {"note", "disconnected"}});
        // Losing the application is the normal end of a run, hence code 0.
        QCoreApplication::exit(0);
        return;
    }
    _takeLines();
}

// A line ends at a line feed, a carriage return or the pair of both. An unfinished tail stays in
// the buffer for the next read.
void StandinCore::_takeLines()
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < _readBuffer.size(); ++i) {
        const char c = _readBuffer.at(i);
        if (c != '\n' && c != '\r') {
            continue;
        }
        const QByteArray line = _readBuffer.mid(start, i - start);
        start = i + 1;
        // In "a\r\nb\n" the carriage return ends the line a and sets the flag; the line feed then
        // finds an empty line and is skipped, and b follows. The flag is a member because the two
        // characters of a pair can come in different reads.
        if (c == '\n' && _skipLineFeed && line.isEmpty()) {
            _skipLineFeed = false;
            continue;
        }
        _skipLineFeed = c == '\r';
        _handleLine(line);
    }
    // Done once after the loop, so the positions used in it stay valid while lines are handled.
    _readBuffer.remove(0, start);
}

void StandinCore::_watchFiles()
{
    if (!_environment.scriptPath.isEmpty()) {
        const QFileInfo script(_environment.scriptPath);
        _scriptName = script.fileName().toLocal8Bit();
        // The directory is watched and not the file, so a script that is replaced by renaming
        // another file over it is noticed as well; _takeChanges picks out the name.
        _scriptWatch = _changes.watch(script.absolutePath());
        _scriptGeneration = std::make_unique<SharedCounter>(_environment.scriptPath + u".generation"_s);
        // Taken before start reads the script: if the counter is raised in between, the next
        // request sees a different value and reads the script again.
        _scriptGenerationSeen = _scriptGeneration->value();
    }
    if (!_environment.controlDir.isEmpty()) {
        _controlWatch = _changes.watch(_environment.controlDir);
    }
    // Without a working watch there is nothing to listen to; the script is then refreshed with
    // each request and the control directory is listed by the timer.
    if (_changes.descriptor() >= 0 && (_scriptWatch >= 0 || _controlWatch >= 0)) {
        _changeNotifier = std::make_unique<QSocketNotifier>(_changes.descriptor(), QSocketNotifier::Read);
        QObject::connect(_changeNotifier.get(), &QSocketNotifier::activated, this, [this] { _takeChanges(); });
    }
}

void StandinCore::_takeChanges()
{
    const QByteArray &scriptName = _scriptName;
    bool commands = false;
    _changes.drain([&](int watch, QByteArrayView name) {
        // A change that comes without a name could concern anything, so it counts for the script
        // here and for the commands below.
        if (watch == _scriptWatch && (name.isEmpty() || name == scriptName)) {
            _scriptStale = true;
        }
        if (watch == _controlWatch && (name.isEmpty() || name.endsWith(".json"))) {
            commands = true;
        }
    });
    if (commands) {
        // Run from the loop, as the notifier would, not inside a request.
        QTimer::singleShot(0, this, [this] { _pollControl(); });
    }
}

void StandinCore::_refreshScript()
{
    // With a watch the file is read only after a change was reported. Without one each call goes
    // through to the refresh.
    if (_scriptWatch >= 0 && !_scriptStale) {
        return;
    }
    _scriptStale = false;
    _scriptFile.refresh(_environment.scriptPath, _script);
}

// The order matters: the script is brought up to date first, so the request is judged by the rules
// in force when it was sent. Recording comes before a scripted crash, so the log shows the request
// that caused it.
void StandinCore::_handleLine(const QByteArray &line)
{
    // A script written before this request was sent is heard of by now: its
    // counter was raised, or the kernel queued its change, before the
    // request's bytes were written.
    if (_scriptGeneration && _scriptGeneration->isMapped()) {
        if (const std::uint64_t generation = _scriptGeneration->value(); generation != _scriptGenerationSeen) {
            _scriptGenerationSeen = generation;
            _scriptStale = true;
        }
    } else if (_scriptWatch >= 0) {
        // The notifier may not have had its turn yet, so the queued changes are fetched here
        // instead of waiting for the loop.
        _takeChanges();
    }
    _refreshScript();
    const std::string raw = line.toStdString();
    Json request;
    try {
        request = Json::parse(raw);
    } catch (const std::exception &error) {
        // A line that cannot be read has no id to answer to, so it leaves a log entry and no
        // reply. The same goes for a request of the wrong shape below.
        _record(Json{{"kind", "badRequest"}, {"raw", raw}, {"error", error.what()}});
        return;
    }
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string() || !request.contains("id")
        || !request["id"].is_string() || !request.contains("data")) {
        _record(Json{{"kind", "badRequest"}, {"raw", raw}, {"error", "not a request object"}});
        return;
    }
    Request parsed;
    parsed.method = request["method"].get<std::string>();
    parsed.data = request["data"];
    parsed.id = request["id"].get<std::string>();
    const auto rule = _script.methods.find(parsed.method);
    if (rule != _script.methods.end()) {
        // The rule is copied into the request. A reply that is delayed or waits for a delay test
        // keeps the rule it started with, even if the script changes meanwhile.
        parsed.rule = rule->second;
    }
    if (_script.recordRequests) {
        _record(Json{{"kind", "request"},
                     {"method", parsed.method},
                     {"id", parsed.id},
                     {"data", parsed.data},
                     {"raw", raw},
                     {"timeMs", nowMs()}});
    }
    // Ends the process before any work is done or any reply is written.
    if (parsed.rule.crash) {
        _crash(*parsed.rule.crash);
    }
    if (_logging) {
        // Queued ahead of the reply to the same request.
        _coreLog("debug", "[standin] " + parsed.method);
    }
    // The request is captured by value because a delay test calls back after this method has
    // returned.
    _dispatch(parsed, [this, parsed](Json data, int code) { _finish(parsed, std::move(data), code); });
}

// Answers one checked request through finish, with code 0 for success and -1 for failure. Branches
// that also push events call finish first, so that without a scripted delay the reply goes out
// ahead of them.
void StandinCore::_dispatch(const Request &request, const Finish &finish)
{
    const std::string &method = request.method;
    const Json &data = request.data;
    std::string error;

    if (!methodNames().contains(method)) {
        // The reply goes out under the name message but keeps the id, so the sender can still
        // match it. finish would put the unsupported name back, which is why _finish is called
        // directly.
        Request unknown = request;
        unknown.method = "message";
        _finish(unknown, "unsupported method " + method, -1);
        return;
    }
    // Checked before any branch runs, so a refused argument changes no state and the branches can
    // rely on the kinds, as getTraffic does when it takes its boolean.
    if (const std::string argumentProblem = argumentError(method, data); !argumentProblem.empty()) {
        finish(argumentProblem, -1);
        return;
    }
    if (method == "initClash") {
        const auto params = recordArgument(data, error);
        // The argument table lets an absent or null home-dir pass, so it is tested again here;
        // initialisation cannot go on without it.
        if (!params || !params->contains("home-dir") || !(*params)["home-dir"].is_string()) {
            finish(false, -1);
            return;
        }
        _homeDir = QString::fromStdString((*params)["home-dir"].get<std::string>());
        QDir().mkpath(_homeDir);
        _isInit = true;
        finish(true, 0);
    } else if (method == "getIsInit") {
        finish(_isInit, 0);
    } else if (method == "forceGc" || method == "closeConnections" || method == "resetConnections"
               || method == "closeConnection") {
        finish(true, 0);
    } else if (method == "shutdown") {
        // The reply is queued and pushed out before the exit, which waits for the next turn of the
        // loop.
        finish(true, 0);
        _flushWrites();
        QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
    } else if (method == "validateConfig") {
        try {
            // Whatever text the validation returns goes out with code 0; -1 is kept for a file
            // that cannot be loaded.
            finish(validateProfile(loadYamlFile(QString::fromStdString(textArgument(data)))), 0);
        } catch (const std::exception &e) {
            finish(std::string(e.what()), -1);
        }
    } else if (method == "updateConfig") {
        const auto params = recordArgument(data, error);
        if (!params) {
            finish(error, -1);
            return;
        }
        // An absent level leaves the current one. The other fields are checked for their kind and
        // have no further effect.
        _logLevel = params->value("log-level", _logLevel);
        finish("", 0);
    } else if (method == "getConfig") {
        try {
            Json profile = loadYamlFile(QString::fromStdString(textArgument(data)));
            if (!profile.is_object()) {
                finish("invalid config: the document is not a map", -1);
                return;
            }
            finish(std::move(profile), 0);
        } catch (const std::exception &e) {
            finish(std::string(e.what()), -1);
        }
    } else if (method == "setupConfig") {
        const auto params = recordArgument(data, error);
        if (!params) {
            finish(error, -1);
            return;
        }
        // setupConfig depends on an earlier initClash, which sets the directory that config.yaml
        // is read from.
        if (!_isInit) {
            finish("core is not initialised", -1);
            return;
        }
        try {
            const Json profile = loadYamlFile(QDir(_homeDir).filePath(u"config.yaml"_s));
            const std::string loadError =
                _model.load(profile, params->value("selected-map", Json::object()), _homeDir, nowMs());
            // An empty text from the model means success. The loaded and delay events follow only
            // then, after the reply.
            finish(loadError, loadError.empty() ? 0 : -1);
            if (loadError.empty()) {
                _pushLoaded(_model.providerNames());
                _pushHealthCheck(params->value("test-url", std::string()));
            }
        } catch (const std::exception &e) {
            finish(std::string(e.what()), -1);
        }
    } else if (method == "getProxies") {
        finish(_model.proxiesObject(), 0);
    } else if (method == "changeProxy") {
        const auto params = recordArgument(data, error);
        if (!params) {
            finish(error, -1);
            return;
        }
        const std::string result =
            _model.changeProxy(params->value("group-name", std::string()), params->value("proxy-name", std::string()));
        finish(result, result.empty() ? 0 : -1);
    } else if (method == "getTraffic") {
        // Each getTraffic request adds one scripted sample to the totals, so the totals follow the
        // number of requests and not the clock. With up at 100, three requests make
        // getTotalTraffic report 300.
        _proxyUp += numberOf(_script.traffic, "up");
        _proxyDown += numberOf(_script.traffic, "down");
        if (_script.directTraffic) {
            _directUp += numberOf(*_script.directTraffic, "up");
            _directDown += numberOf(*_script.directTraffic, "down");
        }
        finish(dumpJson(_trafficSample(data.get<bool>())), 0);
    } else if (method == "getTotalTraffic") {
        const bool onlyProxy = data.get<bool>();
        // With 300 through the proxy and 50 direct the answer is 350, or 300 when only the proxy
        // is asked for.
        finish(dumpJson(Json{{"up", countNumber(_proxyUp + (onlyProxy ? 0 : _directUp))},
                             {"down", countNumber(_proxyDown + (onlyProxy ? 0 : _directDown))}}),
               0);
    } else if (method == "resetTraffic") {
        _proxyUp = 0;
        _proxyDown = 0;
        _directUp = 0;
        _directDown = 0;
        finish(true, 0);
    } else if (method == "asyncTestDelay") {
        _testDelay(request, finish);
    } else if (method == "getConnections") {
        // The list is empty even while _pushConnection announces connections; the totals cover
        // proxy and direct traffic together.
        finish(dumpJson(Json{{"connections", Json::array()},
                             {"uploadTotal", countNumber(_proxyUp + _directUp)},
                             {"downloadTotal", countNumber(_proxyDown + _directDown)}}),
               0);
    } else if (method == "getExternalProviders") {
        Json providers = Json::array();
        for (Json &provider : _model.providersArray()) {
            providers.push_back(_withSubscriptionInfo(std::move(provider)));
        }
        finish(dumpJson(providers), 0);
    } else if (method == "getExternalProvider") {
        const auto provider = _model.providerObject(textArgument(data));
        // An unknown name is not an error: it gives an empty text with code 0.
        finish(provider ? dumpJson(_withSubscriptionInfo(*provider)) : std::string(), 0);
    } else if (method == "updateExternalProvider") {
        const std::string result = _model.updateProvider(textArgument(data), nowMs());
        finish(result, result.empty() ? 0 : -1);
        // The loaded event announces new content, so a failed update pushes none.
        if (result.empty()) {
            _pushLoaded({textArgument(data)});
        }
    } else if (method == "sideLoadExternalProvider") {
        const auto params = recordArgument(data, error);
        if (!params) {
            finish(error, -1);
            return;
        }
        const std::string name = params->value("providerName", std::string());
        const std::string result = _model.sideLoadProvider(name, params->value("data", std::string()), nowMs());
        finish(result, result.empty() ? 0 : -1);
        if (result.empty()) {
            _pushLoaded({name});
        }
    } else if (method == "startLog" || method == "stopLog") {
        _logging = method == "startLog";
        finish(true, 0);
    } else if (method == "startListener" || method == "stopListener") {
        _listening = method == "startListener";
        _listenerStartedMs = _listening ? nowMs() : 0;
        finish(true, 0);
        // The interval is read when the listener starts. A script that sets one later takes effect
        // at the next startListener.
        if (_listening && _script.connectionIntervalMs > 0) {
            _connectionTimer.start(_script.connectionIntervalMs);
        } else if (!_listening) {
            _connectionTimer.stop();
        }
    } else if (method == "getMemory") {
        finish(_script.memory.value_or(residentBytes()), 0);
    } else if (method == "deleteFile") {
        const QString path = QString::fromStdString(textArgument(data));
        QFile file(path);
        // A file that is already gone counts as deleted; an error is reported only when an
        // existing one cannot be removed.
        if (file.exists() && !file.remove()) {
            finish("remove " + path.toStdString() + ": " + file.errorString().toStdString(), -1);
            return;
        }
        finish("", 0);
    } else if (method == "getRunTime") {
        // Milliseconds since the last startListener, as text; empty while not listening.
        finish(_listening ? std::to_string(nowMs() - _listenerStartedMs) : std::string(), 0);
    } else if (method == "crash") {
        // The event is the last thing sent. No reply to the request follows, because _crash does
        // not return.
        _write(QByteArray::fromStdString(_eventLine(Json{{"type", "crash"}, {"data", "crash requested"}})), 1, 0);
        _crash(1);
    } else {
        // message, updateGeoData, getCountryCode, setState, startTun, stopTun,
        // updateDns, getAndroidVpnOptions, getCurrentProfileName
        finish("", 0);
    }
}

void StandinCore::_testDelay(const Request &request, const Finish &finish)
{
    std::string error;
    const auto params = recordArgument(request.data, error);
    if (!params) {
        finish(error, -1);
        return;
    }
    const std::string name = params->value("proxy-name", std::string());
    const std::string url = params->value("test-url", std::string());
    // A timeout that is left out becomes 5000 ms, and others are brought into range: 0 becomes 1
    // and 60000 becomes 10000.
    const int timeoutMs = std::clamp(params->value("timeout", 5000), 1, 10000);
    // The callback holds its own copies, since it can run long after the request was handled. A
    // failed test is still a reply with code 0, carrying the value -1.
    _measureDelay(name, timeoutMs, [name, url, finish](int value) {
        finish(dumpJson(Json{{"name", name}, {"url", url}, {"value", value}}), 0);
    });
}

// Tries a scripted delay first, then times a TCP connection to the proxy's own address. In the
// scripted and refused cases done is called before this method returns, so callers must be ready
// for both.
void StandinCore::_measureDelay(const std::string &name, int timeoutMs, std::function<void(int)> done)
{
    if (const auto fixed = _script.delays.find(name); fixed != _script.delays.end()) {
        done(fixed->second);
        return;
    }
    const auto target = _model.delayTarget(name);
    if (!target || target->port <= 0) {
        done(-1);
        return;
    }
    if (!isLoopbackHost(target->host)) {
        // The stand-in never reaches outside this machine.
        _record(Json{{"kind", "note"}, {"note", "outsideTargetRefused"}, {"host", target->host}});
        done(-1);
        return;
    }
    auto *socket = new QTcpSocket(this);
    auto finished = std::make_shared<bool>(false);
    auto clock = std::make_shared<QElapsedTimer>();
    auto complete = [socket, finished, done = std::move(done)](int value) {
        // Connecting, failing and timing out compete, and the first to arrive reports. The flag is
        // set before abort, so a signal raised by closing the socket finds the work done and done
        // runs once.
        if (*finished) {
            return;
        }
        *finished = true;
        socket->abort();
        socket->deleteLater();
        done(value);
    };
    // A connection made in under a millisecond is reported as 1, since 0 would not read as a
    // measured time.
    QObject::connect(socket, &QTcpSocket::connected, this,
                     [clock, complete] { complete(static_cast<int>(std::max<qint64>(1, clock->elapsed()))); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, [complete] { complete(-1); });
    // The socket is the timer's context, so deleting the socket also cancels the timeout.
    QTimer::singleShot(timeoutMs, socket, [complete] { complete(-1); });
    clock->start();
    socket->connectToHost(QString::fromStdString(target->host), static_cast<quint16>(target->port));
}

void StandinCore::_pushLoaded(const std::vector<std::string> &providers)
{
    if (!_script.loadedEvents) {
        return;
    }
    for (const std::string &name : providers) {
        _write(QByteArray::fromStdString(_eventLine(Json{{"type", "loaded"}, {"data", name}})), 1, 0);
    }
}

// The tests run side by side with 5 seconds each, so the delay events come in the order the tests
// end and not in the order of the targets.
void StandinCore::_pushHealthCheck(const std::string &testUrl)
{
    if (!_script.healthCheckEvents) {
        return;
    }
    for (const auto &[name, url] : _model.healthCheckTargets(testUrl)) {
        _measureDelay(name, 5000, [this, name = name, url = url](int value) {
            _write(QByteArray::fromStdString(_eventLine(
                       Json{{"type", "delay"}, {"data", Json{{"name", name}, {"url", url}, {"value", value}}}})),
                   1, 0);
        });
    }
}

void StandinCore::_pushConnection()
{
    // Checked at each tick, because a script read since the listener started may have switched the
    // events off.
    if (!_listening || _script.connectionIntervalMs <= 0) {
        _connectionTimer.stop();
        return;
    }
    const auto target = _model.delayTarget("GLOBAL");
    // Varies the source port between events, within 40000 to 59999: serial 1 gives 40001, 19999
    // gives 59999, and 20000 starts over at 40000.
    ++_connectionSerial;
    const Json metadata{{"network", "tcp"},
                        {"type", "HTTP"},
                        {"sourceIP", "127.0.0.1"},
                        {"sourcePort", std::to_string(40000 + _connectionSerial % 20000)},
                        {"destinationIP", ""},
                        {"destinationPort", "443"},
                        {"host", _script.connectionHost},
                        {"dnsMode", "normal"},
                        {"process", ""},
                        {"processPath", ""},
                        {"remoteDestination", ""},
                        // The engine's empty lists are nil.
                        {"sourceGeoIP", nullptr},
                        {"destinationGeoIP", nullptr},
                        {"destinationIPASN", ""},
                        {"sourceIPASN", ""},
                        {"specialRules", ""},
                        {"specialProxy", ""}};
    // Each event gets a fresh id. When the model finds no target behind GLOBAL, the chain names
    // DIRECT.
    const Json info{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                    {"metadata", metadata},
                    {"upload", 0},
                    {"download", 0},
                    {"start", engineTime(nowMs())},
                    {"chains", Json::array({target ? target->proxyName : std::string("DIRECT")})},
                    {"rule", "Match"},
                    {"rulePayload", ""}};
    _write(QByteArray::fromStdString(_eventLine(Json{{"type", "request"}, {"data", info}})), 1, 0);
}

Json StandinCore::_trafficSample(bool onlyProxy) const
{
    if (onlyProxy || !_script.directTraffic) {
        // As scripted, whatever the kinds of its figures.
        return Json{{"up", _script.traffic.value("up", Json(0))}, {"down", _script.traffic.value("down", Json(0))}};
    }
    // The two sources are added here, so 100 by proxy and 20 direct show as 120. This is the
    // current sample alone; the running totals were raised by the caller.
    return Json{{"up", countNumber(numberOf(_script.traffic, "up") + numberOf(*_script.directTraffic, "up"))},
                {"down", countNumber(numberOf(_script.traffic, "down") + numberOf(*_script.directTraffic, "down"))}};
}

Json StandinCore::_withSubscriptionInfo(Json provider) const
{
    const auto name = provider.find("name");
    if (name != provider.end() && name->is_string()) {
        const auto block = _script.subscriptionInfo.find(name->get<std::string>());
        if (block != _script.subscriptionInfo.end()) {
            // A scripted block replaces one the model supplied. The provider was passed by value,
            // so the model keeps its own.
            provider["subscription-info"] = *block;
        }
    }
    return provider;
}

// Applies the scripted rule to a computed answer. The work behind the request is done by now, so a
// rule alters what is said and not what happened.
void StandinCore::_finish(const Request &request, Json data, int code)
{
    const MethodRule &rule = request.rule;
    // A dropped reply also drops the rule's events and its crash after the reply, since both
    // belong to _emitReply.
    if (_script.silent || rule.drop) {
        _record(Json{{"kind", "note"}, {"note", "replyDropped"}, {"id", request.id}});
        return;
    }
    Json reply = Json::object();
    reply["method"] = rule.method.value_or(request.method);
    if (!rule.noData) {
        reply["data"] = rule.data ? *rule.data : std::move(data);
    }
    reply["id"] = rule.id.value_or(request.id);
    // Three cases: no scripted code keeps the computed one, a scripted null leaves the key out of
    // the reply, and any other value is sent as it stands, even if it is not a number.
    if (!rule.hasCode) {
        reply["code"] = code;
    } else if (!rule.code.is_null()) {
        reply["code"] = rule.code;
    }
    // Turned into text before a delay begins, so a late reply carries the state at the time of the
    // request. Requests that arrive during the delay may be answered first.
    const std::string line = dumpJson(reply);
    if (rule.delayMs > 0) {
        QTimer::singleShot(rule.delayMs, this, [this, request, line] { _emitReply(request, line); });
        return;
    }
    _emitReply(request, line);
}

void StandinCore::_emitReply(const Request &request, const std::string &line)
{
    const MethodRule &rule = request.rule;
    if (_script.recordReplies) {
        // Written before the reply, so recording a large line neither delays
        // nor competes with what the other end does with it.
        _record(Json{{"kind", "replyLine"}, {"id", request.id}, {"raw", line}});
    }
    // Taken just before the write and recorded after it, so the time spent on the log does not
    // count.
    const std::int64_t writtenUs = wallClockMicros();
    std::string text;
    // The extra texts get the id filled in but no line end; a script that wants separate lines has
    // to include it. This allows broken or joined lines too.
    for (const auto &before : rule.before) {
        text += substituteId(before, request.id);
    }
    // A repeat of 2 sends the same reply twice, and 0 sends none while the texts before and after
    // still go out.
    for (int i = 0; i < rule.repeat; ++i) {
        text += line + rule.lineEnd;
    }
    for (const auto &after : rule.after) {
        text += substituteId(after, request.id);
    }
    if (rule.merge) {
        // Held until the next _write of any kind, which puts it in front of its own bytes. That
        // way two replies arrive in one piece.
        _heldWrite.append(QByteArray::fromStdString(text));
    } else {
        _write(QByteArray::fromStdString(text), rule.chunks, rule.chunkPauseMs);
    }
    if (_script.recordReplies) {
        _record(Json{{"kind", "reply"}, {"method", request.method}, {"id", request.id}, {"timeUs", writtenUs}});
    }
    _pushEvents(rule.events);
    if (rule.crashAfterReply) {
        _crash(*rule.crashAfterReply);
    }
}

void StandinCore::_write(QByteArray bytes, int chunks, int chunkPauseMs)
{
    bytes.prepend(_heldWrite);
    _heldWrite.clear();
    if (chunks <= 1 || bytes.size() < 2) {
        _queueWrite(std::move(bytes), 0);
        return;
    }
    // Rounded up so that no more than the wanted number of pieces results: 10 bytes in 3 chunks
    // give 4, 4 and 2. Short texts can give fewer, as 5 bytes in 4 chunks give 2, 2 and 1.
    const qsizetype size = (bytes.size() + chunks - 1) / chunks;
    for (qsizetype offset = 0; offset < bytes.size(); offset += size) {
        _queueWrite(bytes.mid(offset, size), chunkPauseMs);
    }
}

void StandinCore::_queueWrite(QByteArray bytes, int pauseAfterMs)
{
    _writeQueue.emplace_back(std::move(bytes), pauseAfterMs);
    // During a pause the bytes just join the queue, and the running timer picks them up in order.
    // Sending them at once would put them in the middle of a divided reply.
    if (!_writePaused) {
        _pumpWrites();
    }
}

void StandinCore::_pumpWrites()
{
    _writePaused = false;
    while (!_writeQueue.empty()) {
        auto [bytes, pause] = std::move(_writeQueue.front());
        _writeQueue.pop_front();
        if (_descriptor >= 0) {
            _send(bytes);
        }
        // A pause counts only between two entries. After the last one it is dropped, so the next
        // write does not wait.
        if (pause > 0 && !_writeQueue.empty()) {
            _writePaused = true;
            QTimer::singleShot(pause, this, [this] { _pumpWrites(); });
            return;
        }
    }
}

void StandinCore::_send(const QByteArray &bytes)
{
    if (_descriptor < 0) {
        return;
    }
    // Earlier bytes are still waiting for room, so new ones must go behind them or lines would be
    // mixed.
    if (!_pendingWrite.isEmpty()) {
        _pendingWrite.append(bytes);
        return;
    }
    const qsizetype sent = _sendNow(bytes);
    if (sent < bytes.size() && _descriptor >= 0) {
        // The socket is full: the rest goes out as the application reads.
        _pendingWrite = bytes.sliced(sent);
        _writeNotifier->setEnabled(true);
    }
}

qsizetype StandinCore::_sendNow(QByteArrayView bytes)
{
#ifdef MSG_NOSIGNAL
    // Writing to a closed connection then returns an error instead of raising SIGPIPE, and a full
    // socket returns at once instead of blocking the loop.
    constexpr int flags = MSG_NOSIGNAL | MSG_DONTWAIT;
#else
    // Here the non-blocking mode set on the descriptor in _adoptConnection does the same for a
    // full socket.
    constexpr int flags = 0;
#endif
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(_descriptor, bytes.data() + sent, static_cast<std::size_t>(bytes.size() - sent), flags);
        if (written > 0) {
            sent += written;
        } else if (!(written < 0 && errno == EINTR)) {
            // A full socket and a broken connection both end the loop. The caller learns how much
            // went out and not why it stopped.
            break;
        }
    }
    return sent;
}

// Makes one attempt without waiting, and what does not fit stays pending. Entries that wait behind
// a pause in _writeQueue are not touched.
void StandinCore::_flushWrites()
{
    if (_descriptor < 0 || _pendingWrite.isEmpty()) {
        return;
    }
    _pendingWrite.remove(0, _sendNow(_pendingWrite));
    if (_pendingWrite.isEmpty() && _writeNotifier) {
        _writeNotifier->setEnabled(false);
    }
}

std::string StandinCore::_eventLine(const Json &event)
{
    // A raw text is used exactly as given, with no envelope and no line end added.
    if (event.contains("raw") && event["raw"].is_string()) {
        return event["raw"].get<std::string>();
    }
    // An event with type loaded and data p becomes a message with an empty id whose data holds
    // that type and data. Missing parts default to the method message, the type log and null data.
    const Json line = Json{{"method", event.value("method", std::string("message"))},
                           {"data", Json{{"type", event.value("type", std::string("log"))},
                                         {"data", event.contains("data") ? event["data"] : Json()}}},
                           {"id", ""}};
    return dumpJson(line) + "\n";
}

void StandinCore::_pushEvents(const Json &events)
{
    if (!events.is_array()) {
        return;
    }
    for (const auto &event : events) {
        if (!event.is_object()) {
            continue;
        }
        // A count below 1 still sends the event once, and a negative interval counts as 0.
        const int count = std::max(1, event.value("count", 1));
        const int intervalMs = std::max(0, event.value("intervalMs", 0));
        const std::string line = _eventLine(event);
        if (intervalMs == 0) {
            // Many lines per write, as a busy core sends them.
            constexpr int linesPerWrite = 1000;
            // A count of 2500 makes writes of 1000, 1000 and 500 lines.
            for (int sent = 0; sent < count; sent += linesPerWrite) {
                QByteArray batch;
                const int lines = std::min(linesPerWrite, count - sent);
                batch.reserve(static_cast<qsizetype>(line.size()) * lines);
                for (int i = 0; i < lines; ++i) {
                    batch.append(line.data(), static_cast<qsizetype>(line.size()));
                }
                _write(std::move(batch), 1, 0);
            }
            continue;
        }
        auto *timer = new QTimer(this);
        // Shared with the handler because it must outlive this call. The first line goes out after
        // one interval and not at once, and later events in the list do not wait for this timer.
        auto remaining = std::make_shared<int>(count);
        QObject::connect(timer, &QTimer::timeout, this, [this, timer, remaining, line] {
            _write(QByteArray::fromStdString(line), 1, 0);
            if (--*remaining <= 0) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(intervalMs);
    }
}

void StandinCore::_coreLog(const std::string &level, const std::string &payload)
{
    // At level info a debug line ranks 0 against 1 and is dropped. The second test keeps silent
    // quiet even for a line that ranks as high. Whether logging is switched on at all is for the
    // caller to check.
    if (levelRank(level) < levelRank(_logLevel) || _logLevel == "silent") {
        return;
    }
    _write(QByteArray::fromStdString(
               _eventLine(Json{{"type", "log"}, {"data", Json{{"LogLevel", level}, {"Payload", payload}}}})),
           1, 0);
}

void StandinCore::_pollControl()
{
    QDir dir(_environment.controlDir);
    // Sorted by name, so the writer sets the order of commands through the file names.
    const QStringList files = dir.entryList({u"*.json"_s}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray content = file.readAll();
        file.close();
        // Removed before the command runs: one that ends the process would otherwise be found
        // again by the next process on the same directory.
        file.remove();
        try {
            _runCommand(Json::parse(content.toStdString()));
        } catch (const std::exception &error) {
            // Text that is not JSON and values of an unexpected kind inside a command both end up
            // here. The file is gone by then, and the remaining files are still run.
            _record(Json{{"kind", "note"}, {"note", "badCommand"}, {"error", error.what()}});
        }
    }
}

// The parts of a command run in the fixed order below, whatever order its keys have, so one
// command can send bytes, push events and then disconnect or exit.
void StandinCore::_runCommand(const Json &command)
{
    if (!command.is_object()) {
        return;
    }
    _record(Json{{"kind", "command"}, {"command", command}});
    for (const char *key : {"raw", "rawBase64"}) {
        if (!command.contains(key) || !command[key].is_array()) {
            continue;
        }
        const bool encoded = std::string_view(key) == "rawBase64";
        const int pauseMs = command.value("pauseMs", 20);
        for (const auto &text : command[key]) {
            if (!text.is_string()) {
                continue;
            }
            const QByteArray bytes = QByteArray::fromStdString(text.get<std::string>());
            _write(encoded ? QByteArray::fromBase64(bytes) : bytes, 1, 0);
            if (pauseMs > 0) {
                // Separate writes arrive as separate reads at the other end.
                _writeQueue.emplace_back(QByteArray(), pauseMs);
            }
        }
        // With texts A and B, A goes out at once, the pause entry holds B back, and the timer
        // sends it. After a single text the pause entry is left over, and this call clears it.
        if (!_writePaused) {
            _pumpWrites();
        }
    }
    if (command.contains("events")) {
        _pushEvents(command["events"]);
    }
    if (command.contains("secondConnection")) {
        _openSecondConnection(command["secondConnection"]);
    }
    if (command.value("disconnect", false) && _descriptor >= 0) {
        // The connection ends but the process stays.
        _flushWrites();
        _closeConnection();
        _record(Json{{"kind", "note"}, {"note", "disconnectedByCommand"}});
    }
    if (command.contains("exit") && command["exit"].is_number_integer()) {
        _flushWrites();
        QCoreApplication::exit(command["exit"].get<int>());
    }
    // The key alone is enough: a value that is not an integer, even false, crashes with code 1.
    if (command.contains("crash")) {
        const Json &code = command["crash"];
        _crash(code.is_number_integer() ? code.get<int>() : 1);
    }
}

void StandinCore::_openSecondConnection(const Json &options)
{
    auto *socket = new QLocalSocket(this);
    // An item that is not a text throws here, before any connection is made, and _pollControl
    // records it as a bad command.
    const std::vector<std::string> lines =
        options.is_object() && options.contains("lines") && options["lines"].is_array()
            ? options["lines"].get<std::vector<std::string>>()
            : std::vector<std::string>{};
    QObject::connect(socket, &QLocalSocket::connected, this, [this, socket, lines] {
        _record(Json{{"kind", "note"}, {"note", "secondConnectionOpened"}});
        for (const auto &line : lines) {
            // Sent as given, so each text has to bring its own line end.
            socket->write(QByteArray::fromStdString(line));
        }
        socket->flush();
    });
    // This socket stays open until the connection ends, independent of the main one.
    QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        _record(Json{{"kind", "note"}, {"note", "secondConnectionClosed"}});
        socket->deleteLater();
    });
    QObject::connect(socket, &QLocalSocket::errorOccurred, this, [this, socket](QLocalSocket::LocalSocketError) {
        if (socket->state() == QLocalSocket::UnconnectedState) {
            _record(Json{{"kind", "note"}, {"note", "secondConnectionFailed"}});
        }
    });
    socket->connectToServer(_socketPath);
}

void StandinCore::_record(Json entry)
{
    if (!_requestLog.isOpen()) {
        return;
    }
    entry["pid"] = _pid;
    // One JSON object per line, with the pid added, so processes sharing a log can be told apart.
    _requestLog.write(QByteArray::fromStdString(dumpJson(entry) + "\n"));
    // Flushed at once, so a test can read the entry while the process runs and _Exit loses
    // nothing.
    _requestLog.flush();
}

void StandinCore::_crash(int code)
{
    _record(Json{{"kind", "note"}, {"note", "crash"}, {"code", code}});
    // _Exit runs no destructors and flushes no buffers, so what should survive has to be pushed
    // out here. Bytes the socket has no room for are lost.
    _flushWrites();
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace standin

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalSocket>

#include "standin_model.h"
#include "standin_script.h"
#include "standin_watch.h"

namespace standin {

// Where the stand-in reads its script and control commands and writes the
// record of every request: from the environment, so it starts exactly like
// the real core with the socket path as its only argument.
struct Environment
{
    QString scriptPath; // QEL_STANDIN_SCRIPT
    QString controlDir; // QEL_STANDIN_CONTROL
    QString requestLog; // QEL_STANDIN_LOG

    [[nodiscard]] static Environment fromProcess();
};

// The stand-in core: connects back to the application's socket, answers
// every method of the protocol in its wire format and follows the script.
class StandinCore final : public QObject
{
public:
    StandinCore(QString socketPath, Environment environment);
    ~StandinCore() override;
    Q_DISABLE_COPY_MOVE(StandinCore)

    // Connects back (unless the script says not to) and starts watching the
    // control directory. The process ends when the connection ends.
    void start();

private:
    struct Request
    {
        std::string method;
        Json data;
        std::string id;
        MethodRule rule;
    };
    using Finish = std::function<void(Json data, int code)>;

    void _connect(int attempt);
    // Takes the connected socket's descriptor over from the socket object.
    void _adoptConnection();
    void _closeConnection();
    void _readAvailable();
    // Handles the complete lines read so far.
    void _takeLines();
    void _handleLine(const QByteArray &line);
    void _dispatch(const Request &request, const Finish &finish);
    void _finish(const Request &request, Json data, int code);
    void _emitReply(const Request &request, const std::string &line);
    void _write(QByteArray bytes, int chunks, int chunkPauseMs);
    void _queueWrite(QByteArray bytes, int pauseAfterMs);
    void _pumpWrites();
    void _send(const QByteArray &bytes);
    // Sends what the socket takes at once; the bytes sent.
    [[nodiscard]] qsizetype _sendNow(QByteArrayView bytes);
    // Sends what waits, as far as the socket takes it now.
    void _flushWrites();
    void _pushEvents(const Json &events);
    [[nodiscard]] static std::string _eventLine(const Json &event);
    void _coreLog(const std::string &level, const std::string &payload);
    void _pollControl();
    // Watches the script's and the control directory's folders; where that
    // fails, the script is read before every request and the control
    // directory polled.
    void _watchFiles();
    // Takes the changes the watch heard of: the script is read again before
    // the next request, control commands run now.
    void _takeChanges();
    void _refreshScript();
    void _runCommand(const Json &command);
    void _openSecondConnection(const Json &options);
    void _record(Json entry);
    void _testDelay(const Request &request, const Finish &finish);
    // A delay test of one proxy: a fixed result of the script, or a connect
    // to its loopback address; `done` gets the milliseconds or -1.
    void _measureDelay(const std::string &name, int timeoutMs, std::function<void(int)> done);
    // What the engine pushes on its own: a provider loaded, the results of
    // a health check of its url-test and fallback groups, a new connection.
    void _pushLoaded(const std::vector<std::string> &providers);
    void _pushHealthCheck(const std::string &testUrl);
    void _pushConnection();
    [[nodiscard]] Json _trafficSample(bool onlyProxy) const;
    [[nodiscard]] Json _withSubscriptionInfo(Json provider) const;
    [[noreturn]] void _crash(int code);

    QString _socketPath;
    Environment _environment;
    Script _script;
    ScriptFile _scriptFile;
    ChangeWatch _changes;
    // Raised by the test side after each script it writes (see SharedCounter).
    std::unique_ptr<SharedCounter> _scriptGeneration;
    std::uint64_t _scriptGenerationSeen = 0;
    std::unique_ptr<QSocketNotifier> _changeNotifier;
    QByteArray _scriptName;
    int _scriptWatch = -1;
    int _controlWatch = -1;
    bool _scriptStale = true;
    // Only while connecting; then the connection is the descriptor.
    QLocalSocket *_socket = nullptr;
    int _descriptor = -1;
    std::unique_ptr<QSocketNotifier> _readNotifier;
    std::unique_ptr<QSocketNotifier> _writeNotifier;
    QByteArray _pendingWrite;
    QByteArray _readBuffer;
    bool _skipLineFeed = false;
    std::deque<std::pair<QByteArray, int>> _writeQueue;
    bool _writePaused = false;
    QByteArray _heldWrite;
    QTimer _controlTimer;
    QTimer _connectionTimer;
    int _connectionSerial = 0;
    QFile _requestLog;
    // Every record carries it; asked once, not per request.
    long long _pid = static_cast<long long>(QCoreApplication::applicationPid());

    Model _model;
    QString _homeDir;
    bool _isInit = false;
    bool _logging = false;
    bool _listening = false;
    qint64 _listenerStartedMs = 0;
    std::string _logLevel = "info";
    // Traffic counted since the last reset: proxied, and gone direct.
    double _proxyUp = 0;
    double _proxyDown = 0;
    double _directUp = 0;
    double _directDown = 0;
};

} // namespace standin

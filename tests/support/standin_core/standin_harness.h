#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <nlohmann/json.hpp>

// The test side of the stand-in core: a private scratch directory with the
// script file, the control directory, the request record and the socket
// directory, and helpers that write scripts, send commands and read what
// the stand-in received.
namespace standin {

using Json = nlohmann::ordered_json;

class StandinHarness
{
public:
    StandinHarness();

    [[nodiscard]] static QString corePath();
    [[nodiscard]] bool isValid() const { return _root.isValid(); }
    [[nodiscard]] QString rootPath() const { return _root.path(); }
    // A socket path in a private directory of the scratch area.
    [[nodiscard]] QString socketPath() const;
    // The application's environment plus the stand-in's three variables.
    [[nodiscard]] QProcessEnvironment environment() const;
    // A home directory for initClash.
    [[nodiscard]] QString homeDir() const;

    // Replaces the script; the stand-in reads it before every request.
    void writeScript(const Json &script) const;
    // Hands one command to the running stand-in (see README.md).
    void send(const Json &command) const;
    // As send, then waits until the stand-in has run the command, so what
    // it wrote comes before the reply to any request made afterwards.
    bool sendAndWait(const Json &command, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // Makes the stand-in write these bytes as they are, one write each.
    void sendRaw(const std::vector<QByteArray> &writes) const;

    // Every line of the request record, oldest first.
    [[nodiscard]] std::vector<Json> records() const;
    // The requests received, optionally only those of one method.
    [[nodiscard]] std::vector<Json> requests(const std::string &method = {}) const;
    [[nodiscard]] bool hasNote(const std::string &note) const;
    // Processes events until `done` holds for the record or the time is up.
    bool waitForRecords(const std::function<bool(const std::vector<Json> &)> &done,
                        std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    bool waitForNote(const std::string &note, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    bool waitForRequest(const std::string &method, std::size_t count = 1,
                        std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

    // What the stand-ins of this scratch area hold back on purpose, as they
    // noted it: the requests whose reply they dropped (a "drop" rule, a
    // silent script) and the processes that were scripted never to connect.
    // A request or a connection outside these is still on its way.
    struct Withheld
    {
        std::set<std::string> replies; // request ids
        std::set<qint64> connections; // process ids
    };
    // Reads only what was recorded since the last call.
    [[nodiscard]] const Withheld &withheld() const;

private:
    QTemporaryDir _root;
    QString _socketPath;
    mutable int _commandSerial = 0;
    // Raised in its file after every script (see SharedCounter).
    mutable std::uint64_t _scriptGeneration = 0;
    mutable Withheld _withheld;
    mutable qint64 _withheldReadTo = 0;
};

// The line the stand-in sends for an event of that type and payload.
[[nodiscard]] std::string eventLine(const std::string &type, const Json &data);

} // namespace standin

#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

// The test script of the stand-in core: a JSON file named by the environment
// variable QEL_STANDIN_SCRIPT, read again before the next request once it
// changed, so a test can change the behaviour between two requests. See
// README.md for the keys.
namespace standin {

using Json = nlohmann::ordered_json;

// How the stand-in answers one method.
struct MethodRule
{
    int delayMs = 0; // reply this much later
    bool drop = false; // never reply
    std::optional<Json> data; // reply data in place of the computed one
    bool noData = false; // leave "data" out of the reply
    bool hasCode = false; // "code" given: replaces the code (null leaves it out)
    Json code;
    std::optional<std::string> id; // reply id in place of the request's
    std::optional<std::string> method; // reply method in place of the request's
    std::string lineEnd = "\n"; // what ends the reply line
    std::vector<std::string> before; // raw texts written in the same write before the reply
    std::vector<std::string> after; // raw texts written in the same write after the reply
    int chunks = 1; // the write is split into this many writes
    int chunkPauseMs = 20; // pause between split writes
    bool merge = false; // hold the write and send it with the next one
    int repeat = 1; // send the reply this many times
    std::optional<int> crash; // exit abruptly with this code on receipt
    std::optional<int> crashAfterReply;
    Json events = Json::array(); // pushed right after the reply
};

struct Script
{
    std::map<std::string, MethodRule> methods;
    bool silent = false; // answer nothing at all
    bool connect = true; // false: never connect back (read at start)
    int connectDelayMs = 0; // wait before connecting back (read at start)
    Json traffic = Json{{"up", 0}, {"down", 0}}; // every traffic sample: the proxied part
    std::optional<Json> directTraffic; // the part of every sample that went direct
    std::optional<std::string> memory; // getMemory reply text
    std::map<std::string, int> delays; // fixed delay results by proxy name
    bool loadedEvents = false; // push "loaded" for every provider once loaded
    bool healthCheckEvents = false; // push "delay" for the members of every url-test and fallback group
    int connectionIntervalMs = 0; // push "request" this often while the listener runs
    std::string connectionHost = "example.test";
    Json subscriptionInfo = Json::object(); // provider name to its "subscription-info" block
    bool recordReplies = false; // record every reply line with the time it was written
    bool recordRequests = true; // false: no record per request (a round trip touches no file)
    std::optional<std::string> error; // the script file could not be read
};

// The script file, read again before every request. It is parsed anew only
// when its bytes changed since the last read: a large script (thousands of
// fixed delays) costs one parse, not one per request.
class ScriptFile
{
public:
    // Reads the file at `path` (none or missing: the defaults) into `script`
    // unless it is what the last call read.
    void refresh(const QString &path, Script &script);

private:
    bool _read = false;
    std::optional<QByteArray> _bytes;
};

[[nodiscard]] MethodRule readRule(const Json &object);

} // namespace standin

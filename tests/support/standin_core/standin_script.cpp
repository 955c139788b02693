/*
 * Reads the JSON script into a Script and parses it again only when the bytes of the file have
 * changed. ScriptFile::refresh compares the file with what it read last and passes new content to
 * parseScript, which fills the Script through readInto and readRule. A script that cannot be used
 * gives the defaults with a message in error. Callers must pass the same Script each time, because
 * refresh leaves it untouched when nothing changed.
 */
#include "standin_script.h"

#include <QtCore/QFile>

namespace standin {

namespace {

// Items that are not texts are skipped, and a value that is not a list gives an empty result.
std::vector<std::string> textList(const Json &object, const char *key)
{
    std::vector<std::string> texts;
    if (object.contains(key) && object[key].is_array()) {
        for (const auto &item : object[key]) {
            if (item.is_string()) {
                texts.push_back(item.get<std::string>());
            }
        }
    }
    return texts;
}

// true means exit code 1 and an integer is the code itself, so 0 is still a code. false is the
// same as leaving the key out.
std::optional<int> exitCode(const Json &object, const char *key)
{
    if (!object.contains(key)) {
        return std::nullopt;
    }
    const Json &value = object[key];
    if (value.is_boolean()) {
        return value.get<bool>() ? std::optional<int>(1) : std::nullopt;
    }
    if (value.is_number_integer()) {
        return value.get<int>();
    }
    return std::nullopt;
}

// Wrong kinds are met in two ways: keys tested with is_object or is_string are ignored, while
// value() throws for a kind it cannot convert, such as "silent": "yes", and parseScript then drops
// the whole script.
void readInto(Script &script, const Json &root)
{
    if (root.contains("methods") && root["methods"].is_object()) {
        for (const auto &[name, rule] : root["methods"].items()) {
            script.methods[name] = readRule(rule);
        }
    }
    script.silent = root.value("silent", false);
    script.connect = root.value("connect", true);
    script.connectDelayMs = root.value("connectDelayMs", 0);
    if (root.contains("traffic") && root["traffic"].is_object()) {
        script.traffic = root["traffic"];
    }
    if (root.contains("directTraffic") && root["directTraffic"].is_object()) {
        script.directTraffic = root["directTraffic"];
    }
    script.loadedEvents = root.value("loadedEvents", false);
    script.healthCheckEvents = root.value("healthCheckEvents", false);
    if (root.contains("connectionEvents") && root["connectionEvents"].is_object()) {
        const Json &connections = root["connectionEvents"];
        // Raised to at least 1, so an interval of 0 or less cannot come out of a script.
        script.connectionIntervalMs = std::max(1, connections.value("intervalMs", 100));
        script.connectionHost = connections.value("host", script.connectionHost);
    }
    if (root.contains("subscriptionInfo") && root["subscriptionInfo"].is_object()) {
        script.subscriptionInfo = root["subscriptionInfo"];
    }
    script.recordReplies = root.value("recordReplies", false);
    script.recordRequests = root.value("recordRequests", true);
    if (root.contains("memory") && root["memory"].is_string()) {
        script.memory = root["memory"].get<std::string>();
    }
    if (root.contains("delays") && root["delays"].is_object()) {
        for (const auto &[name, value] : root["delays"].items()) {
            if (value.is_number_integer()) {
                script.delays[name] = value.get<int>();
            }
        }
    }
}

Script parseScript(const QByteArray &bytes)
{
    Script script;
    Json root;
    try {
        root = Json::parse(bytes.toStdString());
    } catch (const std::exception &error) {
        script.error = error.what();
        return script;
    }
    if (!root.is_object()) {
        script.error = "the script is not a JSON object";
        return script;
    }
    try {
        readInto(script, root);
    } catch (const std::exception &error) {
        // A key of the wrong kind: the defaults hold.
        Script defaults;
        // A fresh Script is returned because the other one may be half filled: with a bad
        // connectDelayMs its method rules would already be in place.
        defaults.error = error.what();
        return defaults;
    }
    return script;
}

} // namespace

// Anything but an object gives a rule with the defaults. A key of the wrong kind can throw, so
// callers have to catch.
MethodRule readRule(const Json &object)
{
    MethodRule rule;
    if (!object.is_object()) {
        return rule;
    }
    rule.delayMs = object.value("delayMs", 0);
    rule.drop = object.value("drop", false);
    if (object.contains("data")) {
        rule.data = object["data"];
    }
    rule.noData = object.value("noData", false);
    // hasCode tells a code that was given, even as null, from one that was left out.
    if (object.contains("code")) {
        rule.hasCode = true;
        rule.code = object["code"];
    }
    if (object.contains("id") && object["id"].is_string()) {
        rule.id = object["id"].get<std::string>();
    }
    if (object.contains("method") && object["method"].is_string()) {
        rule.method = object["method"].get<std::string>();
    }
    if (object.contains("lineEnd") && object["lineEnd"].is_string()) {
        rule.lineEnd = object["lineEnd"].get<std::string>();
    }
    rule.before = textList(object, "before");
    rule.after = textList(object, "after");
    // The limits give at least one chunk and one repeat and no negative pause: "chunks": 0 becomes
    // 1.
    rule.chunks = std::max(1, object.value("chunks", 1));
    rule.chunkPauseMs = std::max(0, object.value("chunkPauseMs", 20));
    rule.merge = object.value("merge", false);
    rule.repeat = std::max(1, object.value("repeat", 1));
    rule.crash = exitCode(object, "crash");
    rule.crashAfterReply = exitCode(object, "crashAfterReply");
    if (object.contains("events") && object["events"].is_array()) {
        rule.events = object["events"];
    }
    return rule;
}

void ScriptFile::refresh(const QString &path, Script &script)
{
    // Tells a missing file from an empty one: the first gives the defaults without an error, the
    // second a parse error.
    std::optional<QByteArray> bytes;
    if (!path.isEmpty()) {
        QFile file(path);
        // A test may write the script only later; until then the defaults hold.
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
        }
    }
    // _read lets the first call through even without a file, when both sides of the comparison are
    // empty.
    if (_read && bytes == _bytes) {
        return;
    }
    _read = true;
    _bytes = std::move(bytes);
    script = _bytes ? parseScript(*_bytes) : Script();
}

} // namespace standin

// A test-only build of the desktop host, never installed: the host program
// with the identity of the run read from Contents/Resources/under-test.json
// of its own bundle, and a driver that records the update flow's dialogs
// and answers them as scripted:
//   {"build": 101, "version": "1.0.1", "releaseKey": "<Base64>",
//    "panelOrigin": "http://127.0.0.1:<port>", "healthMarker": true,
//    "press": ["Update now", "Install and restart"],
//    "events": "<file the driver appends its JSON lines to>",
//    "screenshots": "<folder for a picture of each dialog>" (optional)}
// The panel origin must be plain http on the loopback: this host reaches
// nothing else. A missing or unusable file ends the program with 2.
#include <cstdio>
#include <optional>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtQml/QQmlApplicationEngine>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "common/run_identity.h"
#include "host.h"
#include "update_dialog_driver.h"

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::json;

// The directory of the running executable.
QString executableDirectory()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return u"."_s;
    }
    return QFileInfo(QString::fromLocal8Bit(buffer, static_cast<int>(length))).absolutePath();
}

// Plain http on a loopback address, with nothing but a port after it.
bool isLoopbackOrigin(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QHostAddress host(url.host());
    return url.isValid() && url.scheme() == u"http"_s && (host.isLoopback() || url.host() == u"localhost"_s)
           && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
}

QString text(const Json &document, const char *key)
{
    const auto found = document.find(key);
    return found != document.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                         : QString();
}

struct Script
{
    common::RunIdentity identity;
    QString events;
    QString screenshots;
    QStringList presses;
};

std::optional<Script> readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!document.is_object() || !document.value("build", Json()).is_number_integer()) {
        return std::nullopt;
    }
    Script script;
    script.identity.buildNumber = document["build"].get<qint64>();
    script.identity.version = text(document, "version");
    script.identity.releasePublicKey = text(document, "releaseKey");
    const QString origin = text(document, "panelOrigin");
    if (!isLoopbackOrigin(origin) || script.identity.version.isEmpty()) {
        return std::nullopt;
    }
    script.identity.panelPrimaryOrigin = origin;
    script.identity.panelFallbackOrigin = origin;
    script.identity.panelEndpointListUrl = origin + u"/endpoints.json"_s;
    script.identity.writesHealthMarker = document.value("healthMarker", true);
    script.events = text(document, "events");
    script.screenshots = text(document, "screenshots");
    const Json presses = document.value("press", Json::array());
    for (const Json &press : presses) {
        if (press.is_string()) {
            script.presses.append(QString::fromStdString(press.get<std::string>()));
        }
    }
    return script;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString scriptPath = executableDirectory() + u"/../Resources/under-test.json"_s;
    std::optional<Script> script = readScript(scriptPath);
    if (!script) {
        std::fprintf(stderr, "qel_under_test: no usable %s\n", qPrintable(scriptPath));
        return 2;
    }
    common::setRunIdentity(script->identity);
    return runner::runHost(argc, argv, [&script](QQmlApplicationEngine &engine) {
        // It goes with the views it watches.
        auto *driver = new e2e::UpdateDialogDriver(script->events, script->presses, script->screenshots);
        driver->setParent(&engine);
    });
}

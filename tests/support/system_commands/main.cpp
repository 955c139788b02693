// The macOS commands of the system settings for this Linux build:
// `networksetup` and `route` (one program under both names, beside Qel as
// the core's stand-in is). They answer as the macOS tools do over a machine
// of network services kept in "network_services.json" in the per-user
// runtime directory ($XDG_RUNTIME_DIR/qel): what one run sets, the next
// reads. Nothing of the real machine changes. A first run starts the
// machine with one enabled service, "Ethernet" on device en0, without
// proxies, bypass domains or DNS servers.
#include <cstdio>
#include <optional>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

#include "common/constants.h"
#include "mac_samples.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
namespace samples = testing_support::mac_samples;

namespace {

const char stateFileName[] = "network_services.json";
// Held while a run reads and changes the machine: the application starts
// several runs at once.
const char lockFileName[] = "network_services.lock";

// The proxy kinds: their JSON key and the options that read and set them.
struct ProxyKind
{
    const char *key;
    QString get;
    QString set;
    QString setState;
};
// newService() takes the keys from this table and networksetup() the options, so a kind added here
// reaches both.
const ProxyKind proxyKinds[] = {
    {"web", u"-getwebproxy"_s, u"-setwebproxy"_s, u"-setwebproxystate"_s},
    {"secureWeb", u"-getsecurewebproxy"_s, u"-setsecurewebproxy"_s, u"-setsecurewebproxystate"_s},
    {"socks", u"-getsocksfirewallproxy"_s, u"-setsocksfirewallproxy"_s, u"-setsocksfirewallproxystate"_s},
};

// Empty when Qt names no runtime directory; main() checks for that before it touches any file.
QString statePath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty()
               ? QString()
               : runtime + u'/' + common::file_names::privateTempDir + u'/' + QString::fromLatin1(stateFileName);
}

Json proxyJson(const common::ProxySetting &setting)
{
    return Json{{"enabled", setting.enabled}, {"server", setting.server.toStdString()}, {"port", setting.port}};
}

// The hardware port gets the same text as the service's name, and both lists start empty.
Json newService(const QString &name, const QString &device)
{
    Json service{{"name", name.toStdString()},
                 {"enabled", true},
                 {"hardwarePort", name.toStdString()},
                 {"device", device.toStdString()}};
    for (const ProxyKind &kind : proxyKinds) {
        service[kind.key] = proxyJson({});
    }
    service["bypassDomains"] = Json::array();
    service["dnsServers"] = Json::array();
    return service;
}

// A missing file, broken JSON and JSON without a "services" array all end in the default machine:
// parsing without exceptions yields a discarded value, which is not an object. The default reaches
// the disk only once a command changes something.
Json readState(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        Json state = Json::parse(file.readAll().toStdString(), nullptr, false);
        if (state.is_object() && state.contains("services") && state["services"].is_array()) {
            return state;
        }
    }
    return Json{{"services", Json::array({newService(u"Ethernet"_s, u"en0"_s)})}};
}

// QSaveFile writes beside the target and renames on commit(), so a failed write leaves the earlier
// state whole. A write error also surfaces there, which is why the result of write() is not looked
// at.
bool writeState(const QString &path, const Json &state)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QByteArray::fromStdString(state.dump(2)));
    return file.commit();
}

// A missing key reads as an empty string.
QString text(const Json &value, const char *key)
{
    return QString::fromStdString(value.value(key, std::string()));
}

QStringList texts(const Json &list)
{
    QStringList result;
    for (const Json &item : list) {
        result.append(QString::fromStdString(item.get<std::string>()));
    }
    return result;
}

// The pointer leads into `state` itself, so what networksetup() changes through it is what main()
// saves. It holds only while the "services" array neither grows nor shrinks. With duplicate names
// the first one wins.
Json *findService(Json &state, const QString &name)
{
    for (Json &service : state["services"]) {
        if (text(service, "name") == name) {
            return &service;
        }
    }
    return nullptr;
}

// The items of a list option: "Empty" alone clears it.
Json listItems(const QStringList &arguments)
{
    Json items = Json::array();
    // Only the single word clears the list: "Empty" gives no items, while "Empty a.test" gives
    // two.
    if (arguments == QStringList{u"Empty"_s}) {
        return items;
    }
    for (const QString &item : arguments) {
        items.push_back(item.toStdString());
    }
    return items;
}

// What a command prints, its exit code, and whether main() has to save the state before printing.
struct Answer
{
    QByteArray output;
    int exitCode = 0;
    bool changed = false;
};

Answer invalid()
{
    return {"** Error: The parameters were not valid.\n", 4, false};
}

// The first enabled service in stored order carries the default route. With Ethernet on en0
// disabled and a second service on en1 enabled, the answer names en1; with none enabled the run
// ends with exit code 1.
Answer route(const QStringList &arguments, const Json &state)
{
    if (arguments != QStringList{u"-n"_s, u"get"_s, u"default"_s}) {
        return {"route: usage: route -n get default\n", 64, false};
    }
    for (const Json &service : state["services"]) {
        if (service.value("enabled", false)) {
            return {samples::routeOutput(text(service, "device")), 0, false};
        }
    }
    return {"route: writing to routing socket: not in table\n", 1, false};
}

Answer networksetup(const QStringList &arguments, Json &state)
{
    const QString option = arguments.value(0);
    if (option == u"-listallnetworkservices"_s) {
        QStringList enabled;
        QStringList disabled;
        for (const Json &service : state["services"]) {
            (service.value("enabled", false) ? enabled : disabled).append(text(service, "name"));
        }
        return {samples::serviceListing(enabled, disabled), 0, false};
    }
    if (option == u"-listnetworkserviceorder"_s) {
        QList<samples::OrderedService> order;
        for (const Json &service : state["services"]) {
            order.append({text(service, "name"), text(service, "hardwarePort"), text(service, "device")});
        }
        return {samples::serviceOrder(order), 0, false};
    }
    // value() gives an empty string when the argument is absent, so a bare option goes on to the
    // lookup without a size check.
    const QString name = arguments.value(1);
    Json *service = findService(state, name);
    if (!service) {
        // Both cases exit with 4 but differ in text: an option without a service name gets the
        // parameter error, a name that is not in the state gets the unknown service answer.
        return {arguments.size() < 2 ? invalid().output : samples::unknownService(name), 4, false};
    }
    const QStringList values = arguments.mid(2);
    // Each kind is tried in turn; an option that fits none of them falls through to the list
    // options below.
    for (const ProxyKind &kind : proxyKinds) {
        Json &proxy = (*service)[kind.key];
        if (option == kind.get && values.isEmpty()) {
            const common::ProxySetting setting{proxy.value("enabled", false), text(proxy, "server"),
                                               proxy.value("port", 0)};
            return {samples::proxyOutput(setting), 0, false};
        }
        // Words after the server and the port are accepted and ignored.
        if (option == kind.set && values.size() >= 2) {
            bool ok = false;
            const int port = values[1].toInt(&ok);
            // Checked before the proxy is touched, so a refused command changes nothing. "80a"
            // fails the conversion, "70000" converts but exceeds 65535, and 0 is accepted.
            if (!ok || port < 0 || port > 65535) {
                return invalid();
            }
            // Setting a server also switches the proxy on, whatever its state was.
            proxy = proxyJson({true, values[0], port});
            return {{}, 0, true};
        }
        if (option == kind.setState && values.size() == 1 && (values[0] == u"on"_s || values[0] == u"off"_s)) {
            // Only the flag changes. Server and port stay stored, so a later "on" brings the same
            // proxy back.
            proxy["enabled"] = values[0] == u"on"_s;
            return {{}, 0, true};
        }
    }
    if (option == u"-getproxybypassdomains"_s && values.isEmpty()) {
        return {samples::bypassOutput(name, texts((*service)["bypassDomains"])), 0, false};
    }
    // A set option without items is not a way to clear the list; it falls through to the parameter
    // error.
    if (option == u"-setproxybypassdomains"_s && !values.isEmpty()) {
        (*service)["bypassDomains"] = listItems(values);
        return {{}, 0, true};
    }
    if (option == u"-getdnsservers"_s && values.isEmpty()) {
        return {samples::dnsOutput(name, texts((*service)["dnsServers"])), 0, false};
    }
    if (option == u"-setdnsservers"_s && !values.isEmpty()) {
        (*service)["dnsServers"] = listItems(values);
        return {{}, 0, true};
    }
    // Reached by unknown options and by known ones with the wrong number or kind of values, such
    // as a proxy state other than "on" or "off".
    return invalid();
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    // The name the program was started under picks the tool: "route" is one, and any other name
    // acts as networksetup.
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const QString path = statePath();
    const QString directory = QFileInfo(path).absolutePath();
    if (path.isEmpty() || !QDir().mkpath(directory)) {
        std::fputs("no per-user runtime directory\n", stderr);
        return 70;
    }
    QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The lock has a file of its own because saving replaces the state file by a rename. A lock on
    // the state file would stay with the replaced one, and the next run would lock the new file
    // without waiting.
    const QByteArray lockPath = QFile::encodeName(directory + u'/' + QString::fromLatin1(lockFileName));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits until no other run holds the lock, then keeps it until the process ends. Reading,
    // changing and saving all happen under it; otherwise two runs could read the same state and
    // the later save would undo the earlier one.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        std::fputs("** Error: the machine state is locked\n", stderr);
        return 1;
    }
    Json state = readState(path);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const Answer answer = name == u"route"_s ? route(arguments, state) : networksetup(arguments, state);
    // Saved before anything is printed, so a change that did not reach the disk ends with exit
    // code 1 and not with the command's own success.
    if (answer.changed && !writeState(path, state)) {
        std::fprintf(stderr, "** Error: cannot write %s\n", QFile::encodeName(path).constData());
        return 1;
    }
    std::fwrite(answer.output.constData(), 1, std::size_t(answer.output.size()), stdout);
    return answer.exitCode;
}

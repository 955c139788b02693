/*
 * Reports which kinds of network connection are up and tells a listener when that list changes.
 * SystemConnectivityService reads the interfaces through Qt, and connectionKinds reduces them to
 * an ordered list without duplicates. Changes are noticed through QNetworkInformation signals or,
 * where no backend loads, by polling; both routes end in _check, which compares the list with the
 * last one. ConnectivityManager ties a service's start and stop to its own lifetime.
 */
#include "connectivity_manager.h"

#include <algorithm>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkInterface>

using namespace Qt::StringLiterals;

namespace manager {

namespace {

// Matches by prefix, so numbered interfaces such as "tun0" or "wg1" count.
bool isVpnName(const QString &name)
{
    static const QStringList prefixes{u"tun"_s, u"utun"_s, u"wg"_s, u"tap"_s};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString &prefix) { return name.startsWith(prefix); });
}

QString kindOf(const InterfaceState &state)
{
    // The name is checked before the type, because a tunnel may be reported as a virtual or other
    // link and would otherwise not be recognised as a VPN.
    if (isVpnName(state.name)) {
        return connection_kind::vpn;
    }
    switch (state.type) {
    case InterfaceState::Type::wifi:
        return connection_kind::wifi;
    case InterfaceState::Type::ethernet:
        return connection_kind::ethernet;
    case InterfaceState::Type::loopback:
        // An empty kind tells connectionKinds to leave the interface out, so loopback alone still
        // counts as no connection.
        return {};
    case InterfaceState::Type::virtualLink:
    case InterfaceState::Type::other:
        break;
    }
    if (state.name.startsWith(u"bnep"_s)) {
        return connection_kind::bluetooth;
    }
    return connection_kind::other;
}

InterfaceState::Type typeOf(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    case QNetworkInterface::Loopback:
        return InterfaceState::Type::loopback;
    case QNetworkInterface::Ethernet:
        return InterfaceState::Type::ethernet;
    case QNetworkInterface::Wifi:
        return InterfaceState::Type::wifi;
    case QNetworkInterface::Virtual:
        return InterfaceState::Type::virtualLink;
    default:
        return InterfaceState::Type::other;
    }
}

// The default backend of QNetworkInformation on Linux reads NetworkManager
// over the system bus. Asking for it loads every backend plugin, and the
// libraries they bring, even where it then fails: without that service the
// watch polls without asking.
bool defaultBackendCanWork()
{
#ifdef Q_OS_LINUX
    const QDBusConnection bus = QDBusConnection::systemBus();
    // The order matters: the interface pointer is tested before it is used. A failed bus query
    // yields false, which leads to polling.
    return bus.isConnected() && bus.interface()
           && bus.interface()->isServiceRegistered(u"org.freedesktop.NetworkManager"_s).value();
#else
    return true;
#endif
}

} // namespace

QStringList connectionKinds(const std::vector<InterfaceState> &interfaces)
{
    static const QStringList order{connection_kind::wifi, connection_kind::ethernet, connection_kind::vpn,
                                   connection_kind::bluetooth, connection_kind::other};
    QStringList found;
    for (const InterfaceState &state : interfaces) {
        if (!state.isUp) {
            continue;
        }
        const QString kind = kindOf(state);
        if (!kind.isEmpty() && !found.contains(kind)) {
            found.append(kind);
        }
    }
    // Rebuilding the list in a fixed order makes it independent of how the system enumerates
    // interfaces, so _check can compare lists directly. Ethernet, loopback and Wi-Fi found in that
    // order give Wi-Fi, then Ethernet.
    QStringList kinds;
    for (const QString &kind : order) {
        if (found.contains(kind)) {
            kinds.append(kind);
        }
    }
    return kinds.isEmpty() ? QStringList{connection_kind::none} : kinds;
}

SystemConnectivityService::SystemConnectivityService(QObject *parent) : QObject(parent) { }

SystemConnectivityService::~SystemConnectivityService()
{
    stop();
}

QStringList SystemConnectivityService::currentKinds()
{
    std::vector<InterfaceState> states;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // Up alone means only that the interface is enabled; running also requires it to be
        // operational, so an Ethernet port without a cable is normally not counted.
        states.push_back({interface.name(), typeOf(interface.type()),
                          flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)});
    }
    return connectionKinds(states);
}

void SystemConnectivityService::start(std::function<void(const QStringList &kinds)> onChanged)
{
    // Ends an earlier watch first, so a second start replaces the listener instead of adding
    // duplicate connections or a second poll.
    stop();
    _onChanged = std::move(onChanged);
    // Taken as the baseline before watching begins. The listener hears only of later changes; a
    // caller that needs the initial kinds asks currentKinds.
    _last = currentKinds();
    // The cheap service check runs first, so the backend plugins are not loaded where they could
    // not work.
    if (defaultBackendCanWork() && QNetworkInformation::loadDefaultBackend()) {
        QNetworkInformation *information = QNetworkInformation::instance();
        _connections.append(
            connect(information, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivityService::_check));
        _connections.append(connect(information, &QNetworkInformation::transportMediumChanged, this,
                                    &SystemConnectivityService::_check));
        return;
    }
    _poll = common::scheduler().periodic(pollInterval, [this] { _check(); });
}

void SystemConnectivityService::stop()
{
    // Undoes whichever route start took and can be called again without effect. Clearing the
    // callback also means that a later _check reports nothing.
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        disconnect(connection);
    }
    _connections.clear();
    if (_poll) {
        _poll->cancel();
        _poll.reset();
    }
    _onChanged = nullptr;
}

void SystemConnectivityService::_check()
{
    const QStringList kinds = currentKinds();
    // A signal or poll often brings no change in kinds, for example when a second Ethernet link
    // comes up beside the first.
    if (kinds == _last) {
        return;
    }
    // Stored before the callback runs, so a check triggered from inside it compares against the
    // new list and does not report the same change twice.
    _last = kinds;
    if (_onChanged) {
        _onChanged(kinds);
    }
}

ConnectivityManager::ConnectivityManager(ConnectivityService &service,
                                         std::function<void(const QStringList &kinds)> onChanged)
    : _service(service)
{
    // Watching begins during construction, so whatever the callback uses must be ready by then and
    // stay valid until the destructor stops the service.
    _service.start(std::move(onChanged));
}

ConnectivityManager::~ConnectivityManager()
{
    _service.stop();
}

} // namespace manager

#pragma once

#include <functional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include "common/scheduler.h"

namespace manager {

// The connection kinds of a report, as the platform names them.
namespace connection_kind {
inline const QString wifi = QStringLiteral("wifi");
inline const QString ethernet = QStringLiteral("ethernet");
inline const QString vpn = QStringLiteral("vpn");
inline const QString bluetooth = QStringLiteral("bluetooth");
inline const QString other = QStringLiteral("other");
inline const QString none = QStringLiteral("none");
} // namespace connection_kind

// One network interface as the connectivity report reads it.
struct InterfaceState
{
    QString name;
    enum class Type {
        loopback,
        ethernet,
        wifi,
        virtualLink,
        other,
    };
    Type type = Type::other;
    bool isUp = false;
};

// The kinds of the interfaces that are up, each once, in a fixed order
// (wifi, ethernet, vpn, bluetooth, other): tun, utun, wg and tap interfaces
// are "vpn"; loopback counts for nothing; no kind at all is "none".
[[nodiscard]] QStringList connectionKinds(const std::vector<InterfaceState> &interfaces);

// The platform's network connectivity: tells its listener the current
// connection kinds whenever they change.
class ConnectivityService
{
public:
    virtual ~ConnectivityService() = default;
    // Starts reporting; the first report comes at the first change.
    virtual void start(std::function<void(const QStringList &kinds)> onChanged) = 0;
    virtual void stop() = 0;
};

// Connectivity from the machine's interfaces: checked again whenever
// QNetworkInformation reports a change where one of its backends loads,
// and every 5 s otherwise.
class SystemConnectivityService final : public QObject, public ConnectivityService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemConnectivityService)

public:
    static constexpr common::Duration pollInterval = std::chrono::seconds(5);

    explicit SystemConnectivityService(QObject *parent = nullptr);
    ~SystemConnectivityService() override;

    void start(std::function<void(const QStringList &kinds)> onChanged) override;
    void stop() override;

    // The kinds of this machine now.
    [[nodiscard]] static QStringList currentKinds();

private:
    void _check();

    std::function<void(const QStringList &)> _onChanged;
    QStringList _last;
    common::Timer _poll;
    QList<QMetaObject::Connection> _connections;
};

// Passes every connectivity change to the root's callback for the life of
// the application.
class ConnectivityManager
{
public:
    ConnectivityManager(ConnectivityService &service, std::function<void(const QStringList &kinds)> onChanged);
    ~ConnectivityManager();
    ConnectivityManager(const ConnectivityManager &) = delete;
    ConnectivityManager &operator=(const ConnectivityManager &) = delete;

private:
    ConnectivityService &_service;
};

} // namespace manager

#pragma once

#include <functional>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include "seams_harness.h"

namespace views_testing {

// The home page, the proxies and the core: what the application would
// otherwise learn from the core (groups, mode, traffic, detection), the
// stand-in core's requests and configuration, the stored settings records
// and the start button's retry.
class ProxiesHarness : public SeamsHarness
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxiesHarness)
    Q_PROPERTY(int retries READ retries NOTIFY retriesChanged)

public:
    // How many requests of a method the stand-in core received.
    Q_INVOKABLE int requestCount(const QString &method) const;
    // The configuration the core was last given (its config.yaml), as
    // maps, lists and texts.
    Q_INVOKABLE QVariant coreConfig() const;
    // Sets the first-connection state: stage 0 signed out, 1 syncing,
    // 2 ready; phase 0 subscription, 1 profile; error by its name.
    Q_INVOKABLE void setFirstConnect(int stage, int phase, const QString &error, bool retryable, int attempts);
    Q_INVOKABLE void setSignedIn(bool signedIn);
    // The busy flag, as a long operation sets it (its one second of
    // showing runs on the virtual clock).
    Q_INVOKABLE void setLoading(bool loading);
    // The core is initialised and reports one visible proxy group, or none.
    Q_INVOKABLE void setGroups(bool any);
    Q_INVOKABLE void setMode(const QString &mode);
    Q_INVOKABLE void setCoreStatus(const QString &status);
    Q_INVOKABLE void setLocalIp(const QVariant &address);
    Q_INVOKABLE void pushTraffic(double up, double down);
    Q_INVOKABLE void setTotalTraffic(double up, double down);
    Q_INVOKABLE void setDetection(bool loading, const QString &ip, const QString &countryCode);
    // A settings record as JSON: "patchClashConfig", "networkProps",
    // "vpnProps", "appSetting" or "themeProps", as the configuration holds it.
    Q_INVOKABLE QString recordJson(const QString &name) const;
    // The stored dashboard layout, by card name.
    Q_INVOKABLE QStringList dashboardWidgets() const;
    // The core reports these groups: each {name, type, proxies (names),
    // now, testUrl, icon}; the proxies are of type "Socks5". A running
    // stand-in core answers with them as well.
    Q_INVOKABLE void setProxyGroups(const QVariantList &groups);
    // Stores the choice of the group in the current profile.
    Q_INVOKABLE void selectProxy(const QString &groupName, const QString &proxyName);
    // The current profile's unfolded groups, sorted.
    Q_INVOKABLE QStringList unfoldSet() const;
    // The group the proxies page shows.
    Q_INVOKABLE QString currentGroupName() const;
    // Resolves the start button's pending retry.
    Q_INVOKABLE void finishRetry();

    [[nodiscard]] int retries() const { return _retries; }

Q_SIGNALS:
    void retriesChanged();

protected:
    explicit ProxiesHarness(bool dark, QObject *parent);

private:
    void _answerGroupsFromCore(const QVariantList &groups) const;

    int _retries = 0;
    std::function<void()> _finishRetry;
};

} // namespace views_testing

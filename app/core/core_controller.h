#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "core/config_answer.h"
#include "core/core_message.h"
#include "enum/enum.h"
#include "models/common.h"
#include "models/core.h"
#include "models/proxy_ordering.h"
#include "qel_export.h"

namespace common {
class AppPath;
}

namespace core {

class CoreService;

// The geo data files the core reads from the home directory.
inline constexpr std::array<QStringView, 4> geoDataFileNames = {u"GEOIP.metadb", u"GEOIP.dat", u"GEOSITE.dat",
                                                                u"ASN.mmdb"};

struct CoreControllerOptions
{
    // Where the application ships the geo data files (the built-in resources
    // unless a test points elsewhere).
    QString geoAssetsDir = QStringLiteral(":/assets/data");
};

// The typed access to the proxy core that the rest of the application uses.
// Each operation sends at most one request over the link and turns the reply
// into an application value; a few add local work (geo data files, the
// validation scratch file, building the sorted groups off the event loop).
//
// Operations whose reply is an error text give none when no reply came, so
// that callers never take a missing reply for success.
class QEL_EXPORT CoreController : public common::ProcessInstance<CoreController>
{
public:
    CoreController(CoreService &service, common::AppPath &paths, CoreControllerOptions options = {});
    CoreController(const CoreController &) = delete;
    CoreController &operator=(const CoreController &) = delete;

    // Starts the core and waits for its connection; fails when it cannot be
    // started or does not connect in time.
    QCoro::Task<void> preload();
    // Copies missing geo data files, then initialises the core with the home
    // directory and the operating system's major version.
    QCoro::Task<bool> init(qint64 version);
    // Copies each geo data file that the home directory lacks from the
    // shipped assets; existing files are never replaced. Fails (and writes
    // nothing more) when an asset is missing or a file cannot be written.
    QCoro::Task<void> initGeo();
    QCoro::Task<bool> isInit();
    // True while a connection of the core is attached.
    [[nodiscard]] bool isCompleted() const;

    // Whether the core took the configuration (or the settings), refused it
    // with its reason, or did not answer.
    QCoro::Task<ConfigAnswer> setupConfig(models::SetupParams params);
    QCoro::Task<ConfigAnswer> updateConfig(models::UpdateParams params);
    // The profile file of that id parsed by the core; fails with the core's
    // message on an error reply and when the core's success carries no
    // object; an empty object without a reply.
    QCoro::Task<models::Json> getConfig(QString profileId);
    // Has the core validate the configuration file at `path`: accepted when
    // it is valid, refused with the core's message otherwise.
    QCoro::Task<ConfigAnswer> validateConfig(QString path);
    // Validates a configuration given as bytes through a scratch file that
    // is gone afterwards. Fails when the scratch file cannot be written.
    QCoro::Task<std::optional<QString>> validateConfigFormBytes(QByteArray bytes);
    // "GLOBAL" and every group the core lists under it, each with its
    // members' objects, read and ordered off the event loop.
    QCoro::Task<models::ImmutableList<models::Group>> getProxiesGroups(QString defaultTestUrl,
                                                                       models::DelayMap delayMap,
                                                                       models::SelectedMap selectedMap,
                                                                       ProxiesSortType sortType);
    QCoro::Task<QString> changeProxy(const models::ChangeProxyParams &params);
    // The delay; value -1 when the test failed or no reply came in 6 s.
    QCoro::Task<models::Delay> getDelay(QString testUrl, QString proxyName);
    // Up 0 and down 0 without a reply.
    QCoro::Task<models::Traffic> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<models::Traffic> getTotalTraffic(bool onlyStatisticsProxy);
    void resetTraffic();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    void startLog();
    void stopLog();
    void closeConnections();
    QCoro::Task<models::ImmutableList<models::ExternalProvider>> getExternalProviders();
    QCoro::Task<std::optional<models::ExternalProvider>> getExternalProvider(QString providerName);
    QCoro::Task<std::optional<QString>> updateExternalProvider(const QString &providerName);
    QCoro::Task<std::optional<QString>> sideLoadExternalProvider(const QString &data, const QString &providerName);
    QCoro::Task<void> requestGc();
    // Bytes in use by the core; 0 without a reply or with a reply that is
    // not a decimal integer (logged).
    QCoro::Task<qint64> getMemory();
    QCoro::Task<std::optional<QString>> deleteFile(const QString &path);
    // Drops the connection, ends pending requests with none, stops the core.
    QCoro::Task<void> shutdown();
    // As shutdown, then closes the server and deletes the socket file.
    QCoro::Task<void> destroy();

    // Nothing installed: the process ends naming the core controller.
    [[nodiscard]] static CoreController &fallbackInstance();

private:
    CoreService &_interface;
    common::AppPath &_paths;
    CoreControllerOptions _options;
};

[[nodiscard]] inline CoreController &coreController()
{
    return CoreController::instance();
}

// What the connect step reports to the application.
struct ConnectStepHooks
{
    std::function<void(CoreStatus)> setCoreStatus;
};

// The connect step of the application controller: the core status goes to
// connecting, the core is started and connected while at least 300 ms pass,
// then the status becomes connected, or disconnected with the core's text
// shown. A failing start passes its failure on and leaves the status at
// connecting.
QCoro::Task<void> connectCore(CoreController *controller, ConnectStepHooks hooks);

} // namespace core

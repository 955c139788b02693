#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "models/config.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The application settings the settings pages show: one typed property per
// field. Writing stores that one field through the record's update; a test
// address the delay test cannot use is refused (nothing stored, the user
// told).
class QEL_EXPORT ApplicationSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ApplicationSettings)

    Q_PROPERTY(QString testUrl READ testUrl WRITE setTestUrl NOTIFY changed)
    Q_PROPERTY(bool minimizeOnExit READ minimizeOnExit WRITE setMinimizeOnExit NOTIFY changed)
    Q_PROPERTY(bool autoLaunch READ autoLaunch WRITE setAutoLaunch NOTIFY changed)
    Q_PROPERTY(bool silentLaunch READ silentLaunch WRITE setSilentLaunch NOTIFY changed)
    Q_PROPERTY(bool autoRun READ autoRun WRITE setAutoRun NOTIFY changed)
    Q_PROPERTY(bool isAnimateToPage READ isAnimateToPage WRITE setIsAnimateToPage NOTIFY changed)
    Q_PROPERTY(bool openLogs READ openLogs WRITE setOpenLogs NOTIFY changed)
    Q_PROPERTY(bool closeConnections READ closeConnections WRITE setCloseConnections NOTIFY changed)
    Q_PROPERTY(bool onlyStatisticsProxy READ onlyStatisticsProxy WRITE setOnlyStatisticsProxy NOTIFY changed)
    Q_PROPERTY(bool autoCheckUpdate READ autoCheckUpdate WRITE setAutoCheckUpdate NOTIFY changed)

public:
    explicit ApplicationSettings(QObject *parent = nullptr);
    ~ApplicationSettings() override;

    [[nodiscard]] QString testUrl() const { return _settings.value().testUrl(); }
    void setTestUrl(const QString &url);
    [[nodiscard]] bool minimizeOnExit() const { return _settings.value().minimizeOnExit(); }
    void setMinimizeOnExit(bool value);
    [[nodiscard]] bool autoLaunch() const { return _settings.value().autoLaunch(); }
    void setAutoLaunch(bool value);
    [[nodiscard]] bool silentLaunch() const { return _settings.value().silentLaunch(); }
    void setSilentLaunch(bool value);
    [[nodiscard]] bool autoRun() const { return _settings.value().autoRun(); }
    void setAutoRun(bool value);
    [[nodiscard]] bool isAnimateToPage() const { return _settings.value().isAnimateToPage(); }
    void setIsAnimateToPage(bool value);
    [[nodiscard]] bool openLogs() const { return _settings.value().openLogs(); }
    void setOpenLogs(bool value);
    [[nodiscard]] bool closeConnections() const { return _settings.value().closeConnections(); }
    void setCloseConnections(bool value);
    [[nodiscard]] bool onlyStatisticsProxy() const { return _settings.value().onlyStatisticsProxy(); }
    void setOnlyStatisticsProxy(bool value);
    [[nodiscard]] bool autoCheckUpdate() const { return _settings.value().autoCheckUpdate(); }
    void setAutoCheckUpdate(bool value);

Q_SIGNALS:
    void changed();

private:
    static void _write(const models::AppSettingPropsChanges &changes);

    providers::PropertyValue<models::AppSettingProps> _settings;
};

} // namespace app

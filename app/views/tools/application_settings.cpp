#include "application_settings.h"

#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "setting_validators.h"
#include "setting_values.h"

using namespace Qt::StringLiterals;

namespace app {

ApplicationSettings::ApplicationSettings(QObject *parent)
    : QObject(parent), _settings(this, &ApplicationSettings::changed, providers::appSettingProvider)
{ }

ApplicationSettings::~ApplicationSettings() = default;

void ApplicationSettings::_write(const models::AppSettingPropsChanges &changes)
{
    providers::notifier(providers::appSettingProvider)->updateState([&changes](const models::AppSettingProps &props) {
        return props.copyWith(changes);
    });
}

void ApplicationSettings::setTestUrl(const QString &url)
{
    if (!validators::testUrlError(url).isEmpty()) {
        refuseSetting(u"application settings"_s, u"test address \""_s + url + u'"');
        return;
    }
    _write({.testUrl = url});
}

void ApplicationSettings::setMinimizeOnExit(bool value)
{
    _write({.minimizeOnExit = value});
}

void ApplicationSettings::setAutoLaunch(bool value)
{
    _write({.autoLaunch = value});
}

void ApplicationSettings::setSilentLaunch(bool value)
{
    _write({.silentLaunch = value});
}

void ApplicationSettings::setAutoRun(bool value)
{
    _write({.autoRun = value});
}

void ApplicationSettings::setIsAnimateToPage(bool value)
{
    _write({.isAnimateToPage = value});
}

void ApplicationSettings::setOpenLogs(bool value)
{
    _write({.openLogs = value});
}

void ApplicationSettings::setCloseConnections(bool value)
{
    _write({.closeConnections = value});
}

void ApplicationSettings::setOnlyStatisticsProxy(bool value)
{
    _write({.onlyStatisticsProxy = value});
}

void ApplicationSettings::setAutoCheckUpdate(bool value)
{
    _write({.autoCheckUpdate = value});
}

} // namespace app

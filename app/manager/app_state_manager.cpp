/*
 * Connects provider changes and application lifecycle events to the actions they should cause. The
 * constructor sets up the subscriptions, whose callbacks start IP checks, call the hooks or queue
 * a system DNS update. The lifecycle, brightness and pointer handlers forward to the hooks, and a
 * return to the foreground also schedules another attempt at the IP check.
 */
#include "app_state_manager.h"

#include <QtGui/QGuiApplication>

#include "common/common_print.h"
#include "common/mac_os.h"
#include "common/scheduler.h"
#include "manager/detection_state.h"
#include "providers/derived_providers.h"

using namespace Qt::StringLiterals;

namespace manager {

namespace {

// Sets (true) or gives back (false) the system DNS; never raises.
QCoro::Task<void> updateSystemDns(bool set)
{
    // updateDns takes the opposite sense of this flag: setting the DNS passes false, giving it
    // back passes true.
    auto update = common::macOS().updateDns(!set);
    co_await std::move(update);
}

QString lifecycleName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationSuspended:
        return u"suspended"_s;
    case Qt::ApplicationHidden:
        return u"hidden"_s;
    case Qt::ApplicationInactive:
        return u"inactive"_s;
    case Qt::ApplicationActive:
        return u"resumed"_s;
    }
    return u"unknown"_s;
}

} // namespace

// The hooks come first among the members because the later initializers read them and the
// callbacks reach them through this object.
AppStateManager::AppStateManager(AppStateManagerHooks hooks)
    : _hooks(std::move(hooks)),
      _dnsQueue(updateSystemDns),
      _checkIp(providers::listen(
          providers::checkIpProvider,
          [](const std::optional<models::VM2<qint64, bool>> &previous, const models::VM2<qint64, bool> &next) {
    // With no previous value the comparison is skipped, so a first delivery can start a check.
    if (previous && *previous == next) {
        return;
    }
    if (next.b()) {
        detectionState().startCheck();
    }
          },
          {.fireImmediately = true})),
_configSave(_hooks.requestSave ? _hooks.requestSave : [] {}),
_needUpdateGroups(providers::listen(providers::needUpdateGroupsProvider,
                                    [this](const auto &previous, const auto &next) {
    if (previous && *previous == next) {
        return;
    }
    if (_hooks.updateGroupsDebounce) {
        _hooks.updateGroupsDebounce();
    }
}))
{
    // Without a window the subscription stays empty and no DNS update is ever requested from here.
    if (_hooks.hasWindow) {
        _autoSetSystemDns = providers::listen(
            providers::autoSetSystemDnsStateProvider,
            [this](const std::optional<models::VM2<bool, bool>> &previous, const models::VM2<bool, bool> &next) {
            if (previous && *previous == next) {
                return;
            }
            // Both inputs must be true to set the DNS; (true, false) requests giving it back.
            _dnsQueue.request(next.a() && next.b());
            });
    }
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The connection's context is the application, not this object, so Qt does not end it when
        // the manager goes away. The destructor has to, since the lambda holds this.
        _lifecycle = QObject::connect(application, &QGuiApplication::applicationStateChanged, application,
                                      [this](Qt::ApplicationState state) { handleLifecycle(state); });
    }
}

AppStateManager::~AppStateManager()
{
    // Does nothing when no QGuiApplication existed and the connection was never made.
    QObject::disconnect(_lifecycle);
}

void AppStateManager::handleLifecycle(Qt::ApplicationState state)
{
    common::commonPrint().log(u"lifecycle: "_s + lifecycleName(state), LogLevel::debug);
    if (state != Qt::ApplicationActive) {
        return;
    }
    if (_hooks.resumeRender) {
        _hooks.resumeRender();
    }
    // Captures nothing, so the delayed call does not depend on this manager still existing.
    auto retry = [] { detectionState().tryStartCheck(); };
    if (_hooks.afterNextFrame) {
        _hooks.afterNextFrame(retry);
    } else {
        common::scheduler().singleShot(common::Duration(0), retry);
    }
}

void AppStateManager::handleBrightnessChange()
{
    if (_hooks.updateBrightness) {
        _hooks.updateBrightness();
    }
}

void AppStateManager::handlePointerMove()
{
    if (_hooks.resumeRender) {
        _hooks.resumeRender();
    }
}

} // namespace manager

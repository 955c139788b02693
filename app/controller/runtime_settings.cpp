// Runtime settings: the toggles, the outbound mode, the window and view
// state, and the runtime engine parameters sent to the core.
#include "common/debouncer.h"
#include "common/fixed_list.h"
#include "common/future_ext.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/config_answer.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

using controller_parts::state;

namespace {

// The log and connection lists start afresh with this capacity whenever the
// setup inputs change.
constexpr qsizetype changedProfileListCapacity = 500;
// The group the core offers for the global mode.
const QString globalGroupName = u"GLOBAL"_s;

} // namespace

void AppController::updateTun()
{
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            // Flips the configured value only; _updateClashConfig settles what the core is told.
            return patch.copyWithTun({.enable = !patch.tun().enable()});
        });
}

void AppController::updateSystemProxy()
{
    providers::notifier(providers::networkSettingProvider)->updateState([](const models::NetworkProps &props) {
        return props.copyWith({.systemProxy = !props.systemProxy()});
    });
}

void AppController::updateAutoLaunch()
{
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.autoLaunch = !props.autoLaunch()});
    });
}

void AppController::updateSpeedStatistics()
{
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showTrayTitle = !props.showTrayTitle()});
    });
}

void AppController::changeMode(Mode mode)
{
    // The new value is built from the config handed to the callback, so the other fields of the
    // patch keep their values.
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([mode](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            return patch.copyWith({.mode = mode});
        });
    // Only the global mode names a group to show; changing to rule or direct leaves the current
    // group name alone.
    if (mode == Mode::global) {
        updateCurrentGroupName(globalGroupName);
    }
    addCheckIpNumDebounce();
}

// Steps through the modes in a ring: rule to global, global to direct, direct back to rule.
void AppController::updateMode()
{
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            // The start value also covers a mode outside the three cases, which would then become
            // rule.
            Mode next = Mode::rule;
            switch (patch.mode()) {
            case Mode::rule:
                next = Mode::global;
                break;
            case Mode::global:
                next = Mode::direct;
                break;
            case Mode::direct:
                next = Mode::rule;
                break;
            }
            return patch.copyWith({.mode = next});
        });
}

void AppController::updateVisible()
{
    if (!_options.isWindowVisible) {
        return;
    }
    const std::optional<bool> visible = _options.isWindowVisible();
    // An unknown state counts as visible: no value or true hides the window, and only a definite
    // false shows it.
    if (!visible || *visible) {
        if (_options.hideWindow) {
            _options.hideWindow();
        }
    } else if (_options.showWindow) {
        _options.showWindow();
    }
}

void AppController::updateViewSize(const QSizeF &size)
{
    providers::notifier(providers::viewSizeProvider)->setValue(size);
}

void AppController::backBlock()
{
    providers::notifier(providers::backBlockProvider)->block();
}

void AppController::unBackBlock()
{
    providers::notifier(providers::backBlockProvider)->unblock();
}

void AppController::updateClashConfigDebounce()
{
    common::debouncer().call(FunctionTag::updateClashConfig, [this] { common::detach(updateClashConfig()); });
}

QCoro::Task<void> AppController::updateClashConfig()
{
    // _updateClashConfig reports a refusal or a missing answer by throwing, so it runs inside
    // safeRun.
    auto update = safeRun([this] { return _updateClashConfig(); }, {.needLoading = true});
    co_await std::move(update);
}

QCoro::Task<void> AppController::_updateClashConfig()
{
    // Read once before the authorisation, which may wait for the user; the later steps work on
    // this snapshot apart from the TUN flag.
    const models::UpdateParams params = providers::read(providers::updateParamsProvider);
    auto authorization = _tunAuthorization.request(params.tun().enable());
    if (co_await std::move(authorization) == ApplyOutcome::dropped) {
        co_return;
    }
    // Read after the authorisation because that step sets it. With TUN wanted but the prompt
    // refused, the snapshot still says true while this says false, and false is what the core
    // gets.
    const bool realTunEnable = state().appState().realTunEnable();
    auto update = core::coreController().updateConfig(params.copyWithTun({.enable = realTunEnable}));
    const core::ConfigAnswer answer = co_await std::move(update);
    // A refusal carries its own text to show; without an answer there is none, so a translated
    // message stands in.
    switch (answer.kind()) {
    case core::ConfigAnswer::Kind::accepted:
        break;
    case core::ConfigAnswer::Kind::refused:
        throw common::Error(answer.refusal());
    case core::ConfigAnswer::Kind::unanswered:
        throw common::Error(l10n::appLocalizations().coreSettingsNoAnswer());
    }
}

void AppController::handleChangeProfile()
{
    providers::notifier(providers::delayDataSourceProvider)->clear();
    // Not awaited; it shows its own failures.
    common::detach(applyProfile());
    // Copies of a FixedList share their contents, so a new list is set; whoever still holds the
    // old one keeps its lines.
    providers::notifier(providers::logsProvider)->setValue(common::FixedList<models::Log>(changedProfileListCapacity));
    providers::notifier(providers::requestsProvider)
        ->setValue(common::FixedList<models::TrackerInfo>(changedProfileListCapacity));
}

} // namespace app

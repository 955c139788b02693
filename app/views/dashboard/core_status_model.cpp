/*
 * Follows the core status and the running time through providers and turns their changes into
 * property signals. The port is read on demand, and a restart is handed to the controller.
 */
#include "core_status_model.h"

#include "controller.h"
#include "controller_facade.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

// status() casts by number, so both enums must keep the same order; a value added to one before
// the last fails here.
static_assert(CoreStatusModel::Disconnected == static_cast<int>(CoreStatus::disconnected));

CoreStatusModel::CoreStatusModel(QObject *parent)
    : QObject(parent),
      _status(
          providers::coreStatusProvider,
          [this] {
    Q_EMIT statusChanged();
    // proxyRunning depends on the status as well as on the running time.
    Q_EMIT proxyRunningChanged();
          }),
_runTime(this, &CoreStatusModel::proxyRunningChanged, providers::runTimeProvider)
{ }

CoreStatusModel::~CoreStatusModel() = default;

QString CoreStatusModel::restartQuestionKey() const
{
    return status() == Connected ? u"forceRestartCoreTip"_s : u"restartCoreTip"_s;
}

bool CoreStatusModel::proxyRunning() const
{
    return status() == Connected && _runTime.value().has_value();
}

qint64 CoreStatusModel::mixedPort()
{
    return providers::read(providers::patchClashConfigProvider).mixedPort();
}

void CoreStatusModel::restartCore()
{
    // Ignores a request while the core is still connecting.
    if (status() == Connecting) {
        return;
    }
    ControllerFacade::run([] { return appController().restartCore(); });
}

} // namespace app

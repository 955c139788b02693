// The entry points of start-up: the lock and its link, the start steps in
// order, the process-wide services around them and the end of the run.
#include "app_entry.h"

#include "app_runtime.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

namespace app {

namespace startup {

namespace {

// The link among the program's arguments: the first one with a scheme and
// a host (the system hands a link over as an argument).
QString linkArgument(const QStringList &arguments)
{
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QUrl url(arguments.at(index), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
            return arguments.at(index);
        }
    }
    return {};
}

// The lock, taken before anything stored is read. A second instance hands
// its link over and ends; gives the exit code then.
std::optional<int> takeSingleInstanceLock(const QString &link)
{
    const common::SingleInstanceLock::Result result = QCoro::waitFor(common::singleInstanceLock().tryAcquire());
    switch (result.outcome) {
    case common::SingleInstanceLock::Outcome::acquired:
        return std::nullopt;
    case common::SingleInstanceLock::Outcome::heldElsewhere:
        // The running instance brings its window forward, with the link or without.
        if (core::LinkManager::isTooLong(link)) {
            common::bootLog(u"a link longer than "_s + QString::number(core::LinkManager::maxLinkBytes)
                            + u" bytes was refused"_s);
            if (!core::LinkManager::forwardRefusal(instanceSocketPath())) {
                common::bootLog(u"the running instance could not be asked forward"_s);
            }
        } else if (!link.isEmpty()) {
            const bool forwarded = core::LinkManager::forward(instanceSocketPath(), link);
            common::bootLog(forwarded ? u"link forwarded to the running instance: "_s + core::redactLink(link)
                                      : u"the running instance did not take the link"_s);
        } else if (!core::LinkManager::forward(instanceSocketPath(), QString())) {
            common::bootLog(u"the running instance could not be asked forward"_s);
        }
        common::bootLog(u"another instance is running, exiting"_s);
        return common::SingleInstanceLock::secondInstanceExitCode;
    case common::SingleInstanceLock::Outcome::failed:
        break;
    }
    common::bootLog(u"FATAL: single-instance lock failed: "_s + result.error);
    return common::SingleInstanceLock::failureExitCode;
}

} // namespace

} // namespace startup

std::optional<int> startUp(const QStringList &arguments, QQmlApplicationEngine &engine)
{
    using namespace startup;
    common::bootLog(u"=== boot pid="_s + QString::number(QCoreApplication::applicationPid()) + u" ==="_s);
    runtime = std::make_unique<Runtime>();
    runtime->startLink = linkArgument(arguments);
    if (const auto exitCode = takeSingleInstanceLock(runtime->startLink)) {
        runtime.reset();
        return exitCode;
    }
    runtime->steps.done(u"singleInstance"_s);
    fillFontDatabase();
    widgets::useGreyTextAntialiasing();
    preloadRoot(engine);
    handleTerminationRequests(*runtime);
    const std::optional<int> stepsExitCode = runSteps(*runtime);
    runtime->startupTermination.starting = false;
    if (runtime->startupTermination.requested) {
        common::bootLog(u"exiting: termination requested during start-up"_s);
        runtime.reset();
        return 0;
    }
    if (const auto exitCode = stepsExitCode) {
        runtime.reset();
        return exitCode;
    }
    return std::nullopt;
}

ProcessServicesScope::ProcessServicesScope()
{
    using namespace startup;
    processServices = std::make_unique<ProcessServices>();
}

ProcessServicesScope::~ProcessServicesScope()
{
    using namespace startup;
    runtime.reset();
    processServices.reset();
}

void shutDown()
{
    using namespace startup;
    runtime.reset();
}

} // namespace app

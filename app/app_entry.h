#pragma once

#include <optional>

#include <QtCore/QStringList>

#include "qel_export.h"

class QQmlApplicationEngine;

namespace app {

// The start of the application before any view, as named steps, each
// written to the boot log when it is done:
//   singleInstance   the lock is taken before anything is read; a second
//                    instance hands its link to the first and ends with 0
//   system.version   the operating system's major version
//   restoreSystemSettings  what a run that did not end cleanly left behind
//   config, migrations, translations, login   the process-wide state
//   initApp          the state is ready; the link socket is served
//   coreSocket       the socket the core will connect to
//   httpOverrides    the trusted roots and the hosts that always go direct
// A failure in these steps is logged ("FATAL: ..."); unusable stored
// preferences are backed up and reset; the root view is then the error
// window. `arguments` are the program's (a deep link among them). Once the
// lock is taken, the root view's files start loading into `engine` on the
// engine's loader thread, so that loadRoot finds them ready or nearly so.
// Gives the exit code when the process must end at once.
[[nodiscard]] QEL_EXPORT std::optional<int> startUp(const QStringList &arguments, QQmlApplicationEngine &engine);

// Loads the root view into the engine (the application, or the error
// window after a failed start) and writes "runApp ok". False when it could
// not be loaded.
QEL_EXPORT bool loadRoot(QQmlApplicationEngine &engine);

// The process-wide services (paths, lock, commands, credentials, preferences,
// requests, messenger, state container...) for the scope's lifetime, each
// installed after those it uses and removed before them. The host program
// holds one around everything else, start-up included.
class QEL_EXPORT ProcessServicesScope
{
public:
    ProcessServicesScope();
    ~ProcessServicesScope();
    ProcessServicesScope(const ProcessServicesScope &) = delete;
    ProcessServicesScope &operator=(const ProcessServicesScope &) = delete;
};

// Removes the run's services in reverse order. Called once the engine that
// showed them is gone: a view still alive would read services already
// removed.
QEL_EXPORT void shutDown();

} // namespace app

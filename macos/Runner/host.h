#pragma once

#include <functional>

class QQmlApplicationEngine;

namespace runner {

// Runs the desktop host: the application object, the start-up steps, the
// engine with the root view, and the event loop. `afterLoad`, when given,
// runs once the root view is loaded. Gives the process's exit code.
int runHost(int &argc, char **argv, const std::function<void(QQmlApplicationEngine &)> &afterLoad = {});

} // namespace runner

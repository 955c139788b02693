#pragma once

namespace runner {

// Prepares the web engine of the gateway's payment page. Must run before
// the application object exists (the engine shares the window's graphics
// context). The engine's sandbox cannot run as root, so only then is it
// turned off; any other user keeps it.
void prepareWebEngine();

} // namespace runner

#pragma once

namespace runner {

// Prepares for the web engine of the gateway's payment page, which loads
// with that page's QML module only when the page first opens: the windows
// share their OpenGL contexts with it and Qt Quick draws through OpenGL.
// Must run before the application object exists. The engine's sandbox
// cannot run as root, so only then is it turned off; any other user keeps
// it.
void prepareWebEngine();

} // namespace runner

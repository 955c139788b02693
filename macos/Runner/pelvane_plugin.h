#pragma once

namespace common {
class BinaryMessenger;
}

namespace runner {

// The native half of the window extension: it passes the host's quit
// requests to the application logic as "shouldTerminate" on "pelvane".
class PelvanePlugin
{
public:
    explicit PelvanePlugin(common::BinaryMessenger &messenger);

    // The instance set by the last registration, or none.
    [[nodiscard]] static PelvanePlugin *shared();
    // Registers the plug-in on `messenger` and makes it the shared instance.
    static void registerWith(common::BinaryMessenger &messenger);
    // Forgets the shared instance (the host's end and tests).
    static void unregister();

    // Sends "shouldTerminate". False when the application logic has no
    // handler on the channel, so nobody will end the program.
    bool quitRequest();

private:
    common::BinaryMessenger &_messenger;
};

// Registers the host's own plug-ins with the engine's messenger. The other
// plug-in kinds are facilities of the application library.
void registerGeneratedPlugins(common::BinaryMessenger &messenger);

} // namespace runner

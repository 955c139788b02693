// A test-only build of the installer. It is never shipped: it takes its
// release key, shortened time limits and a crash point from the environment
// so the tests can sign packages with a key of their own and stay fast.
//   QEL_UPDATER_TEST_PUBKEY   the release key (Base64)
//   QEL_UPDATER_TEST_TIMING   e.g. "process_wait=800,health_wait=1500" (ms)
//   QEL_UPDATER_TEST_CRASH    "journaled:<name>" or "copied:<name>": the
//                             process kills itself at that point
//   QEL_UPDATER_TEST_CRASH_SIGNAL  "TERM" to send itself SIGTERM there
//                             instead of SIGKILL
//   QEL_UPDATER_TEST_BLOCK    a path in the installation: once its entry is
//                             journaled, a dangling link takes its place, so
//                             the copy of the new entry fails
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "run_flow.h"

namespace {

std::string environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

void applyTiming(installer::RunTimings &timings, const std::string &spec)
{
    std::size_t start = 0;
    while (start < spec.size()) {
        std::size_t end = spec.find(',', start);
        if (end == std::string::npos) {
            end = spec.size();
        }
        const std::string item = spec.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = item.substr(0, equals);
        const std::chrono::milliseconds value(std::strtoll(item.c_str() + equals + 1, nullptr, 10));
        if (key == "process_wait") {
            timings.processWait = value;
        } else if (key == "process_poll") {
            timings.processPoll = value;
        } else if (key == "health_wait") {
            timings.healthWait = value;
        } else if (key == "health_poll") {
            timings.healthPoll = value;
        } else if (key == "kill_grace") {
            timings.killGrace = value;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    installer::RunOptions options;
    options.releasePublicKey = environmentValue("QEL_UPDATER_TEST_PUBKEY");
    applyTiming(options.timings, environmentValue("QEL_UPDATER_TEST_TIMING"));

    const std::string block = environmentValue("QEL_UPDATER_TEST_BLOCK");
    if (!block.empty()) {
        const std::string blockedName = block.substr(block.rfind('/') + 1);
        options.replaceHook = [block, blockedName](installer::ReplaceStep step, std::string_view name) {
            if (step == installer::ReplaceStep::Journaled && name == blockedName) {
                (void)::symlink("/nonexistent-qel-target", block.c_str());
            }
        };
    }
    const std::string crash = environmentValue("QEL_UPDATER_TEST_CRASH");
    const std::size_t colon = crash.find(':');
    if (colon != std::string::npos) {
        const std::string point = crash.substr(0, colon);
        const std::string target = crash.substr(colon + 1);
        const int signal = environmentValue("QEL_UPDATER_TEST_CRASH_SIGNAL") == "TERM" ? SIGTERM : SIGKILL;
        options.replaceHook = [point, target, signal](installer::ReplaceStep step, std::string_view name) {
            const std::string_view stepName = step == installer::ReplaceStep::Journaled ? "journaled" : "copied";
            if (stepName == point && name == target) {
                ::kill(::getpid(), signal);
            }
        };
    }
    return installer::run_installer(arguments, options);
}

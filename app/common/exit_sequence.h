#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"

namespace common {

// One clean-up step of the exit: a name for the log, the work, and how long
// the exit waits for it before it goes on to the next step.
struct ExitStep
{
    QString name;
    std::function<QCoro::Task<void>()> run;
    Duration limit = std::chrono::milliseconds(600);
};

struct ExitSequenceOptions
{
    // The process ends this long after the exit began, whatever the steps
    // are doing (on the scheduler's time).
    Duration watchdog = std::chrono::seconds(3);
    // The same bound on real time, from a thread of its own, for an event
    // loop that is stuck; none turns it off (tests on virtual time).
    std::optional<std::chrono::milliseconds> realTimeBackstop = std::chrono::seconds(3);
    // Ends the process with the code; by default at once, without running
    // destructors (everything worth keeping was done by the steps).
    std::function<void(int)> exit;
};

// The orderly exit: the steps in order, each in its own guard. A step that
// fails is logged and the next one still runs; a step that is not done
// within its limit is logged and left behind, and the next one runs. After
// the last step the process ends with code 0; the watchdog (and the
// real-time backstop) end it with code 0 too when the steps take too long,
// so the exit always ends within its bound.
class ExitSequence
{
public:
    [[nodiscard]] static QCoro::Task<void> run(std::vector<ExitStep> steps, ExitSequenceOptions options = {});

    // Flushes the standard streams and ends the process with the code.
    static void endProcess(int code);
};

} // namespace common

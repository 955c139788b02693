/*
 * Runs the clean-up steps one after another and then ends the process. Each step races a timer for
 * its own limit, and whichever completes the shared completer first decides whether the step
 * counts as finished. A watchdog on the scheduler and an optional detached thread bound the whole
 * run.
 */
#include "exit_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "common/common_print.h"
#include "common/future_ext.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

// Runs one step and completes `done` with true once it has ended, failed or
// not; a failure is logged here.
QCoro::Task<void> guardedStep(ExitStep step, Completer<bool> done)
{
    commonPrint().log(u"exit step "_s + step.name);
    try {
        // Called inside the try, so a throw from the function itself is caught like one from its
        // task.
        auto work = step.run();
        co_await std::move(work);
    } catch (const std::exception &error) {
        commonPrint().log(u"exit step "_s + step.name + u" failed: "_s + QString::fromUtf8(error.what()),
                          LogLevel::warning);
    } catch (...) {
        commonPrint().log(u"exit step "_s + step.name + u" failed"_s, LogLevel::warning);
    }
    done.complete(true);
}

} // namespace

void ExitSequence::endProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit does not flush the standard streams, hence the two calls before it.
    std::_Exit(code);
}

QCoro::Task<void> ExitSequence::run(std::vector<ExitStep> steps, ExitSequenceOptions options)
{
    // Shared with the watchdog callback: a supplied exit function may return, and the loop must
    // then stop instead of going on with more steps.
    auto ended = std::make_shared<bool>(false);
    const std::function<void(int)> exit = options.exit ? options.exit : std::function<void(int)>(&endProcess);
    const auto endOnce = [exit, ended](int code) {
        if (!*ended) {
            *ended = true;
            exit(code);
        }
    };
    const Timer watchdog = scheduler().singleShot(options.watchdog, [endOnce] {
        commonPrint().log(u"exit: the clean-up took too long, ending now"_s, LogLevel::warning);
        endOnce(0);
    });
    if (options.realTimeBackstop) {
        // Ends the process directly, bypassing options.exit and the ended flag, because it must
        // work without the event loop.
        std::thread([limit = *options.realTimeBackstop] {
            std::this_thread::sleep_for(limit);
            endProcess(0);
        }).detach();
    }
    for (ExitStep &step : steps) {
        if (*ended) {
            co_return;
        }
        Completer<bool> done;
        // With the defaults, five steps that each use up their 600 ms already reach the 3 s
        // watchdog.
        const Timer limit = scheduler().singleShot(step.limit, [done]() mutable { done.complete(false); });
        // Copied first, since the step is moved into the guard on the next line.
        const QString name = step.name;
        detach(guardedStep(std::move(step), done));
        const bool finished = co_await done.future();
        limit->cancel();
        if (!finished) {
            commonPrint().log(u"exit step "_s + name + u" did not finish in time"_s, LogLevel::warning);
        }
    }
    if (*ended) {
        co_return;
    }
    commonPrint().log(u"exit"_s);
    watchdog->cancel();
    endOnce(0);
}

} // namespace common

// libFuzzer target: the order watcher's reading of an order's detail while
// a gateway page is open. The body is the detail's reply as the watcher's
// fetch gives it; one check of a running watch reads it. It must report the
// order paid exactly when the reply succeeded and its order's "status" is
// the number 3, cancelled exactly for 2, and nothing (the watch going on)
// for anything else.
#include <cstddef>
#include <cstdint>

#include "core/global_state.h"
#include "pannel/order_payment_watcher.h"
#include "virtual_scheduler.h"

namespace {

using pannel::Json;

// What the watcher should make of a reply.
int expectedOutcome(const Json &envelope)
{
    if (!pannel::isSuccess(envelope)) {
        return 0;
    }
    const Json *order = pannel::dataOf(envelope, pannel::JsonKind::object);
    const Json &status = order ? pannel::field(*order, "status") : Json();
    if (!status.is_number()) {
        return 0;
    }
    const double value = status.get<double>();
    return value == 3.0 ? 1 : value == 2.0 ? 2 : 0;
}

QCoro::Task<Json> answer(Json envelope)
{
    co_return envelope;
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    const Json envelope = Json::parse(begin, begin + size, nullptr, false);
    if (envelope.is_discarded()) {
        return 0;
    }
    testing_support::ScopedVirtualTime time;
    core::GlobalState state;
    const common::ScopedInstance<core::GlobalState> installed(state);
    state.restoreLogin(QStringLiteral("access"), true);

    int paid = 0;
    int cancelled = 0;
    int timedOut = 0;
    pannel::OrderPaymentWatcher watcher([envelope](const QString &, const QString &) { return answer(envelope); });
    watcher.start(
        QStringLiteral("access"), [&] { ++cancelled; }, [&] { ++paid; }, [&] { ++timedOut; }, QStringLiteral("T1"));
    watcher.checkNow();
    watcher.checkNow();
    const int expected = expectedOutcome(envelope);
    if (paid != (expected == 1 ? 1 : 0) || cancelled != (expected == 2 ? 1 : 0) || timedOut != 0
        || watcher.isWatching() != (expected == 0) || watcher.isInFlight()) {
        __builtin_trap();
    }
    watcher.stop();
    return 0;
}

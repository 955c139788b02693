#pragma once

#include <vector>

#include "providers/first_connect_notifier.h"
#include "providers/slice.h"
#include "providers/subscription.h"
#include "qel_export.h"

namespace pannel {

// The first-connection state of the process: the notifier that keeps the
// failures and runs the retries, as a slice of the container. Its state is
// derived anew whenever the login flag, the account's subscription or the
// profiles change, and after every retry or reported failure. It lives as
// long as the container, so a failure recorded while nobody watches is
// still there when the start button is shown again.
class FirstConnectSlice final : public providers::Slice<providers::FirstConnectState>
{
public:
    FirstConnectSlice();
    ~FirstConnectSlice() override;

    [[nodiscard]] providers::FirstConnectState build() const override { return _notifier.state(); }
    void onUpdate(const providers::FirstConnectState &) override { }

    [[nodiscard]] providers::FirstConnectNotifier &notifier() { return _notifier; }

private:
    providers::FirstConnectNotifier _notifier;
    int _stateListener = 0;
    std::vector<providers::Subscription> _inputs;
};

// What the state is derived from, read from the process-wide container: the
// login flag, whether the account's subscription can be used now, and
// whether any profile exists.
[[nodiscard]] providers::FirstConnectInputs currentFirstConnectInputs();

extern QEL_EXPORT const providers::SliceProvider<FirstConnectSlice> firstConnectStateProvider;

// Records that adding the subscription profile failed (the controller's
// hook for a failed download).
void reportFirstConnectProfileFailure();

} // namespace pannel

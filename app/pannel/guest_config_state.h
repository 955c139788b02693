#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "pannel/user_model.h"
#include "providers/slice.h"

// The panel's public configuration for registration, fetched once per
// process when a page first needs it. A failed fetch gives none, and that
// stays too: nothing fetches it again.

namespace pannel {

struct GuestConfigState
{
    // The fetch has ended.
    bool loaded = false;
    std::optional<GuestConfig> config;

    bool operator==(const GuestConfigState &) const = default;
};

class GuestConfigNotifier final : public providers::Slice<GuestConfigState>,
                                  public std::enable_shared_from_this<GuestConfigNotifier>
{
public:
    [[nodiscard]] GuestConfigState build() const override { return {}; }
    void onUpdate(const GuestConfigState &) override { }

    // Starts the one fetch at the first call; every call ends when it has
    // ended. Never fails.
    QCoro::Task<std::optional<GuestConfig>> load();

private:
    static QCoro::Task<void> _fetch(std::shared_ptr<GuestConfigNotifier> self);

    bool _started = false;
    common::Completer<common::Unit> _done;
};

extern const providers::SliceProvider<GuestConfigNotifier> guestConfigProvider;

} // namespace pannel

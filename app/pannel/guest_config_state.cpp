/*
 * Fetches the guest configuration once and lets all callers of load() wait for that single result.
 * The first call starts the detached _fetch, which stores the state and then completes _done;
 * later calls only wait on _done.
 */
#include "guest_config_state.h"

#include <exception>

#include "common/common_print.h"
#include "common/error_text.h"
#include "pannel/auth_service.h"

using namespace Qt::StringLiterals;

namespace pannel {

QCoro::Task<std::optional<GuestConfig>> GuestConfigNotifier::load()
{
    // Keeps the notifier alive while this coroutine is suspended.
    auto self = shared_from_this();
    if (!self->_started) {
        self->_started = true;
        common::detach(_fetch(self));
    }
    co_await self->_done.future();
    co_return self->state().config;
}

QCoro::Task<void> GuestConfigNotifier::_fetch(std::shared_ptr<GuestConfigNotifier> self)
{
    std::optional<GuestConfig> config;
    try {
        const AuthService auth;
        config = co_await auth.fetchGuestConfig();
    } catch (const std::exception &error) {
        common::commonPrint().log(u"guest config fetch failed: "_s + common::errorText(error), LogLevel::warning);
    }
    // The state must be set before _done completes, because resumed callers read the configuration
    // from it. After a failure it is still set, with loaded true and no config.
    self->setValue(GuestConfigState{.loaded = true, .config = std::move(config)});
    self->_done.complete({});
}

const providers::SliceProvider<GuestConfigNotifier> guestConfigProvider{
    u"guestConfigProvider"_s, [] { return std::make_shared<GuestConfigNotifier>(); },
    providers::SliceLifetime::container};

} // namespace pannel

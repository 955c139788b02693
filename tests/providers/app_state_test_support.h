#pragma once

#include <optional>
#include <vector>

#include <QtCore/QString>

#include <gtest/gtest.h>

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/process_instance.h"
#include "core/global_state.h"
#include "log_capture.h"
#include "models/config.h"
#include "models/state.h"
#include "providers/providers.h"
#include "virtual_scheduler.h"

namespace app_state_test {

// Every test runs on virtual time with a fresh process-wide state (the
// mirrors), a fresh debouncer and a fresh container.
class AppStateTest : public ::testing::Test
{
protected:
    AppStateTest() { stateInstalled.emplace(state); }

    // Lets the event loop reach the container's disposal point.
    static void settle() { testing_support::VirtualScheduler::flushEvents(); }

    testing_support::ScopedVirtualTime time;
    // Installed once every member is made; removes the process-wide state
    // once everything that used it is gone.
    std::optional<common::ScopedInstance<core::GlobalState>> stateInstalled;
    core::GlobalState state;
    common::Debouncer debouncer;
    providers::ScopedContainer container;
    common::ScopedInstance<common::Debouncer> debouncerInstalled{debouncer};
};

using testing_support::LogCapture;

// Records what a listener heard.
template<typename T>
struct Heard
{
    std::vector<std::optional<T>> previous;
    std::vector<T> next;

    [[nodiscard]] std::size_t count() const { return next.size(); }
    auto callback()
    {
        return [this](const std::optional<T> &before, const T &after) {
            previous.push_back(before);
            next.push_back(after);
        };
    }
};

// Whether two collections share one storage (two empty ones do).
template<typename T>
bool sameStorage(const models::ImmutableList<T> &a, const models::ImmutableList<T> &b)
{
    return a.sharesStorageWith(b);
}

template<typename K, typename V>
bool sameStorage(const models::ImmutableMap<K, V> &a, const models::ImmutableMap<K, V> &b)
{
    return &a.entries() == &b.entries();
}

template<typename T>
bool sameStorage(const models::ImmutableSet<T> &a, const models::ImmutableSet<T> &b)
{
    if (a.empty() || b.empty()) {
        return a.empty() && b.empty();
    }
    return &*a.begin() == &*b.begin();
}

// Whether a mirror record was left as it was: equal, and every collection
// still the same object.
inline bool unchanged(const models::Config &a, const models::Config &b)
{
    return a == b && sameStorage(a.profiles(), b.profiles()) && sameStorage(a.hotKeyActions(), b.hotKeyActions())
           && sameStorage(a.scripts(), b.scripts()) && sameStorage(a.rules(), b.rules());
}

inline bool unchanged(const models::AppState &a, const models::AppState &b)
{
    return a == b && sameStorage(a.groups(), b.groups()) && sameStorage(a.providers(), b.providers())
           && sameStorage(a.delayMap(), b.delayMap()) && sameStorage(a.queryMap(), b.queryMap())
           && sameStorage(a.selectedItemMap(), b.selectedItemMap())
           && sameStorage(a.selectedItemsMap(), b.selectedItemsMap());
}

} // namespace app_state_test

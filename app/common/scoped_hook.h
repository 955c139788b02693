#pragma once

#include <utility>

namespace common {

// Replaces a process-wide hook (a function or a value a test swaps for a
// recorder or a stand-in) for its own lifetime and puts back the one
// installed before it, so a test that returns early leaves nothing behind.
// Each hook names its own installer, derived from this one, next to the
// function that reads it.
template<typename Hook>
class ScopedHook
{
public:
    ScopedHook(Hook &slot, Hook replacement) : _slot(slot), _previous(std::exchange(slot, std::move(replacement))) { }
    ~ScopedHook() { _slot = std::move(_previous); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

private:
    Hook &_slot;
    Hook _previous;
};

} // namespace common

#pragma once

// What the application's state slices share: the mirrors in the process-wide
// state and the change test of the slices that hold a collection.

#include "core/global_state.h"
#include "models/config.h"
#include "models/immutable.h"
#include "models/state.h"
#include "providers/slice.h"

namespace providers {

// The mirror of a runtime slice: one field of globalState().appState(). A
// write replaces the record with a copy that differs in that field alone.
template<typename T>
[[nodiscard]] Mirror<T> appStateMirror(T (*read)(const models::AppState &),
                                       models::AppStateChanges (*change)(const T &))
{
    return {[read] { return read(core::globalState().appState()); },
            [change](const T &value) {
        core::GlobalState &state = core::globalState();
        state.setAppState(state.appState().copyWith(change(value)));
            }};
}

// The mirror of a settings slice: one field of globalState().config().
template<typename T>
[[nodiscard]] Mirror<T> configMirror(T (*read)(const models::Config &), models::ConfigChanges (*change)(const T &))
{
    return {[read] { return read(core::globalState().config()); },
            [change](const T &value) {
        core::GlobalState &state = core::globalState();
        state.setConfig(state.config().copyWith(change(value)));
            }};
}

// Whether two collections are one collection object. The collections of the
// records share their storage between copies, so a copy is the same object
// and a newly built collection is another, whatever it holds. An empty
// collection has no storage of its own: a stored empty collection always
// counts as a new object.
template<typename T>
[[nodiscard]] bool isSameCollection(const models::ImmutableList<T> &a, const models::ImmutableList<T> &b)
{
    return !a.empty() && a.sharesStorageWith(b);
}

template<typename K, typename V>
[[nodiscard]] bool isSameCollection(const models::ImmutableMap<K, V> &a, const models::ImmutableMap<K, V> &b)
{
    return !a.empty() && !b.empty() && &a.entries() == &b.entries();
}

template<typename T>
[[nodiscard]] bool isSameCollection(const models::ImmutableSet<T> &a, const models::ImmutableSet<T> &b)
{
    return !a.empty() && !b.empty() && &*a.begin() == &*b.begin();
}

// A slice holding a collection: storing another collection object notifies
// every watcher even when its contents are equal; storing the same object
// again notifies nobody.
template<typename T>
class CollectionSlice : public MirroredSlice<T>
{
public:
    using MirroredSlice<T>::MirroredSlice;

    [[nodiscard]] bool changed(const T &previous, const T &next) const override
    {
        return !isSameCollection(previous, next);
    }
};

} // namespace providers

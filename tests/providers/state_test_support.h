#pragma once

#include <optional>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include "providers/providers.h"
#include "virtual_scheduler.h"

namespace state_test {

// A settings record: equal field by field.
struct Settings
{
    QString name;
    int port = 0;
    bool operator==(const Settings &) const = default;
};

// Stands in for the process-wide state that slices mirror into.
struct World
{
    int counter = 0;
    int other = 0;
    bool flag = false;
    double width = 0;
    std::optional<QString> profileId;
    Settings settings;
    providers::Shared<QList<int>> items;
    QMap<QString, QString> query;
    int mirrorWrites = 0;
    // Filled by mirror writes and watchers that record their order.
    std::vector<QString> events;
};

inline World world;

// The mirror of one field of `world`; every write is counted.
template<typename T>
providers::Mirror<T> mirrorOf(T World::*field)
{
    return {[field] { return world.*field; },
            [field](const T &value) {
        world.*field = value;
        ++world.mirrorWrites;
            }};
}

template<typename T>
using SimpleSlice = providers::SliceProvider<providers::MirroredSlice<T>>;

// Each test gets a fresh world and a fresh process-wide container.
class StateTest : public ::testing::Test
{
protected:
    StateTest() { world = World{}; }

    // Lets the event loop reach the disposal point.
    static void settle() { testing_support::VirtualScheduler::flushEvents(); }

    providers::ScopedContainer container;
};

} // namespace state_test

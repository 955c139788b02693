/*
 * Runs delay tests as coroutines and stores their results through the application controller. Each
 * test resolves a listed name to a proxy and URL, stores 0, asks the core and stores the answer.
 * `delayTest` starts one such task per distinct name inside a `DelayBatch`, waits for them, drains
 * the gathered results and then raises the sort counter. `DelayTester` starts these coroutines
 * detached, so they may outlive it; the shared `_self` cell tells a finished run whether the
 * tester still exists.
 */
#include "delay_tester.h"

#include <exception>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QtCore/QElapsedTimer>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/heap_release.h"
#include "controller.h"
#include "core/core_controller.h"
#include "models/proxy_ordering.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// A resolved name and the URL its delay lives under.
struct Target
{
    QString name;
    QString url;
};

Target resolveTarget(const models::GroupIndex &index, const models::SelectedMap &selectedMap, const QString &name,
                     const std::optional<QString> &testUrl)
{
    const models::SelectedProxyState state = index.resolve(name, selectedMap);
    QString url;
    if (state.testUrl() && !state.testUrl()->isEmpty()) {
        url = *state.testUrl();
    } else if (testUrl && !testUrl->isEmpty()) {
        url = *testUrl;
    } else {
        url = appController().getRealTestUrl();
    }
    return {state.proxyName(), url};
}

QCoro::Task<void> testTarget(Target target)
{
    // A name that resolved to nothing is skipped before the 0 is stored, so no entry without a
    // name is made.
    if (target.name.isEmpty()) {
        co_return;
    }
    appController().setDelay(models::Delay(target.name, target.url, {.value = 0}));
    // Starts as the failure value, so an exception from the core call leaves -1 to be stored below
    // and the 0 does not remain.
    models::Delay result(target.name, target.url, {.value = -1});
    try {
        auto task = core::coreController().getDelay(target.url, target.name);
        result = co_await std::move(task);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"delay test of "_s + target.name + u" failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
    appController().setDelay(result);
}

std::optional<models::Group> displayedGroup(const QString &groupName)
{
    const models::ProxiesTabState state = providers::read(providers::proxiesTabStateProvider);
    for (const models::Group &group : state.groups()) {
        if (group.name() == groupName) {
            return group;
        }
    }
    return std::nullopt;
}

// Holds a batch of delay results open while a list test runs.
class DelayBatch
{
public:
    DelayBatch() : _source(providers::notifier(providers::delayDataSourceProvider)) { _source.lock()->beginBatch(); }
    ~DelayBatch() { close(); }
    DelayBatch(const DelayBatch &) = delete;
    DelayBatch &operator=(const DelayBatch &) = delete;

    // Applies a frame's share of the gathered results; true while some wait.
    bool flushFrame()
    {
        const auto source = _source.lock();
        return source && source->flushFrame();
    }

    void close()
    {
        // The exchange empties the pointer, so the destructor after an explicit `close` does not
        // end the batch twice; an expired source is skipped.
        if (const auto source = std::exchange(_source, {}).lock()) {
            source->endBatch();
        }
    }

private:
    std::weak_ptr<providers::DelayDataSource> _source;
};

} // namespace

QCoro::Task<void> proxyDelayTest(models::Proxy proxy, std::optional<QString> testUrl)
{
    const models::GroupIndex index(providers::read(providers::groupsProvider));
    auto task =
        testTarget(resolveTarget(index, providers::read(providers::selectedMapProvider), proxy.name(), testUrl));
    co_await std::move(task);
}

QCoro::Task<void> delayTest(models::ImmutableList<models::Proxy> proxies, std::optional<QString> testUrl)
{
    DelayBatch batch;
    std::vector<QCoro::Task<void>> running;
    {
        // Names are resolved against one set of groups and choices, even if those change during a
        // turn of the event loop. The targets own their strings, so this scope can end before the
        // answers arrive.
        const models::GroupIndex index(providers::read(providers::groupsProvider));
        const models::SelectedMap selectedMap = providers::read(providers::selectedMapProvider);
        std::unordered_set<QString, models::Hash<QString>> seen;
        running.reserve(proxies.size());
        // Every request goes out before any answer can come back, but a long
        // list gives the event loop a turn between slices of requests.
        QElapsedTimer slice;
        slice.start();
        for (const models::Proxy &proxy : proxies) {
            // Duplicates are judged by the listed name: two names that lead to the same proxy are
            // both tested.
            if (seen.insert(proxy.name()).second) {
                // A QCoro task runs as soon as it is called, up to its first suspension, so the 0
                // is stored here and not at the later await.
                running.push_back(testTarget(resolveTarget(index, selectedMap, proxy.name(), testUrl)));
                if (slice.elapsed() >= delayTestStartSlice.count()) {
                    auto turn = common::delay(common::Duration(0));
                    co_await std::move(turn);
                    slice.restart();
                }
            }
        }
    }
    // With 250 tasks the ranges are 0 to 99, 100 to 199 and 200 to 249. The tasks are already
    // running, so this sets the order of waiting and not how many run at once.
    for (std::size_t first = 0; first < running.size(); first += delayTestBatch) {
        const std::size_t end = std::min(running.size(), first + delayTestBatch);
        for (std::size_t i = first; i < end; ++i) {
            co_await std::move(running[i]);
        }
    }
    // Every result is stored before the groups are sorted again, a frame's
    // share at a time.
    while (batch.flushFrame()) {
        auto turn = common::delay(common::Duration(0));
        co_await std::move(turn);
    }
    // Closed by hand because the destructor would end the batch after the sort counter was raised.
    batch.close();
    appController().addSortNum();
}

DelayTester::DelayTester(QObject *parent) : QObject(parent), _self(std::make_shared<DelayTester *>(this)) { }

DelayTester::~DelayTester()
{
    *_self = nullptr;
}

bool DelayTester::testGroup(const QString &groupName)
{
    if (_running || AppController::installedInstance() == nullptr) {
        return false;
    }
    const std::optional<models::Group> group = displayedGroup(groupName);
    // Set before `_run` is called: the coroutine starts at once and, for an empty list, may finish
    // before the call returns, so setting the flag afterwards would leave it stuck at true.
    _running = true;
    Q_EMIT runningChanged();
    common::detach(
        _run(group ? group->all() : models::ImmutableList<models::Proxy>(), group ? group->testUrl() : std::nullopt));
    return true;
}

void DelayTester::testProxy(const QString &groupName, const QString &proxyName)
{
    if (AppController::installedInstance() == nullptr) {
        return;
    }
    const std::optional<models::Group> group = displayedGroup(groupName);
    common::detach(proxyDelayTest(models::Proxy(proxyName, QString()), group ? group->testUrl() : std::nullopt));
}

QCoro::Task<void> DelayTester::_run(models::ImmutableList<models::Proxy> proxies, std::optional<QString> testUrl)
{
    // Copied into the coroutine while `this` still exists; after the await the tester is reached
    // through the copy alone.
    const std::shared_ptr<DelayTester *> self = _self;
    auto task = delayTest(std::move(proxies), std::move(testUrl));
    co_await std::move(task);
    if (DelayTester *tester = *self) {
        // Cleared before the signals, so a handler of `finished` can start the next test.
        tester->_running = false;
        // A test of many proxies leaves the heap with free pages among the
        // used ones (its requests, replies and the sort after it), which the
        // system counts against the application until they go back.
        common::releaseFreedMemorySoon();
        Q_EMIT tester->runningChanged();
        Q_EMIT tester->finished();
    }
}

} // namespace app

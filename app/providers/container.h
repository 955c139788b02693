#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "common/process_instance.h"
#include "providers/family_key.h"
#include "providers/node.h"
#include "providers/selection.h"
#include "providers/subscription.h"
#include "qel_export.h"

namespace providers {

struct ListenOptions
{
    // Also call the listener once at registration, with no previous value.
    bool fireImmediately = false;
};

namespace detail {

class FamilyTableBase
{
public:
    virtual ~FamilyTableBase() = default;
    virtual void forEach(const std::function<void(NodeBase &)> &visit) const = 0;
    [[nodiscard]] virtual std::size_t size() const = 0;
};

// The live members of one family, keyed by their argument.
template<typename K>
class FamilyTable final : public FamilyTableBase
{
public:
    void forEach(const std::function<void(NodeBase &)> &visit) const override
    {
        for (const auto &[key, node] : nodes) {
            visit(*node);
        }
    }

    [[nodiscard]] std::size_t size() const override { return nodes.size(); }

    std::unordered_map<K, std::shared_ptr<NodeBase>, KeyHash<K>> nodes;
};

} // namespace detail

// The reactive state container: owns the live node of every provider in use,
// tracks which derived state watched what during its last computation, and
// brings values up to date when a slice changes.
//
// A write to a slice marks the derived states that watched it (and, as
// "check", everything further down). States that someone listens to are then
// brought up to date at once, each pulling its sources first in dependency
// order, so a diamond recomputes every node once per change and nobody sees a
// half-updated mix; states nobody listens to wait until they are next read.
// Listeners hear of a change only after every listened state is current. A
// listener that writes a slice in turn is served after the listener returns,
// in order. Everything runs on one event loop without locks.
//
// A provider with no watcher and no listener left is disposed at the next
// disposal point: once the event loop has finished the current event (a
// posted call), or at disposeUnwatched().
// A slice's value lives on in its mirror; a derived state's value is dropped.
//
// One instance serves the process (instance()); tests make a fresh one with
// ScopedContainer. A provider declaration must outlive the containers using it.
class QEL_EXPORT ProviderContainer : public common::ProcessInstance<ProviderContainer>
{
public:
    ProviderContainer();
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // The current value, without a dependency. A derived state nobody
    // watches is computed for the read and dropped at the next disposal point.
    template<Watchable P>
    [[nodiscard]] typename P::Value read(const P &provider);

    // The notifier of a slice (created and built from its mirror if needed).
    // A notifier kept after its slice was disposed writes to the mirror only.
    template<SliceSource P>
    [[nodiscard]] std::shared_ptr<typename P::Notifier> notifier(const P &provider);

    // Calls `onChange(const std::optional<Value> &previous, const Value &next)`
    // after every real change of the provider (or of the selected part), and
    // once at once with no previous value when asked to. The listener keeps
    // the provider alive until the subscription closes.
    template<Watchable P, typename Callback>
    [[nodiscard]] Subscription listen(const P &provider, Callback &&onChange, ListenOptions options = {});

    // Whether the provider has a live node.
    template<Watchable P>
    [[nodiscard]] bool exists(const P &provider) const;
    // How many times the live node of a derived state computed its value (0
    // when it has no node).
    template<Watchable P>
    [[nodiscard]] std::uint64_t computeCount(const P &provider) const;
    [[nodiscard]] std::uint64_t totalComputeCount() const { return _totalComputeCount; }
    [[nodiscard]] std::size_t nodeCount() const;
    [[nodiscard]] QStringList nodeNames() const;

    // Disposes every node that nobody watches or listens to any more (and the
    // sources it leaves unwatched). Runs by itself at the next disposal point.
    void disposeUnwatched();

    // Nothing installed: the process ends naming the provider container.
    [[nodiscard]] static ProviderContainer &fallbackInstance();

private:
    template<typename>
    friend class Slice;
    template<typename>
    friend class SliceProvider;
    template<typename, typename>
    friend class SliceFamilyMember;
    template<typename>
    friend class Derived;
    template<typename, typename>
    friend class DerivedFamilyMember;
    template<typename>
    friend class DerivedNode;
    friend class Ref;
    friend class Subscription;

    struct Frame
    {
        NodeBase *node;
        std::size_t cursor;
    };

    struct PendingNotification
    {
        std::shared_ptr<NodeBase> node;
        std::function<void()> deliver;
    };

    // Counts a computation in progress; deep nesting defers dependencies.
    class ComputeScope
    {
    public:
        ComputeScope(ProviderContainer &container, NodeBase &node);
        ~ComputeScope();
        ComputeScope(const ComputeScope &) = delete;
        ComputeScope &operator=(const ComputeScope &) = delete;

    private:
        ProviderContainer &_container;
        NodeBase &_node;
    };

    // Nested computations beyond this depth are unwound and restarted from
    // the outermost update, so long chains never exhaust the stack.
    static constexpr int maxNestedComputations = 64;

    template<typename NodeT, typename Make>
    NodeT &_resolvePlain(const void *provider, Make &&make);
    template<typename K, typename NodeT, typename Make>
    NodeT &_resolveMember(const void *family, const K &key, Make &&make);
    [[nodiscard]] NodeBase *_findPlain(const void *provider) const;
    template<typename K>
    [[nodiscard]] NodeBase *_findMember(const void *family, const K &key) const;
    void _registered(const std::shared_ptr<NodeBase> &node);

    // A node's value changed from `previous`: mark its watchers, queue its
    // listeners and, at the top level, bring everything listened to up to date.
    template<typename T>
    void _valueChanged(Node<T> &node, T previous);
    void _markObservers(NodeBase &source);
    void _markDirty(NodeBase &node);
    void _update(NodeBase &node);
    void _updateAndFlush(NodeBase &node);
    void _flushIfIdle();
    void _flush();
    // Brings a dependency up to date for the computation reading it.
    void _prepareDependency(NodeBase &node);

    void _addEdge(NodeBase &source, NodeBase &observer, std::unique_ptr<detail::EdgeSelector> selector);
    void _dropEdges(std::vector<std::unique_ptr<detail::Edge>> &edges);
    static void _unlinkEdge(detail::Edge &edge);

    void _addListener(NodeBase &node, const std::shared_ptr<detail::ListenerBase> &listener);
    void _removeListener(detail::ListenerBase &listener);
    void _queueDisposalCheck(NodeBase &node);
    void _armDisposal();
    void _forEachNode(const std::function<void(NodeBase &)> &visit) const;

    std::unordered_map<const void *, std::shared_ptr<NodeBase>> _plain;
    std::unordered_map<const void *, std::unique_ptr<detail::FamilyTableBase>> _families;

    std::vector<NodeBase *> _effects;
    std::size_t _effectHead = 0;
    std::vector<NodeBase *> _markStack;
    std::deque<PendingNotification> _notifications;
    std::vector<std::shared_ptr<NodeBase>> _disposalCandidates;
    // Receiver of the posted disposal call; going with the container, it
    // takes a call still pending with it.
    std::unique_ptr<QObject> _disposalContext;
    bool _disposalPosted = false;

    std::uint64_t _changeSequence = 0;
    std::uint64_t _totalComputeCount = 0;
    int _computeDepth = 0;
    int _updateDepth = 0;
    bool _flushing = false;
};

inline ProviderContainer &container()
{
    return ProviderContainer::instance();
}

// A fresh container installed as the process-wide one for its lifetime.
class QEL_EXPORT ScopedContainer
{
public:
    ScopedContainer();
    ~ScopedContainer();
    ScopedContainer(const ScopedContainer &) = delete;
    ScopedContainer &operator=(const ScopedContainer &) = delete;

    ProviderContainer &operator*() { return _container; }
    ProviderContainer *operator->() { return &_container; }

private:
    ProviderContainer *_previous;
    ProviderContainer _container;
};

// Shorthands on the process-wide container.
template<Watchable P>
[[nodiscard]] typename P::Value read(const P &provider)
{
    return container().read(provider);
}

template<SliceSource P>
[[nodiscard]] std::shared_ptr<typename P::Notifier> notifier(const P &provider)
{
    return container().notifier(provider);
}

template<Watchable P, typename Callback>
[[nodiscard]] Subscription listen(const P &provider, Callback &&onChange, ListenOptions options = {})
{
    return container().listen(provider, std::forward<Callback>(onChange), options);
}

// ---------------------------------------------------------------------------

template<Watchable P>
typename P::Value ProviderContainer::read(const P &provider)
{
    if constexpr (SelectionSource<P>) {
        return provider.select(read(provider.source()));
    } else {
        auto &node = provider.resolve(*this);
        _updateAndFlush(node);
        return node.value();
    }
}

template<SliceSource P>
std::shared_ptr<typename P::Notifier> ProviderContainer::notifier(const P &provider)
{
    return provider.notifier(*this);
}

template<Watchable P, typename Callback>
Subscription ProviderContainer::listen(const P &provider, Callback &&onChange, ListenOptions options)
{
    using CallbackType = std::decay_t<Callback>;
    if constexpr (SelectionSource<P>) {
        using T = typename P::SourceValue;
        using S = typename P::Value;
        using Select = std::decay_t<decltype(provider.selector())>;
        auto &node = provider.source().resolve(*this);
        _updateAndFlush(node);
        S current = provider.select(node.value());
        auto listener = std::make_shared<detail::SelectListener<T, S, Select, CallbackType>>(
            provider.selector(), current, std::forward<Callback>(onChange));
        _addListener(node, listener);
        Subscription subscription(listener);
        if (options.fireImmediately) {
            listener->fireImmediately();
        }
        return subscription;
    } else {
        using T = typename P::Value;
        auto &node = provider.resolve(*this);
        _updateAndFlush(node);
        auto listener = std::make_shared<detail::PlainListener<T, CallbackType>>(std::forward<Callback>(onChange));
        _addListener(node, listener);
        Subscription subscription(listener);
        if (options.fireImmediately) {
            listener->fireImmediately(node.value());
        }
        return subscription;
    }
}

template<Watchable P>
bool ProviderContainer::exists(const P &provider) const
{
    if constexpr (SelectionSource<P>) {
        return exists(provider.source());
    } else {
        return provider.find(*this) != nullptr;
    }
}

template<Watchable P>
std::uint64_t ProviderContainer::computeCount(const P &provider) const
{
    if constexpr (SelectionSource<P>) {
        return computeCount(provider.source());
    } else {
        const auto *node = provider.find(*this);
        return node ? node->computeCount() : 0;
    }
}

template<typename NodeT, typename Make>
NodeT &ProviderContainer::_resolvePlain(const void *provider, Make &&make)
{
    if (const auto found = _plain.find(provider); found != _plain.end()) {
        return static_cast<NodeT &>(*found->second);
    }
    std::shared_ptr<NodeT> node = make();
    _plain.emplace(provider, node);
    node->_eraseFromTable = [this, provider] { _plain.erase(provider); };
    _registered(node);
    return *node;
}

template<typename K, typename NodeT, typename Make>
NodeT &ProviderContainer::_resolveMember(const void *family, const K &key, Make &&make)
{
    auto &base = _families[family];
    if (!base) {
        base = std::make_unique<detail::FamilyTable<K>>();
    }
    auto &table = static_cast<detail::FamilyTable<K> &>(*base);
    if (const auto found = table.nodes.find(key); found != table.nodes.end()) {
        return static_cast<NodeT &>(*found->second);
    }
    std::shared_ptr<NodeT> node = make();
    table.nodes.emplace(key, node);
    node->_eraseFromTable = [&table, key] { table.nodes.erase(key); };
    _registered(node);
    return *node;
}

template<typename K>
NodeBase *ProviderContainer::_findMember(const void *family, const K &key) const
{
    const auto found = _families.find(family);
    if (found == _families.end()) {
        return nullptr;
    }
    const auto &table = static_cast<const detail::FamilyTable<K> &>(*found->second);
    const auto member = table.nodes.find(key);
    return member == table.nodes.end() ? nullptr : member->second.get();
}

template<typename T>
void ProviderContainer::_valueChanged(Node<T> &node, T previous)
{
    _markObservers(node);
    if (node._listenerCount > 0) {
        const auto sequence = ++_changeSequence;
        _notifications.push_back(
            {node.shared_from_this(), [target = &node, previous = std::optional<T>(std::move(previous)),
                                       next = node.value(), sequence] { target->deliver(previous, next, sequence); }});
    }
    _flushIfIdle();
}

} // namespace providers

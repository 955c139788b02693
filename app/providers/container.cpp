/*
 * Carries changes through the graph of provider nodes and takes unused nodes apart. A change marks
 * its direct observers dirty and the nodes further down check; a flush then recomputes the marked
 * nodes that have listeners and delivers the queued notifications one by one. The depth counters
 * and the flushing flag are shared by these steps, so a nested call leaves flushing to the
 * outermost one. Nodes that lose their last watcher or listener collect in a candidate list, which
 * a posted call works through when no update is running.
 */
#include "container.h"

#include <exception>
#include <stdexcept>

#include <QtCore/QScopeGuard>

#include "common/common_print.h"
#include "common/error_text.h"

using namespace Qt::StringLiterals;

namespace providers {

// Call this from inside a catch block: the text comes from std::current_exception(), which is null
// when no exception is being handled.
QEL_EXPORT void reportListenerFailure(const QString &nodeName)
{
    common::commonPrint().log(
        u"listener of "_s + nodeName + u" failed: "_s + common::errorText(std::current_exception()), LogLevel::error);
}

// Needs a catch block around the call as well. A selector that throws is also reported here, under
// the name of the observing node.
QEL_EXPORT void reportComputeFailure(const QString &nodeName)
{
    common::commonPrint().log(u"computing "_s + nodeName + u" failed, keeping its last value: "_s
                                  + common::errorText(std::current_exception()),
                              LogLevel::error);
}

// --- Nodes -----------------------------------------------------------------

NodeBase::NodeBase(ProviderContainer &container, QString name) : _container(container), _name(std::move(name)) { }

NodeBase::~NodeBase() = default;

// --- Subscriptions ---------------------------------------------------------

Subscription::~Subscription()
{
    close();
}

Subscription::Subscription(Subscription &&other) noexcept : _listener(std::move(other._listener))
{
    other._listener.reset();
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Without this the old listener would stay registered with no subscription left to remove
        // it.
        close();
        _listener = std::move(other._listener);
        other._listener.reset();
    }
    return *this;
}

// The handle is reset first, so a second call finds nothing to do. A null node means the listener
// was already removed or its container is gone, which lets a subscription outlive the container.
void Subscription::close()
{
    const auto listener = _listener.lock();
    _listener.reset();
    if (listener && listener->node) {
        listener->node->_container._removeListener(*listener);
    }
}

bool Subscription::isActive() const
{
    const auto listener = _listener.lock();
    return listener && listener->active && listener->node;
}

// --- Container -------------------------------------------------------------

ProviderContainer::ProviderContainer() : _disposalContext(std::make_unique<QObject>()) { }

ProviderContainer::~ProviderContainer()
{
    _disposalContext.reset();
    _notifications.clear();
    _effects.clear();
    _disposalCandidates.clear();
    // Listeners are detached before the tables are cleared, so a subscription closed later does
    // not reach for a destroyed node.
    _forEachNode([](NodeBase &node) {
        for (const auto &listener : node._listeners) {
            listener->node = nullptr;
            listener->active = false;
        }
        node._listeners.clear();
        node._attached = false;
        node._dispose();
    });
    _plain.clear();
    _families.clear();
    // When a ScopedContainer ends, the previous container is installed again before this runs, and
    // it must stay installed.
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

std::size_t ProviderContainer::nodeCount() const
{
    std::size_t count = _plain.size();
    for (const auto &[family, table] : _families) {
        count += table->size();
    }
    return count;
}

QStringList ProviderContainer::nodeNames() const
{
    QStringList names;
    _forEachNode([&](NodeBase &node) { names.append(node.name()); });
    // The tables are unordered maps, so sorting is what makes the result repeatable.
    names.sort();
    return names;
}

// The visitor must not add or remove nodes, as that could invalidate the iterators of these loops.
void ProviderContainer::_forEachNode(const std::function<void(NodeBase &)> &visit) const
{
    for (const auto &[provider, node] : _plain) {
        visit(*node);
    }
    for (const auto &[family, table] : _families) {
        table->forEach(visit);
    }
}

NodeBase *ProviderContainer::_findPlain(const void *provider) const
{
    const auto found = _plain.find(provider);
    return found == _plain.end() ? nullptr : found->second.get();
}

void ProviderContainer::_registered(const std::shared_ptr<NodeBase> &node)
{
    // Nothing watches it yet: unless someone does by the next disposal
    // point, it goes again.
    _queueDisposalCheck(*node);
}

// Lives as long as one computation. The destructor undoes both changes even when the computation
// throws; otherwise the next read would report a cycle and the raised depth would block flushing.
ProviderContainer::ComputeScope::ComputeScope(ProviderContainer &container, NodeBase &node)
    : _container(container), _node(node)
{
    ++_container._computeDepth;
    _node._computing = true;
}

ProviderContainer::ComputeScope::~ComputeScope()
{
    _node._computing = false;
    --_container._computeDepth;
}

// --- Change propagation ----------------------------------------------------

void ProviderContainer::_markObservers(NodeBase &source)
{
    for (detail::Edge *edge : source._observers) {
        if (edge->selector) {
            // Stays true when the selector throws, so the observer is recomputed rather than left
            // with a value that may be stale.
            bool selectedChanged = true;
            try {
                selectedChanged = edge->selector->refresh(source);
            } catch (...) {
                reportComputeFailure(edge->observer->name());
            }
            if (!selectedChanged) {
                continue;
            }
        }
        _markDirty(*edge->observer);
    }
}

void ProviderContainer::_markDirty(NodeBase &node)
{
    const auto previous = std::exchange(node._mark, detail::Mark::dirty);
    if (previous != detail::Mark::clean) {
        // Everything below was marked when it left the clean state.
        return;
    }
    if (node._listenerCount > 0) {
        _effects.push_back(&node);
    }
    // An explicit stack replaces recursion, so long chains are no problem. If two marked nodes
    // share an observer, it is pushed twice, but the second visit finds it no longer clean and
    // skips it, so it is queued in _effects once.
    _markStack.clear();
    for (const detail::Edge *edge : node._observers) {
        _markStack.push_back(edge->observer);
    }
    while (!_markStack.empty()) {
        NodeBase *below = _markStack.back();
        _markStack.pop_back();
        if (below->_mark != detail::Mark::clean) {
            continue;
        }
        below->_mark = detail::Mark::check;
        if (below->_listenerCount > 0) {
            _effects.push_back(below);
        }
        for (const detail::Edge *edge : below->_observers) {
            _markStack.push_back(edge->observer);
        }
    }
}

// Works depth first on explicit frames. Take a slice watched by A, which B watches: after a write
// A is dirty and B is check. Updating B pushes A and recomputes it; if A's value changed,
// _valueChanged marks B dirty and B recomputes too, otherwise B turns clean without computing.
void ProviderContainer::_update(NodeBase &root)
{
    if (root._mark == detail::Mark::clean) {
        return;
    }
    // Only the outermost update restarts computations that nested too deep.
    const bool outermost = _computeDepth == 0;
    ++_updateDepth;
    const auto guard = qScopeGuard([this] { --_updateDepth; });

    std::vector<Frame> stack{{&root, 0}};
    while (!stack.empty()) {
        NodeBase *node = stack.back().node;
        if (node->_mark == detail::Mark::clean) {
            stack.pop_back();
            continue;
        }
        if (node->_mark == detail::Mark::check) {
            // Bring the sources up to date in order until one of them
            // changed in a way that concerns this node.
            NodeBase *pending = nullptr;
            // Points into the stack vector, so it must not be used after the push_back below,
            // which may reallocate.
            auto &cursor = stack.back().cursor;
            while (cursor < node->_sources.size() && node->_mark == detail::Mark::check) {
                NodeBase *source = node->_sources[cursor]->source;
                if (source->_mark != detail::Mark::clean) {
                    pending = source;
                    break;
                }
                ++cursor;
            }
            if (pending) {
                stack.push_back({pending, 0});
                continue;
            }
            if (node->_mark == detail::Mark::check) {
                // The sources are current and none of them marked this node dirty, so its value
                // still holds.
                node->_mark = detail::Mark::clean;
                stack.pop_back();
                continue;
            }
        }
        // A nested update lets DeferredDependency pass through to the outermost one, which is the
        // point of unwinding.
        if (!outermost) {
            node->_recompute();
            stack.pop_back();
            continue;
        }
        try {
            node->_recompute();
            stack.pop_back();
        } catch (const detail::DeferredDependency &deferred) {
            // The interrupted node is still dirty and keeps its frame below, so it computes again
            // once the dependency is clean. In a new chain of 100 nodes, the 64th asks for the
            // 65th at depth 64; the 64 computations unwind, the 65th is computed from here, and
            // then the first starts over.
            stack.push_back({deferred.node, 0});
        }
    }
}

void ProviderContainer::_prepareDependency(NodeBase &node)
{
    // Still computing means that this node is, directly or through others, waiting for itself.
    if (node._computing) {
        throw std::logic_error("dependency cycle through " + node.name().toStdString());
    }
    if (node._mark == detail::Mark::clean) {
        return;
    }
    if (_computeDepth >= maxNestedComputations) {
        throw detail::DeferredDependency{&node};
    }
    _update(node);
}

// Changes found during the update cannot flush themselves while _updateDepth is above zero, so the
// flush follows here.
void ProviderContainer::_updateAndFlush(NodeBase &node)
{
    _update(node);
    _flushIfIdle();
}

void ProviderContainer::_flushIfIdle()
{
    if (!_flushing && _updateDepth == 0 && _computeDepth == 0) {
        _flush();
    }
}

void ProviderContainer::_flush()
{
    _flushing = true;
    const auto guard = qScopeGuard([this] { _flushing = false; });
    for (;;) {
        // Marked nodes go before each notification, so what one listener writes is brought up to
        // date before the next delivery. An index is used because updates may append to _effects.
        if (_effectHead < _effects.size()) {
            NodeBase *node = _effects[_effectHead++];
            // The node may have lost its listeners or been updated through another node since it
            // was queued.
            if (node->_attached && node->_listenerCount > 0 && node->_mark != detail::Mark::clean) {
                try {
                    _update(*node);
                } catch (...) {
                    reportComputeFailure(node->name());
                }
            }
            continue;
        }
        _effects.clear();
        _effectHead = 0;
        if (_notifications.empty()) {
            break;
        }
        // Taken off the queue before delivery, because a listener may append to it. The entry's
        // shared pointer keeps the node alive meanwhile.
        auto pending = std::move(_notifications.front());
        _notifications.pop_front();
        pending.deliver();
    }
}

// --- Edges and listeners ---------------------------------------------------

void ProviderContainer::_addEdge(NodeBase &source, NodeBase &observer, std::unique_ptr<detail::EdgeSelector> selector)
{
    auto edge = std::make_unique<detail::Edge>();
    edge->source = &source;
    edge->observer = &observer;
    edge->selector = std::move(selector);
    // Remembering the position lets _unlinkEdge work without a search. The observer owns the edge;
    // the source holds a bare pointer.
    edge->indexInSource = source._observers.size();
    source._observers.push_back(edge.get());
    observer._sources.push_back(std::move(edge));
}

void ProviderContainer::_unlinkEdge(detail::Edge &edge)
{
    auto &observers = edge.source->_observers;
    const auto index = edge.indexInSource;
    // The last edge fills the gap: removing index 1 of 4 moves the edge at 3 to 1 and updates its
    // stored index. The order of observers is therefore not kept.
    observers[index] = observers.back();
    observers[index]->indexInSource = index;
    observers.pop_back();
}

void ProviderContainer::_dropEdges(std::vector<std::unique_ptr<detail::Edge>> &edges)
{
    for (const auto &edge : edges) {
        // Unlinked before the test, or the edge itself would count as a watcher. A source that the
        // new computation watches again is still watched and is not queued.
        _unlinkEdge(*edge);
        if (!edge->source->isWatched()) {
            _queueDisposalCheck(*edge->source);
        }
    }
    edges.clear();
}

void ProviderContainer::_addListener(NodeBase &node, const std::shared_ptr<detail::ListenerBase> &listener)
{
    listener->node = &node;
    // Changes queued earlier carry a number no higher than this. With the counter at 7, the next
    // queued change gets 8, so delivery can tell old from new.
    listener->since = _changeSequence;
    node._listeners.push_back(listener);
    ++node._listenerCount;
}

void ProviderContainer::_removeListener(detail::ListenerBase &listener)
{
    NodeBase *node = listener.node;
    if (!node || !listener.active) {
        return;
    }
    listener.active = false;
    listener.node = nullptr;
    --node->_listenerCount;
    // The list is being walked during a delivery, so the entry stays in it, inactive, until it is
    // compacted.
    if (node->_delivering > 0) {
        node->_needsCompaction = true;
    } else {
        std::erase_if(node->_listeners, [&](const auto &entry) { return entry.get() == &listener; });
    }
    if (!node->isWatched()) {
        _queueDisposalCheck(*node);
    }
}

// --- Disposal --------------------------------------------------------------

void ProviderContainer::_queueDisposalCheck(NodeBase &node)
{
    if (node._disposalQueued || !node._attached || node._keptAlive) {
        return;
    }
    node._disposalQueued = true;
    _disposalCandidates.push_back(node.shared_from_this());
    _armDisposal();
}

void ProviderContainer::_armDisposal()
{
    if (_disposalPosted) {
        return;
    }
    _disposalPosted = true;
    QMetaObject::invokeMethod(
        _disposalContext.get(),
        [this] {
        // Cleared first, so that disposeUnwatched can post another call if it has to wait.
        _disposalPosted = false;
        disposeUnwatched();
        },
        Qt::QueuedConnection);
}

void ProviderContainer::disposeUnwatched()
{
    // _effects holds bare node pointers, so no node may be destroyed while it has entries.
    if (_flushing || _updateDepth > 0 || _computeDepth > 0 || !_effects.empty() || !_notifications.empty()) {
        // Not while values are being brought up to date; try again shortly.
        _armDisposal();
        return;
    }
    auto queue = std::move(_disposalCandidates);
    _disposalCandidates.clear();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // A copy, because the queue grows inside the loop and may reallocate; it also keeps the
        // node alive after its table entry is erased.
        const auto node = queue[i];
        node->_disposalQueued = false;
        if (!node->_attached || node->isWatched()) {
            continue;
        }
        node->_attached = false;
        for (const auto &edge : node->_sources) {
            _unlinkEdge(*edge);
            NodeBase *source = edge->source;
            // A source that just lost its last watcher joins the same pass, so a whole unused
            // chain goes in one call.
            if (!source->isWatched() && source->_attached && !source->_disposalQueued) {
                source->_disposalQueued = true;
                queue.push_back(source->shared_from_this());
            }
        }
        node->_sources.clear();
        node->_dispose();
        if (node->_eraseFromTable) {
            // Moved out of the node so that the function runs from a local variable while the
            // table drops its reference.
            const auto erase = std::move(node->_eraseFromTable);
            node->_eraseFromTable = nullptr;
            erase();
        }
    }
}

// --- Scoped container --------------------------------------------------------

ScopedContainer::ScopedContainer() : _previous(ProviderContainer::installedInstance())
{
    ProviderContainer::setInstance(&_container);
}

// The body runs before _container is destroyed, so the previous container is back in place while
// the scoped one is torn down.
ScopedContainer::~ScopedContainer()
{
    ProviderContainer::setInstance(_previous);
}

ProviderContainer &ProviderContainer::fallbackInstance()
{
    common::missingProcessInstance("provider container");
}

} // namespace providers

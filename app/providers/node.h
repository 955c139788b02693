#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include "providers/change_test.h"
#include "qel_export.h"

namespace providers {

class NodeBase;
class ProviderContainer;
class Ref;
template<typename T>
class Slice;

namespace detail {

// Where a derived node stands since its sources last changed: clean (its
// value is current), check (a source further up may have changed) or dirty
// (a source it watches did change).
enum class Mark : std::uint8_t {
    clean,
    check,
    dirty
};

// The selection on a dependency edge: given the source's new value it tells
// whether the selected part changed, and remembers the new part.
class EdgeSelector
{
public:
    virtual ~EdgeSelector() = default;
    [[nodiscard]] virtual bool refresh(const NodeBase &source) = 0;
};

// One dependency: `observer` watched `source` (whole, or a selection of it)
// during its last computation.
struct Edge
{
    NodeBase *source = nullptr;
    NodeBase *observer = nullptr;
    std::unique_ptr<EdgeSelector> selector;
    std::size_t indexInSource = 0;
};

// A listener registered on a node. It stays registered until its
// Subscription closes it; `node` is cleared then, or when the container goes.
class ListenerBase
{
public:
    virtual ~ListenerBase() = default;

    NodeBase *node = nullptr;
    // The change counter of the container when the listener was added: the
    // listener hears only of changes made after it.
    std::uint64_t since = 0;
    bool active = true;
};

template<typename T>
class Listener : public ListenerBase
{
public:
    virtual void changed(const std::optional<T> &previous, const T &next) = 0;
};

// Thrown by a dependency read that would nest computations too deeply; the
// outermost update computes `node` first and runs the reader again.
struct DeferredDependency
{
    NodeBase *node = nullptr;
};

} // namespace detail

// A provider's live element in a container: its value, the dependencies it
// watched, the nodes and listeners that watch it. A node exists from the
// first watch or read of its provider until the container disposes it
// because nothing watches it any more.
class QEL_EXPORT NodeBase : public std::enable_shared_from_this<NodeBase>
{
public:
    NodeBase(ProviderContainer &container, QString name);
    virtual ~NodeBase();
    NodeBase(const NodeBase &) = delete;
    NodeBase &operator=(const NodeBase &) = delete;

    // The provider's name; a family member's name carries its argument.
    [[nodiscard]] const QString &name() const { return _name; }
    // False once the container disposed the node.
    [[nodiscard]] bool isAttached() const { return _attached; }
    // True while another node or a listener watches it.
    [[nodiscard]] bool isWatched() const { return !_observers.empty() || _listenerCount > 0; }
    [[nodiscard]] std::size_t listenerCount() const { return _listenerCount; }
    [[nodiscard]] std::size_t observerCount() const { return _observers.size(); }
    // How many times the node's value was computed (derived states only).
    [[nodiscard]] std::uint64_t computeCount() const { return _computeCount; }
    // Never disposed while its container lives, watched or not.
    void keepAlive() { _keptAlive = true; }
    [[nodiscard]] bool isKeptAlive() const { return _keptAlive; }

protected:
    // Derived states compute their value here; slices never do.
    virtual void _recompute() { }
    // Runs once when the container disposes the node.
    virtual void _dispose() { }

    ProviderContainer &_container;
    QString _name;
    detail::Mark _mark = detail::Mark::clean;
    bool _attached = true;
    bool _computing = false;
    bool _disposalQueued = false;
    bool _keptAlive = false;
    bool _needsCompaction = false;
    int _delivering = 0;
    std::size_t _listenerCount = 0;
    std::uint64_t _computeCount = 0;
    std::vector<detail::Edge *> _observers;
    std::vector<std::unique_ptr<detail::Edge>> _sources;
    std::vector<std::shared_ptr<detail::ListenerBase>> _listeners;
    std::function<void()> _eraseFromTable;

private:
    friend class ProviderContainer;
    friend class Ref;
    friend class Subscription;
};

// A node holding a value of type T.
template<typename T>
class Node : public NodeBase
{
public:
    using Value = T;
    using NodeBase::NodeBase;

    [[nodiscard]] bool hasValue() const { return _value.has_value(); }
    [[nodiscard]] const T &value() const { return *_value; }

    // Tells the node's listeners of one change, skipping those added after it.
    void deliver(const std::optional<T> &previous, const T &next, std::uint64_t sequence);

protected:
    template<typename>
    friend class Slice;

    std::optional<T> _value;
};

// Defined in container.h, which needs the container's logging.
QEL_EXPORT void reportListenerFailure(const QString &nodeName);

template<typename T>
void Node<T>::deliver(const std::optional<T> &previous, const T &next, std::uint64_t sequence)
{
    ++_delivering;
    // Listeners added during delivery land at the end and are skipped by
    // their `since`; removed ones are only marked inactive until it ends.
    for (std::size_t i = 0; i < _listeners.size(); ++i) {
        auto *listener = static_cast<detail::Listener<T> *>(_listeners[i].get());
        if (!listener->active || listener->since >= sequence) {
            continue;
        }
        try {
            listener->changed(previous, next);
        } catch (...) {
            reportListenerFailure(_name);
        }
    }
    if (--_delivering == 0 && _needsCompaction) {
        std::erase_if(_listeners, [](const auto &listener) { return !listener->active; });
        _needsCompaction = false;
    }
}

namespace detail {

// A listener of the whole value.
template<typename T, typename Callback>
class PlainListener final : public Listener<T>
{
public:
    explicit PlainListener(Callback callback) : _callback(std::move(callback)) { }

    void changed(const std::optional<T> &previous, const T &next) override { _callback(previous, next); }
    void fireImmediately(const T &current) { _callback(std::optional<T>(), current); }

private:
    Callback _callback;
};

// A listener of a selected part: told only when the part changes, with the
// previous and the new part.
template<typename T, typename S, typename Select, typename Callback>
class SelectListener final : public Listener<T>
{
public:
    SelectListener(Select select, S current, Callback callback)
        : _select(std::move(select)), _last(std::move(current)), _callback(std::move(callback))
    { }

    void changed(const std::optional<T> &, const T &next) override
    {
        S selected = std::invoke(_select, next);
        if (!isChanged(_last, selected)) {
            return;
        }
        std::optional<S> previous(std::exchange(_last, selected));
        _callback(previous, selected);
    }

    void fireImmediately() { _callback(std::optional<S>(), _last); }

private:
    Select _select;
    S _last;
    Callback _callback;
};

// The selection of a dependency edge over a source of type T.
template<typename T, typename S, typename Select>
class TypedEdgeSelector final : public EdgeSelector
{
public:
    TypedEdgeSelector(Select select, S current) : _select(std::move(select)), _last(std::move(current)) { }

    [[nodiscard]] bool refresh(const NodeBase &source) override
    {
        S selected = std::invoke(_select, static_cast<const Node<T> &>(source).value());
        if (!isChanged(_last, selected)) {
            return false;
        }
        _last = std::move(selected);
        return true;
    }

private:
    Select _select;
    S _last;
};

} // namespace detail

} // namespace providers

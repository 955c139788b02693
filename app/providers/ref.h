#pragma once

#include <memory>
#include <type_traits>

#include "providers/container.h"
#include "providers/node.h"
#include "providers/selection.h"

namespace providers {

// What a derived state's computation uses to get at other providers. A
// `watch` makes the provider (or the selected part of it) an input: a real
// change of it computes the state again. A `read` takes the current value
// without that. The inputs are those watched during the last computation, so
// a computation may watch different providers from one run to the next.
class Ref
{
public:
    Ref(ProviderContainer &container, NodeBase &observer) : _container(container), _observer(observer) { }

    template<Watchable P>
    typename P::Value watch(const P &provider);

    template<Watchable P>
    [[nodiscard]] typename P::Value read(const P &provider);

    [[nodiscard]] ProviderContainer &container() const { return _container; }

private:
    ProviderContainer &_container;
    NodeBase &_observer;
};

template<Watchable P>
typename P::Value Ref::watch(const P &provider)
{
    if constexpr (SelectionSource<P>) {
        using T = typename P::SourceValue;
        using S = typename P::Value;
        using Select = std::decay_t<decltype(provider.selector())>;
        auto &node = provider.source().resolve(_container);
        _container._prepareDependency(node);
        S selected = provider.select(node.value());
        _container._addEdge(node, _observer,
                            std::make_unique<detail::TypedEdgeSelector<T, S, Select>>(provider.selector(), selected));
        return selected;
    } else {
        auto &node = provider.resolve(_container);
        _container._prepareDependency(node);
        _container._addEdge(node, _observer, nullptr);
        return node.value();
    }
}

template<Watchable P>
typename P::Value Ref::read(const P &provider)
{
    if constexpr (SelectionSource<P>) {
        return provider.select(read(provider.source()));
    } else {
        auto &node = provider.resolve(_container);
        _container._prepareDependency(node);
        return node.value();
    }
}

} // namespace providers

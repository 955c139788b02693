#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include <QtCore/QString>

#include "providers/change_test.h"

namespace providers {

class ProviderContainer;
template<typename T>
class Node;

// Something that names one provider in a container: a provider declaration,
// a family member or a handle on either. `resolve` finds the provider's node
// or creates it (without computing it); `find` only looks.
template<typename P>
concept ProviderSource = requires(const P &provider, ProviderContainer &container) {
    typename P::Value;
    {
        provider.resolve(container)
    } -> std::same_as<Node<typename P::Value> &>;
    {
        provider.find(std::as_const(container))
    } -> std::same_as<Node<typename P::Value> *>;
    {
        provider.name()
    } -> std::convertible_to<QString>;
};

// A provider whose node holds a notifier object with write operations.
template<typename P>
concept SliceSource = ProviderSource<P> && requires { typename P::Notifier; };

// A copyable stand-in for a provider declaration, which itself is neither
// copied nor moved (declarations are process-wide constants).
template<typename P>
class ProviderHandle
{
public:
    using Value = typename P::Value;

    explicit ProviderHandle(const P &provider) : _provider(&provider) { }

    [[nodiscard]] Node<Value> &resolve(ProviderContainer &container) const { return _provider->resolve(container); }
    [[nodiscard]] Node<Value> *find(const ProviderContainer &container) const { return _provider->find(container); }
    [[nodiscard]] QString name() const { return _provider->name(); }

    [[nodiscard]] auto notifier(ProviderContainer &container) const
        requires requires { typename P::Notifier; }
    {
        return _provider->notifier(container);
    }

private:
    const P *_provider;
};

// Copyable form of a source: declarations through a handle, family members
// (already small values) as themselves.
template<typename P>
using SourceHolder = std::conditional_t<std::is_copy_constructible_v<P>, P, ProviderHandle<P>>;

// A selected part of a provider's value: watching or listening to it reacts
// only when the part changes under its change test.
//
//     ref.watch(networkSettingProvider.select(&NetworkProps::bypassDomain))
template<typename Source, typename Select>
class Selection
{
public:
    using SourceValue = typename Source::Value;
    using Value = std::decay_t<std::invoke_result_t<const Select &, const SourceValue &>>;
    static constexpr bool isSelection = true;

    Selection(Source source, Select select) : _source(std::move(source)), _select(std::move(select))
    {
        static_assert(isStorableResult<std::invoke_result_t<const Select &, const SourceValue &>>,
                      "the selection returns a QStringBuilder, which dangles: declare its return type");
    }

    [[nodiscard]] const Source &source() const { return _source; }
    [[nodiscard]] const Select &selector() const { return _select; }
    [[nodiscard]] Value select(const SourceValue &value) const { return std::invoke(_select, value); }
    [[nodiscard]] QString name() const { return _source.name() + QStringLiteral(".select"); }

private:
    Source _source;
    Select _select;
};

template<typename P>
concept SelectionSource = requires { P::isSelection; };

template<typename P>
concept Watchable = ProviderSource<P> || SelectionSource<P>;

template<ProviderSource P, typename Select>
[[nodiscard]] auto select(const P &provider, Select select)
{
    return Selection<SourceHolder<P>, Select>(SourceHolder<P>(provider), std::move(select));
}

} // namespace providers

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QtCore/QString>

#include "providers/change_test.h"
#include "providers/container.h"
#include "providers/family_key.h"
#include "providers/node.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "qel_export.h"

namespace providers {

template<typename T, typename K>
class DerivedFamily;

// Logs a failed computation that keeps the previous value.
QEL_EXPORT void reportComputeFailure(const QString &nodeName);

// The live node of a derived state: computes its value from what it watches.
template<typename T>
class DerivedNode final : public Node<T>
{
public:
    using Compute = std::function<T(Ref &)>;

    DerivedNode(ProviderContainer &container, QString name, Compute compute, ChangeFunction<T> changed)
        : Node<T>(container, std::move(name)), _compute(std::move(compute)), _changed(std::move(changed))
    {
        this->_mark = detail::Mark::dirty;
    }

protected:
    void _recompute() override;
    void _dispose() override { this->_value.reset(); }

private:
    Compute _compute;
    ChangeFunction<T> _changed;
};

// The declaration of a derived state: a name and a computation.
//
//     inline const Derived<bool> isStartProvider{u"isStartProvider"_s, [](Ref &ref) {
//         return ref.watch(runTimeProvider.select([](const std::optional<qint64> &time) { return time.has_value(); }));
//     }};
//
// The computation must only read: it never writes a slice. Its value reaches
// watchers only when the change test (ChangeTest<T>, or `changed` when given)
// says it changed.
template<typename T>
class Derived
{
public:
    using Value = T;
    using Compute = std::function<T(Ref &)>;

    template<typename F>
        requires std::is_invocable_r_v<T, F &, Ref &>
    Derived(QString name, F compute, ChangeFunction<T> changed = {})
        : _name(std::move(name)), _compute(std::move(compute)), _changed(std::move(changed))
    {
        static_assert(isStorableResult<std::invoke_result_t<F &, Ref &>>,
                      "the computation returns a QStringBuilder, which dangles: declare its return type");
    }

    Derived(const Derived &) = delete;
    Derived &operator=(const Derived &) = delete;

    [[nodiscard]] const QString &name() const { return _name; }

    [[nodiscard]] Node<T> &resolve(ProviderContainer &container) const
    {
        return container._resolvePlain<DerivedNode<T>>(
            this, [&] { return std::make_shared<DerivedNode<T>>(container, _name, _compute, _changed); });
    }

    [[nodiscard]] Node<T> *find(const ProviderContainer &container) const
    {
        return static_cast<Node<T> *>(container._findPlain(this));
    }

    template<typename Select>
    [[nodiscard]] auto select(Select select) const
    {
        return providers::select(*this, std::move(select));
    }

private:
    QString _name;
    Compute _compute;
    ChangeFunction<T> _changed;
};

// One member of a derived family: the family and the argument. Members with
// equal arguments are one provider and share one value.
template<typename T, typename K>
class DerivedFamilyMember
{
public:
    using Value = T;

    DerivedFamilyMember(const DerivedFamily<T, K> &family, K argument)
        : _family(&family), _argument(std::move(argument))
    { }

    [[nodiscard]] const K &argument() const { return _argument; }
    // The family's name with the argument: `profileProvider(a1)`.
    [[nodiscard]] QString name() const { return _family->name() + argumentText(_argument); }

    [[nodiscard]] Node<T> &resolve(ProviderContainer &container) const
    {
        return container._resolveMember<K, DerivedNode<T>>(_family, _argument, [&] {
            return std::make_shared<DerivedNode<T>>(
                container, name(),
                [family = _family, argument = _argument](Ref &ref) { return family->_compute(ref, argument); },
                _family->_changed);
        });
    }

    [[nodiscard]] Node<T> *find(const ProviderContainer &container) const
    {
        return static_cast<Node<T> *>(container._findMember(_family, _argument));
    }

    template<typename Select>
    [[nodiscard]] auto select(Select select) const
    {
        return providers::select(*this, std::move(select));
    }

    friend bool operator==(const DerivedFamilyMember &a, const DerivedFamilyMember &b)
    {
        return a._family == b._family && a._argument == b._argument;
    }

private:
    const DerivedFamily<T, K> *_family;
    K _argument;
};

// The declaration of a family of derived states, one member per argument:
// `setupStateProvider(profileId)`.
template<typename T, typename K>
class DerivedFamily
{
public:
    using Value = T;
    using Compute = std::function<T(Ref &, const K &)>;

    template<typename F>
        requires std::is_invocable_r_v<T, F &, Ref &, const K &>
    DerivedFamily(QString name, F compute, ChangeFunction<T> changed = {})
        : _name(std::move(name)), _compute(std::move(compute)), _changed(std::move(changed))
    {
        static_assert(isStorableResult<std::invoke_result_t<F &, Ref &, const K &>>,
                      "the computation returns a QStringBuilder, which dangles: declare its return type");
    }

    DerivedFamily(const DerivedFamily &) = delete;
    DerivedFamily &operator=(const DerivedFamily &) = delete;

    // The family object reads as its bare name.
    [[nodiscard]] const QString &name() const { return _name; }

    [[nodiscard]] DerivedFamilyMember<T, K> operator()(K argument) const
    {
        return DerivedFamilyMember<T, K>(*this, std::move(argument));
    }

private:
    friend class DerivedFamilyMember<T, K>;

    QString _name;
    Compute _compute;
    ChangeFunction<T> _changed;
};

// ---------------------------------------------------------------------------

template<typename T>
void DerivedNode<T>::_recompute()
{
    auto &container = this->_container;
    auto previousSources = std::move(this->_sources);
    this->_sources.clear();
    std::optional<T> next;
    try {
        ProviderContainer::ComputeScope scope(container, *this);
        Ref ref(container, *this);
        next.emplace(_compute(ref));
    } catch (const detail::DeferredDependency &) {
        // Computed again once the dependency is ready.
        container._dropEdges(this->_sources);
        this->_sources = std::move(previousSources);
        throw;
    } catch (...) {
        container._dropEdges(this->_sources);
        this->_sources = std::move(previousSources);
        if (!this->_value) {
            throw;
        }
        // Keep the last good value and the inputs it came from.
        reportComputeFailure(this->_name);
        this->_mark = detail::Mark::clean;
        return;
    }
    container._dropEdges(previousSources);
    ++this->_computeCount;
    ++container._totalComputeCount;
    this->_mark = detail::Mark::clean;
    if (!this->_value) {
        this->_value = std::move(next);
        return;
    }
    const bool changed = _changed ? _changed(*this->_value, *next) : isChanged(*this->_value, *next);
    if (!changed) {
        return;
    }
    T previous = std::exchange(*this->_value, std::move(*next));
    container._valueChanged(*this, std::move(previous));
}

} // namespace providers

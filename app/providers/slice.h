#pragma once

#include <concepts>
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
#include "providers/selection.h"

namespace providers {

template<typename N>
class SliceNode;
template<typename N, typename K>
class SliceFamily;

// The notifier of a state slice: owns one immutable value and the slice's
// write operations. Concrete slices derive from it (usually through
// MirroredSlice) and add their own operations, which end in setValue().
//
// The mirror: every value that passes the change test is written by
// onUpdate() into the process-wide state before any watcher hears of it, and
// build() takes a new notifier's first value from there. When the container
// has disposed the notifier (nothing watched the slice), setValue() only
// writes the mirror, and the next notifier starts from it.
template<typename T>
class Slice
{
public:
    using Value = T;

    Slice() = default;
    virtual ~Slice() = default;
    Slice(const Slice &) = delete;
    Slice &operator=(const Slice &) = delete;

    // The first value of a new notifier: read from the mirror.
    [[nodiscard]] virtual T build() const = 0;
    // The mirror write. Does nothing else: no saving, no notifying.
    virtual void onUpdate(const T &value) = 0;
    // The value type's change test; a slice may use another.
    [[nodiscard]] virtual bool changed(const T &previous, const T &next) const { return isChanged(previous, next); }

    // Runs the change test and, on a change, the mirror write. Returns
    // whether watchers are to be told.
    virtual bool updateShouldNotify(const T &previous, const T &next)
    {
        const bool result = changed(previous, next);
        if (result) {
            onUpdate(next);
        }
        return result;
    }

    // The current value. A disposed notifier reads the mirror.
    [[nodiscard]] T state() const { return _node ? _node->value() : build(); }

    // Stores a value into the attached slice: change test, mirror write,
    // then every watcher. On a disposed notifier it acts as setValue().
    void setState(T next);

    // The `value` setter: attached, as setState(); disposed, the mirror only.
    void setValue(T next)
    {
        if (_node) {
            setState(std::move(next));
        } else {
            onUpdate(next);
        }
    }

    // Stores what `builder` makes of the current value.
    template<typename Builder>
    void update(Builder &&builder)
    {
        static_assert(isStorableResult<std::invoke_result_t<Builder, T>>,
                      "the builder returns a QStringBuilder, which dangles: declare its return type");
        setValue(std::invoke(std::forward<Builder>(builder), state()));
    }

    // False once the container disposed this notifier.
    [[nodiscard]] bool isAttached() const { return _node != nullptr; }

protected:
    // The container this notifier is attached to, or nullptr once disposed.
    [[nodiscard]] ProviderContainer *attachedContainer() const { return _node ? _container : nullptr; }

private:
    template<typename>
    friend class SliceNode;

    ProviderContainer *_container = nullptr;
    Node<T> *_node = nullptr;
};

// Where a slice's value lives in the process-wide state.
template<typename T>
struct Mirror
{
    std::function<T()> read;
    std::function<void(const T &)> write;
};

// A slice whose build and mirror write are the given functions.
template<typename T>
class MirroredSlice : public Slice<T>
{
public:
    explicit MirroredSlice(Mirror<T> mirror) : _mirror(std::move(mirror)) { }

    [[nodiscard]] T build() const override { return _mirror.read(); }
    void onUpdate(const T &value) override { _mirror.write(value); }

private:
    Mirror<T> _mirror;
};

// The notifier of a family slice: one per argument, which is set before
// build() runs.
template<typename T, typename K>
class FamilySlice : public Slice<T>
{
public:
    using Argument = K;

    [[nodiscard]] const K &argument() const { return *_argument; }

private:
    template<typename, typename>
    friend class SliceFamily;

    std::optional<K> _argument;
};

// Where a family slice's value lives: an entry, per argument, of a map of the
// process-wide state.
template<typename T, typename K>
struct FamilyMirror
{
    std::function<T(const K &)> read;
    std::function<void(const K &, const T &)> write;
};

template<typename T, typename K>
class MirroredFamilySlice : public FamilySlice<T, K>
{
public:
    explicit MirroredFamilySlice(FamilyMirror<T, K> mirror) : _mirror(std::move(mirror)) { }

    [[nodiscard]] T build() const override { return _mirror.read(this->argument()); }
    void onUpdate(const T &value) override { _mirror.write(this->argument(), value); }

private:
    FamilyMirror<T, K> _mirror;
};

// The live node of a slice: holds the notifier and the current value.
template<typename N>
class SliceNode final : public Node<typename N::Value>
{
public:
    SliceNode(ProviderContainer &container, QString name, std::shared_ptr<N> notifier)
        : Node<typename N::Value>(container, std::move(name)), _notifier(std::move(notifier))
    {
        this->_value.emplace(_notifier->build());
        _notifier->_container = &container;
        _notifier->_node = this;
    }

    ~SliceNode() override { _dispose(); }

    [[nodiscard]] const std::shared_ptr<N> &notifier() const { return _notifier; }

protected:
    void _dispose() override
    {
        if (_notifier->_node == this) {
            _notifier->_node = nullptr;
        }
    }

private:
    template<typename>
    friend class Slice;

    std::shared_ptr<N> _notifier;
};

// How long a slice's node lives: until nothing watches it (the value
// living on in its mirror), or as long as its container (a slice without
// a mirror whose notifier must outlive every watcher).
enum class SliceLifetime {
    whileWatched,
    container
};

// The declaration of a slice: its name and how to make its notifier.
//
//     inline const SliceProvider<Logs> logsProvider{u"logsProvider"_s, Mirror<FixedList<Log>>{...}};
template<typename N>
class SliceProvider
{
public:
    using Notifier = N;
    using Value = typename N::Value;
    using Factory = std::function<std::shared_ptr<N>()>;

    explicit SliceProvider(QString name)
        requires std::default_initializable<N>
        : _name(std::move(name)), _factory([] { return std::make_shared<N>(); })
    { }

    SliceProvider(QString name, Mirror<Value> mirror)
        requires std::constructible_from<N, Mirror<Value>>
        : _name(std::move(name)), _factory([mirror = std::move(mirror)] { return std::make_shared<N>(mirror); })
    { }

    SliceProvider(QString name, Factory factory, SliceLifetime lifetime = SliceLifetime::whileWatched)
        : _name(std::move(name)), _factory(std::move(factory)), _lifetime(lifetime)
    { }

    SliceProvider(const SliceProvider &) = delete;
    SliceProvider &operator=(const SliceProvider &) = delete;

    [[nodiscard]] const QString &name() const { return _name; }

    [[nodiscard]] Node<Value> &resolve(ProviderContainer &container) const
    {
        return container._resolvePlain<SliceNode<N>>(this, [&] {
            auto node = std::make_shared<SliceNode<N>>(container, _name, _factory());
            if (_lifetime == SliceLifetime::container) {
                node->keepAlive();
            }
            return node;
        });
    }

    [[nodiscard]] Node<Value> *find(const ProviderContainer &container) const
    {
        return static_cast<Node<Value> *>(container._findPlain(this));
    }

    [[nodiscard]] std::shared_ptr<N> notifier(ProviderContainer &container) const
    {
        return static_cast<SliceNode<N> &>(resolve(container)).notifier();
    }

    template<typename Select>
    [[nodiscard]] auto select(Select select) const
    {
        return providers::select(*this, std::move(select));
    }

private:
    QString _name;
    Factory _factory;
    SliceLifetime _lifetime = SliceLifetime::whileWatched;
};

// One member of a slice family: the family and the argument.
template<typename N, typename K>
class SliceFamilyMember
{
public:
    using Notifier = N;
    using Value = typename N::Value;

    SliceFamilyMember(const SliceFamily<N, K> &family, K argument)
        : _family(&family), _argument(std::move(argument)) { }

    [[nodiscard]] const K &argument() const { return _argument; }
    [[nodiscard]] QString name() const { return _family->name() + argumentText(_argument); }

    [[nodiscard]] Node<Value> &resolve(ProviderContainer &container) const
    {
        return container._resolveMember<K, SliceNode<N>>(_family, _argument, [&] {
            return std::make_shared<SliceNode<N>>(container, name(), _family->_makeNotifier(_argument));
        });
    }

    [[nodiscard]] Node<Value> *find(const ProviderContainer &container) const
    {
        return static_cast<Node<Value> *>(container._findMember(_family, _argument));
    }

    [[nodiscard]] std::shared_ptr<N> notifier(ProviderContainer &container) const
    {
        return static_cast<SliceNode<N> &>(resolve(container)).notifier();
    }

    template<typename Select>
    [[nodiscard]] auto select(Select select) const
    {
        return providers::select(*this, std::move(select));
    }

private:
    const SliceFamily<N, K> *_family;
    K _argument;
};

// The declaration of a family of slices, one member per argument (compared
// by ==): `queryProvider(QueryTag::proxies)`.
template<typename N, typename K>
class SliceFamily
{
public:
    using Notifier = N;
    using Value = typename N::Value;
    using Factory = std::function<std::shared_ptr<N>()>;

    explicit SliceFamily(QString name)
        requires std::default_initializable<N>
        : _name(std::move(name)), _factory([] { return std::make_shared<N>(); })
    { }

    SliceFamily(QString name, FamilyMirror<Value, K> mirror)
        requires std::constructible_from<N, FamilyMirror<Value, K>>
        : _name(std::move(name)), _factory([mirror = std::move(mirror)] { return std::make_shared<N>(mirror); })
    { }

    SliceFamily(QString name, Factory factory) : _name(std::move(name)), _factory(std::move(factory)) { }

    SliceFamily(const SliceFamily &) = delete;
    SliceFamily &operator=(const SliceFamily &) = delete;

    // The family object reads as its bare name.
    [[nodiscard]] const QString &name() const { return _name; }

    [[nodiscard]] SliceFamilyMember<N, K> operator()(K argument) const
    {
        return SliceFamilyMember<N, K>(*this, std::move(argument));
    }

private:
    friend class SliceFamilyMember<N, K>;

    [[nodiscard]] std::shared_ptr<N> _makeNotifier(const K &argument) const
    {
        auto notifier = _factory();
        notifier->_argument.emplace(argument);
        return notifier;
    }

    QString _name;
    Factory _factory;
};

// ---------------------------------------------------------------------------

template<typename T>
void Slice<T>::setState(T next)
{
    if (!_node) {
        onUpdate(next);
        return;
    }
    Q_ASSERT_X(_container->_computeDepth == 0, "providers::Slice::setState",
               "a derived state's computation must not write a slice");
    if (!updateShouldNotify(*_node->_value, next)) {
        return;
    }
    T previous = std::exchange(*_node->_value, std::move(next));
    _container->_valueChanged(*_node, std::move(previous));
}

} // namespace providers

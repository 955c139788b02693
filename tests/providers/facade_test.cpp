/*
 * Checks the bridge from provider states to Qt properties, both through a facade class with one
 * property per state and through a generic value object holding a variant. A write enters through
 * a property or a notifier, reaches the slice and its mirror in the world, and comes back as
 * change signals for the slice and for the address derived from it. Because the Q_OBJECT class is
 * defined in this source file, its moc output has to be included at the end.
 */
#include <memory>

#include <QtCore/QObject>

#include "providers/state_facade.h"
#include "providers/state_value.h"
#include "state_test_support.h"

using namespace Qt::StringLiterals;
using namespace state_test;
using providers::Derived;
using providers::MirroredSlice;
using providers::PropertyValue;
using providers::Ref;
using providers::SliceProperty;

namespace {

const SimpleSlice<int> portProvider{u"portProvider"_s, mirrorOf(&World::counter)};
const Derived<QString> addressProvider{u"addressProvider"_s, [](Ref &ref) -> QString {
                                           return u"127.0.0.1:"_s + QString::number(ref.watch(portProvider));
                                       }};

// What a concrete facade looks like: one property per exposed state.
class PortState final : public providers::StateFacade
{
    Q_OBJECT
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)

public:
    using StateFacade::StateFacade;

    [[nodiscard]] int port() const { return _port.value(); }
    void setPort(int value) { _port.setValue(value); }
    [[nodiscard]] QString address() const { return _address.value(); }

Q_SIGNALS:
    void portChanged();
    void addressChanged();

private:
    // The base class is constructed before these members, so stateContainer() can be called in
    // their initialisers. The slice property can be written; the derived one only reads and
    // signals.
    SliceProperty<MirroredSlice<int>> _port{this, &PortState::portChanged, portProvider, stateContainer()};
    PropertyValue<QString> _address{this, &PortState::addressChanged, addressProvider, stateContainer()};
};

} // namespace

TEST_F(StateTest, aFacadePropertyFollowsItsSliceAndWritesThroughIt)
{
    // Set before the facade exists, so that its slice starts from this value.
    world.counter = 7890;
    PortState facade;
    EXPECT_EQ(facade.port(), 7890);
    // Reads by name through the meta-object, which also covers the Q_PROPERTY declaration and not
    // just the getter.
    EXPECT_EQ(facade.property("address").toString(), u"127.0.0.1:7890"_s);

    int portSignals = 0;
    int addressSignals = 0;
    QObject::connect(&facade, &PortState::portChanged, [&] {
        ++portSignals;
        // The mirror is written before the signal goes out.
        EXPECT_EQ(world.counter, facade.port());
    });
    QObject::connect(&facade, &PortState::addressChanged, [&] { ++addressSignals; });
    int otherWatchers = 0;
    // A listener outside the facade shows that a write through the property reaches everybody
    // watching the slice.
    auto other = container->listen(portProvider, [&](const auto &, const auto &) { ++otherWatchers; });

    providers::notifier(portProvider)->setValue(7891);
    EXPECT_EQ(facade.port(), 7891);
    EXPECT_EQ(facade.address(), u"127.0.0.1:7891"_s);

    EXPECT_TRUE(facade.setProperty("port", 7892));
    EXPECT_EQ(world.counter, 7892);
    // One change came from the notifier and one from the property, 7891 and 7892.
    EXPECT_EQ(otherWatchers, 2);

    // An equal value changes nothing and emits nothing.
    facade.setPort(7892);
    EXPECT_EQ(portSignals, 2);
    EXPECT_EQ(addressSignals, 2);
    // The two real changes were mirrored; the repeated 7892 was not written again.
    EXPECT_EQ(world.mirrorWrites, 2);
}

TEST_F(StateTest, theFacadeKeepsWhatItExposesAliveUntilItGoes)
{
    {
        PortState facade;
        // Nothing but the facade holds the two nodes at this disposal point, so they survive on
        // its account alone.
        settle();
        EXPECT_TRUE(container->exists(portProvider));
        EXPECT_TRUE(container->exists(addressProvider));
    }
    settle();
    // The facade's destructor gave up its hold, and the next disposal point removes both nodes.
    EXPECT_EQ(container->nodeCount(), 0u);
}

TEST_F(StateTest, aStateValueShowsOneProviderAsAVariant)
{
    // The caller owns the returned object, so it goes straight into a unique_ptr.
    std::unique_ptr<providers::StateValue> port(providers::StateValue::forSlice(portProvider));
    std::unique_ptr<providers::StateValue> address(providers::StateValue::forProvider(addressProvider));
    // Writability follows from the factory used: forSlice gives a writable value, forProvider a
    // read-only one.
    EXPECT_TRUE(port->isWritable());
    EXPECT_FALSE(address->isWritable());
    EXPECT_EQ(port->name(), u"portProvider"_s);

    int changes = 0;
    QObject::connect(address.get(), &providers::StateValue::valueChanged, [&] { ++changes; });
    EXPECT_TRUE(port->setProperty("value", 8080));
    EXPECT_EQ(world.counter, 8080);
    EXPECT_EQ(port->value().toInt(), 8080);
    EXPECT_EQ(address->value().toString(), u"127.0.0.1:8080"_s);
    // The single port write changes the derived address once, so one signal is expected.
    EXPECT_EQ(changes, 1);

    // Values of another type and writes to a read-only state are refused.
    port->setValue(QVariant::fromValue(QList<int>{1}));
    address->setValue(u"x"_s);
    EXPECT_EQ(world.counter, 8080);
    EXPECT_EQ(address->value().toString(), u"127.0.0.1:8080"_s);
}

#include "facade_test.moc"

#pragma once

#include <memory>

#include <QtCore/QAbstractAnimation>
#include <QtQml/qqmlregistration.h>

#include "widgets/geometry/spring.h"

namespace widgets {

// A value driven from one number to another by a damped spring on Qt's
// animation timer (QML's SpringAnimation has no mass, stiffness and
// damping). The tab bar's thumb and the editable grid's drop use it.
class SpringValue : public QAbstractAnimation
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpringValue)
    QML_ELEMENT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(double mass READ mass WRITE setMass NOTIFY springChanged)
    Q_PROPERTY(double stiffness READ stiffness WRITE setStiffness NOTIFY springChanged)
    Q_PROPERTY(double damping READ damping WRITE setDamping NOTIFY springChanged)
    // Settled within this distance of the end (and nearly still).
    Q_PROPERTY(double distanceTolerance READ distanceTolerance WRITE setDistanceTolerance NOTIFY springChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit SpringValue(QObject *parent = nullptr);

    [[nodiscard]] double value() const { return _value; }
    [[nodiscard]] double mass() const { return _spring.mass; }
    void setMass(double mass);
    [[nodiscard]] double stiffness() const { return _spring.stiffness; }
    void setStiffness(double stiffness);
    [[nodiscard]] double damping() const { return _spring.damping; }
    void setDamping(double damping);
    [[nodiscard]] double distanceTolerance() const { return _tolerance.distance; }
    void setDistanceTolerance(double distance);
    [[nodiscard]] bool running() const { return state() == Running; }

    [[nodiscard]] int duration() const override { return -1; }

    // Springs from `from` to `to` with no starting speed.
    Q_INVOKABLE void run(double from, double to);
    // Jumps to a value and stops.
    Q_INVOKABLE void jump(double to);

Q_SIGNALS:
    void valueChanged();
    void springChanged();
    void runningChanged();
    void settled();

protected:
    void updateCurrentTime(int currentTime) override;
    void updateState(State newState, State oldState) override;

private:
    void _setValue(double value);

    geometry::SpringDescription _spring = geometry::thumbSpring;
    geometry::SpringTolerance _tolerance;
    std::unique_ptr<geometry::SpringSimulation> _simulation;
    double _value = 0.0;
};

} // namespace widgets

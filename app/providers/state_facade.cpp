#include "state_facade.h"

#include <algorithm>

#include "providers/watched_property.h"

namespace providers {

StateFacade::StateFacade(QObject *parent) : StateFacade(container(), parent) { }

StateFacade::StateFacade(ProviderContainer &container, QObject *parent) : QObject(parent), _container(&container) { }

StateFacade::~StateFacade() = default;

void StateFacade::connectNotify(const QMetaMethod &signal)
{
    // Listening starts with the connection, so the first change is heard.
    for (WatchedPropertyBase *property : _watched) {
        if (property->changedSignal() == signal) {
            property->_listen();
        }
    }
}

void StateFacade::disconnectNotify(const QMetaMethod &)
{
    // The count of receivers is read later: a receiver being destroyed is
    // still counted here, and a binding evaluated again drops and makes its
    // connections within one turn of the event loop. (isSignalConnected()
    // would not do: it keeps saying yes for a signal QML was once bound to.)
    const bool listening = std::any_of(_watched.begin(), _watched.end(),
                                       [](const WatchedPropertyBase *property) { return property->isListening(); });
    if (_releasePosted || !listening) {
        return;
    }
    _releasePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
        _releasePosted = false;
        _releaseUnwatched();
        },
        Qt::QueuedConnection);
}

void StateFacade::_releaseUnwatched()
{
    for (WatchedPropertyBase *property : _watched) {
        if (property->isListening() && receivers(property->_receiversKey.constData()) == 0) {
            property->_release();
        }
    }
}

} // namespace providers

/*
 * Keeps each watched property in its facade's list for as long as it lives.
 */
#include "watched_property.h"

#include <vector>

namespace providers {

// receivers() wants the SIGNAL() form, with the code digit first: "2loadingChanged()".
WatchedPropertyBase::WatchedPropertyBase(StateFacade &owner, QMetaMethod changedSignal,
                                         void (StateFacade::*emitChanged)())
    : _owner(owner),
      _changedSignal(changedSignal),
      _receiversKey(QByteArray::number(QSIGNAL_CODE) + changedSignal.methodSignature()),
      _emitChanged(emitChanged)
{
    _owner._watched.push_back(this);
}

WatchedPropertyBase::~WatchedPropertyBase()
{
    std::erase(_owner._watched, this);
}

} // namespace providers

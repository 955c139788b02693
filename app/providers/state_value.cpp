/*
 * Passes QML writes on to the provider without touching the held value, which the listener set up
 * by _follow() updates.
 */
#include "state_value.h"

#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace providers {

StateValue::StateValue(QString name, QObject *parent) : QObject(parent), _name(std::move(name)) { }

StateValue::~StateValue() = default;

void StateValue::setValue(const QVariant &value)
{
    // Only forSlice() fills in _write, so an object made by forProvider() alone stops here.
    if (!_write) {
        common::commonPrint().log(u"state "_s + _name + u" is read-only"_s, LogLevel::warning);
        return;
    }
    if (!_write(value)) {
        common::commonPrint().log(u"state "_s + _name + u" refuses a value of type "_s
                                      + QString::fromLatin1(value.typeName()),
                                  LogLevel::warning);
    }
}

} // namespace providers

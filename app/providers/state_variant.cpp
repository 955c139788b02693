/*
 * Keeps the non-template constructor and destructor; follow() does the subscribing.
 */
#include "state_variant.h"

namespace providers {

StateVariant::StateVariant(QString name, QObject *parent) : QObject(parent), _name(std::move(name)) { }

StateVariant::~StateVariant() = default;

} // namespace providers

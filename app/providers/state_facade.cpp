#include "state_facade.h"

namespace providers {

StateFacade::StateFacade(QObject *parent) : StateFacade(container(), parent) { }

StateFacade::StateFacade(ProviderContainer &container, QObject *parent) : QObject(parent), _container(&container) { }

StateFacade::~StateFacade() = default;

} // namespace providers

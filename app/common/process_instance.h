#pragma once

#include <utility>

#include "qel_export.h"

namespace common {

// Ends the process with a message naming the service nobody installed.
[[noreturn]] QEL_EXPORT void missingProcessInstance(const char *serviceName);

// The process-wide instance of a service, reached by `Service::instance()`.
// Start-up installs each instance in dependency order and removes it in
// reverse; a test installs a fresh one. Both do so through ScopedInstance.
//
// A service derives from ProcessInstance<Service> and defines
// `static Service &fallbackInstance()`, what instance() gives while nothing
// is installed: a service with outside effects or state of its own ends the
// process there with a message naming it (missingProcessInstance); only a
// stateless one (the scheduler, the random source, the log without a sink)
// gives a default.
template<typename Service>
class QEL_EXPORT ProcessInstance
{
public:
    // The type ScopedInstance installs for any class derived from Service.
    using InstanceService = Service;

    [[nodiscard]] static Service &instance() { return _installed ? *_installed : Service::fallbackInstance(); }

    // nullptr removes the instance.
    static void setInstance(Service *instance) { _installed = instance; }

    [[nodiscard]] static Service *installedInstance() { return _installed; }

private:
    static inline Service *_installed = nullptr;
};

// Installs `instance` for its own lifetime and puts back whatever was
// installed before it.
template<typename Service>
class ScopedInstance
{
public:
    explicit ScopedInstance(Service &instance) : _previous(Service::installedInstance())
    {
        Service::setInstance(&instance);
    }
    ~ScopedInstance() { Service::setInstance(_previous); }
    ScopedInstance(const ScopedInstance &) = delete;
    ScopedInstance &operator=(const ScopedInstance &) = delete;

private:
    Service *_previous;
};

// A derived implementation installs as its service.
template<typename Implementation>
ScopedInstance(Implementation &) -> ScopedInstance<typename Implementation::InstanceService>;

// An implementation made and installed as its service for as long as it
// lives (a derived implementation installs as its service). Members of
// this type are installed in the order they are declared and removed in
// reverse.
template<typename Implementation>
class Installed
{
public:
    template<typename... Arguments>
    explicit Installed(Arguments &&...arguments) : _service(std::forward<Arguments>(arguments)...)
    { }
    Installed(const Installed &) = delete;
    Installed &operator=(const Installed &) = delete;

    Implementation &operator*() { return _service; }
    Implementation *operator->() { return &_service; }

private:
    Implementation _service;
    ScopedInstance<typename Implementation::InstanceService> _installed{_service};
};

} // namespace common

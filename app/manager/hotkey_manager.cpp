/*
 * Connects the stored hotkey bindings to the shortcut service and key-downs to the action hooks. A
 * changed list from the provider goes into _updates, which runs _updateHotKeys as a pass that
 * clears the service and registers the usable bindings again. Each registered key-down leads to
 * handleHotKeyAction, which picks the hook for its action.
 */
#include "hotkey_manager.h"

#include <exception>

#include <QtCore/QUuid>

#include "common/common_print.h"
#include "common/error_text.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace manager {

namespace {

// Calling an empty std::function throws, so a hook that was not supplied is skipped.
void call(const std::function<void()> &hook)
{
    if (hook) {
        hook();
    }
}

} // namespace

// The listener fires inside this constructor, so _updates must be ready by then. As the last
// member, _subscription is also destroyed first, before the queue its callback uses.
HotKeyManager::HotKeyManager(GlobalShortcutService &service, HotKeyActionHooks hooks,
                             providers::ProviderContainer &container)
    : _service(service),
      _hooks(std::move(hooks)),
      _updates([this](models::ImmutableList<models::HotKeyAction> bindings) { return _updateHotKeys(bindings); })
{
    // The first list always counts as a change; later ones only when unequal.
    _subscription = container.listen(
        providers::hotKeyActionsProvider,
        [this](const std::optional<models::ImmutableList<models::HotKeyAction>> &previous,
               const models::ImmutableList<models::HotKeyAction> &next) {
        if (previous && *previous == next) {
            return;
        }
        _updates.request(next);
        },
        {.fireImmediately = true});
}

void HotKeyManager::handleHotKeyAction(HotAction action) const
{
    switch (action) {
    case HotAction::start:
        call(_hooks.updateStart);
        break;
    case HotAction::view:
        call(_hooks.updateVisible);
        break;
    case HotAction::mode:
        call(_hooks.updateMode);
        break;
    case HotAction::proxy:
        call(_hooks.updateSystemProxy);
        break;
    case HotAction::tun:
        call(_hooks.updateTun);
        break;
    }
}

QCoro::Task<void> HotKeyManager::_updateHotKeys(models::ImmutableList<models::HotKeyAction> bindings)
{
    // The queue outlives no manager: it starts no pass once the manager is gone.
    try {
        // The old registrations must be gone before new ones are made; otherwise a combination
        // moved from one action to another could be refused as taken.
        auto unregister = _service.unregisterAll();
        co_await std::move(unregister);
    } catch (...) {
        common::commonPrint().log(u"hotkeys not unregistered: "_s + common::errorText(std::current_exception()),
                                  LogLevel::warning);
        // Nothing is registered on top of shortcuts that may still be in place. The next changed
        // list starts a new attempt.
        co_return;
    }
    for (const models::HotKeyAction &binding : bindings) {
        if (!binding.key() || binding.modifiers().empty()) {
            continue;
        }
        // The key-down outlives this loop, so it captures a copy of the action and not the
        // binding.
        const HotAction action = binding.action();
        GlobalShortcut shortcut{
            .identifier = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .key = *binding.key(),
            .modifiers = binding.modifiers(),
            .keyDown = [this, action] { handleHotKeyAction(action); },
        };
        // Each binding has its own try block, so a refusal doesn't end the loop and no exception
        // leaves the pass, as the queue requires.
        try {
            auto registration = _service.registerShortcut(std::move(shortcut));
            co_await std::move(registration);
        } catch (...) {
            common::commonPrint().log(u"hotkey "_s + enumName(action) + u" not registered: "_s
                                          + common::errorText(std::current_exception()),
                                      LogLevel::warning);
        }
    }
}

} // namespace manager

/*
 * Drives the hotkey manager against a shortcut service that only records, so each test reads the
 * exact order of unregister and register calls from one log. Bindings go in through the hotkey
 * provider, the manager turns them into registrations, and firing a recorded `keyDown` leads back
 * through the hooks into the fixture's `done` list. The remaining tests need no manager: they
 * check the mapping from HID usages to Qt keys, the in-process shortcut service, and how network
 * interfaces reduce to connection kinds.
 */
#include "manager/hotkey_manager.h"

#include <vector>

#include <gtest/gtest.h>

#include "app_state_test_support.h"
#include "common/future_ext.h"
#include "manager/connectivity_manager.h"
#include "manager/global_shortcut_service.h"
#include "providers/settings_providers.h"
#include "task_runner.h"

using manager::GlobalShortcut;
using namespace providers;
using namespace Qt::StringLiterals;

namespace {

// The shortcut service as a record; a gated service holds every unregister
// until the test lets it finish.
class RecordingShortcuts final : public manager::GlobalShortcutService
{
public:
    // Logs before it refuses, so a refused key shows up in `log` but not in `registered`. The
    // throw happens inside a coroutine, so the caller meets it when it awaits the task, not at the
    // call itself.
    QCoro::Task<void> registerShortcut(GlobalShortcut shortcut) override
    {
        log.append(u"register "_s + QString::number(shortcut.key));
        if (refusedKeys.contains(shortcut.key)) {
            throw common::Error(u"taken"_s);
        }
        registered.push_back(std::move(shortcut));
        co_return;
    }
    QCoro::Task<void> unregisterAll() override
    {
        log.append(u"unregister"_s);
        if (gated) {
            common::Completer<common::Unit> gate;
            // Stored before the wait so that `release()` can find it. Until the gate completes,
            // `registered` still holds the old shortcuts.
            gates.push_back(gate);
            co_await gate.future();
        }
        registered.clear();
    }

    void release()
    {
        // The gates are moved out first because completing one can resume the manager, which may
        // call `unregisterAll()` again and push a new gate. Looping over `gates` itself would then
        // walk a vector that is changing. The new gate stays behind for the next `release()`.
        std::vector<common::Completer<common::Unit>> open = std::move(gates);
        gates.clear();
        for (auto &gate : open) {
            gate.complete({});
        }
    }

    // The pointer goes into `registered`, so it holds only until the next register or unregister;
    // null means that no shortcut has the key.
    [[nodiscard]] const GlobalShortcut *forKey(qint64 key) const
    {
        for (const GlobalShortcut &shortcut : registered) {
            if (shortcut.key == key) {
                return &shortcut;
            }
        }
        return nullptr;
    }

    bool gated = false;
    QList<qint64> refusedKeys;
    QStringList log;
    std::vector<GlobalShortcut> registered;
    std::vector<common::Completer<common::Unit>> gates;
};

// Keys are HID usages, not Qt keys. The log prints them in decimal, so these three read as 4, 22
// and 25.
constexpr qint64 keyA = 0x04;
constexpr qint64 keyS = 0x16;
constexpr qint64 keyV = 0x19;

models::HotKeyAction binding(HotAction action, std::optional<qint64> key, std::vector<KeyboardModifier> modifiers)
{
    return models::HotKeyAction(action, {.key = key, .modifiers = models::ImmutableSet<KeyboardModifier>(modifiers)});
}

class HotKeyManagerTest : public app_state_test::AppStateTest
{
protected:
    manager::HotKeyActionHooks hooks()
    {
        return {
            .updateStart = [this] { done.append(u"start"_s); },
            .updateVisible = [this] { done.append(u"view"_s); },
            .updateMode = [this] { done.append(u"mode"_s); },
            .updateSystemProxy = [this] { done.append(u"proxy"_s); },
            .updateTun = [this] { done.append(u"tun"_s); },
        };
    }
    // Replaces the whole list, so a binding left out of the argument is gone. A live manager
    // reacts within this call, unless a gated pass holds it up.
    static void setBindings(std::vector<models::HotKeyAction> bindings)
    {
        notifier(hotKeyActionsProvider)->setValue(models::ImmutableList<models::HotKeyAction>(bindings));
    }

    // Both members belong to the fixture and so outlive the manager that each test creates as a
    // local.
    RecordingShortcuts shortcuts;
    QStringList done;
};

} // namespace

TEST_F(HotKeyManagerTest, onlyBindingsWithAKeyAndAModifierAreRegistered)
{
    setBindings({
        binding(HotAction::start, keyS, {KeyboardModifier::alt}),
        binding(HotAction::view, keyV, {}),
        binding(HotAction::mode, std::nullopt, {KeyboardModifier::control}),
    });
    manager::HotKeyManager manager(shortcuts, hooks());
    // The view binding lacks a modifier and the mode binding lacks a key, so only key 22 is left.
    // Old registrations are cleared even on the first pass.
    EXPECT_EQ(shortcuts.log, QStringList({u"unregister"_s, u"register 22"_s}));

    // An equal list delivered again registers nothing.
    setBindings({
        binding(HotAction::start, keyS, {KeyboardModifier::alt}),
        binding(HotAction::view, keyV, {}),
        binding(HotAction::mode, std::nullopt, {KeyboardModifier::control}),
    });
    EXPECT_EQ(shortcuts.log.size(), 2);

    // Editing one binding replaces every registration, each with a new id.
    const QString firstId = shortcuts.registered.at(0).identifier;
    setBindings({
        binding(HotAction::start, keyS, {KeyboardModifier::alt}),
        binding(HotAction::view, keyV, {KeyboardModifier::meta}),
    });
    // `mid(2)` skips the two entries of the first pass. The view binding now has a modifier, so 25
    // joins 22.
    EXPECT_EQ(shortcuts.log.mid(2), QStringList({u"unregister"_s, u"register 22"_s, u"register 25"_s}));
    EXPECT_NE(shortcuts.registered.at(0).identifier, firstId);
}

TEST_F(HotKeyManagerTest, aRefusedShortcutLeavesTheOthersInEffect)
{
    // The refused binding comes first in the list, so the second one registers only if the manager
    // carries on after the error.
    shortcuts.refusedKeys = {keyS};
    setBindings({
        binding(HotAction::start, keyS, {KeyboardModifier::alt}),
        binding(HotAction::tun, keyA, {KeyboardModifier::alt}),
    });
    manager::HotKeyManager manager(shortcuts, hooks());
    ASSERT_EQ(shortcuts.registered.size(), 1U);
    shortcuts.registered.front().keyDown();
    EXPECT_EQ(done, QStringList{u"tun"_s});
}

TEST_F(HotKeyManagerTest, pressesRunTheirActions)
{
    setBindings({
        binding(HotAction::start, 0x1E, {KeyboardModifier::alt}),
        binding(HotAction::view, 0x1F, {KeyboardModifier::alt}),
        binding(HotAction::mode, 0x20, {KeyboardModifier::alt}),
        binding(HotAction::proxy, 0x21, {KeyboardModifier::alt}),
        binding(HotAction::tun, 0x22, {KeyboardModifier::alt}),
    });
    manager::HotKeyManager manager(shortcuts, hooks());
    // The shortcuts fire in binding order and each hook appends its own word, so two swapped hooks
    // would change the resulting list.
    for (const GlobalShortcut &shortcut : shortcuts.registered) {
        shortcut.keyDown();
    }
    EXPECT_EQ(done, QStringList({u"start"_s, u"view"_s, u"mode"_s, u"proxy"_s, u"tun"_s}));
}

TEST_F(HotKeyManagerTest, quickEditsEndWithTheLatestBindingsOnly)
{
    // Set before the manager exists, so that its very first pass already stops inside
    // `unregisterAll()`.
    shortcuts.gated = true;
    setBindings({binding(HotAction::start, keyS, {KeyboardModifier::alt})});
    manager::HotKeyManager manager(shortcuts, hooks());
    // While the first update waits, two more edits come; only the last runs.
    setBindings({binding(HotAction::view, keyV, {KeyboardModifier::alt})});
    setBindings({binding(HotAction::tun, keyA, {KeyboardModifier::alt})});
    EXPECT_EQ(shortcuts.log, QStringList{u"unregister"_s});
    shortcuts.release();
    // The first release finishes the pass for key 22 and lets the next one start, which arms a
    // gate of its own; this call opens that one.
    shortcuts.release();
    // The first pass still registers 22, the binding it started with, although newer ones had
    // arrived. Key 25 never appears because the edit to key 4 replaced it during the wait.
    EXPECT_EQ(shortcuts.log, QStringList({u"unregister"_s, u"register 22"_s, u"unregister"_s, u"register 4"_s}));
    ASSERT_EQ(shortcuts.registered.size(), 1U);
    EXPECT_NE(shortcuts.forKey(keyA), nullptr);
    EXPECT_FALSE(manager.isBusy());
}

TEST(GlobalShortcutTest, hidUsagesAndModifiersMapToQtKeys)
{
    struct Row
    {
        qint64 usage;
        std::optional<Qt::Key> key;
    };
    // The digits run from 1 to 9 with 0 last, hence 0x1E for `Key_1` and 0x27 for `Key_0`. The
    // upper 16 bits hold the usage page: 0x00070004 is page 7, usage 4, and equals the bare 0x04,
    // while page 0x0C gives no key.
    const std::vector<Row> rows{
        {0x04, Qt::Key_A},     {0x1D, Qt::Key_Z},       {0x1E, Qt::Key_1},          {0x27, Qt::Key_0},
        {0x2C, Qt::Key_Space}, {0x3A, Qt::Key_F1},      {0x45, Qt::Key_F12},        {0x68, Qt::Key_F13},
        {0x52, Qt::Key_Up},    {0x00070004, Qt::Key_A}, {0x000C00E2, std::nullopt}, {0x03, std::nullopt},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(manager::keyForHidUsage(row.usage), row.key) << row.usage;
    }
    EXPECT_EQ(manager::qtModifiers(
                  models::ImmutableSet<KeyboardModifier>({KeyboardModifier::control, KeyboardModifier::shift})),
              std::optional<Qt::KeyboardModifiers>(Qt::ControlModifier | Qt::ShiftModifier));
    // A modifier that Qt cannot express gives no value at all, which differs from an empty set of
    // modifiers.
    EXPECT_EQ(manager::qtModifiers(models::ImmutableSet<KeyboardModifier>({KeyboardModifier::fn})), std::nullopt);
}

TEST(GlobalShortcutTest, inProcessShortcutsHearTheirCombinationOnly)
{
    manager::InProcessShortcutService service;
    int pressed = 0;
    const auto modifiers = models::ImmutableSet<KeyboardModifier>({KeyboardModifier::control, KeyboardModifier::alt});
    auto first = service.registerShortcut(
        {.identifier = u"one"_s, .key = keyS, .modifiers = modifiers, .keyDown = [&] { ++pressed; }});
    EXPECT_TRUE(testing_support::runTask(std::move(first)).done);
    // The same combination again, and a modifier without a Qt counterpart, are refused.
    auto again = service.registerShortcut({.identifier = u"two"_s, .key = keyS, .modifiers = modifiers});
    // The identifier differs from the first, so the clash is on key and modifiers.
    EXPECT_FALSE(testing_support::runTask(std::move(again)).errorText().isEmpty());
    auto capsLock =
        service.registerShortcut({.identifier = u"three"_s,
                                  .key = keyA,
                                  .modifiers = models::ImmutableSet<KeyboardModifier>({KeyboardModifier::capsLock})});
    EXPECT_FALSE(testing_support::runTask(std::move(capsLock)).errorText().isEmpty());

    // Registered as HID usage 0x16 but pressed as `Qt::Key_S`, so the match goes through the key
    // mapping. The modifiers must match exactly: Control alone is not enough.
    EXPECT_TRUE(service.handleKeyPress(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S)));
    EXPECT_FALSE(service.handleKeyPress(QKeyCombination(Qt::ControlModifier, Qt::Key_S)));
    EXPECT_EQ(pressed, 1);

    EXPECT_TRUE(testing_support::runTask(service.unregisterAll()).done);
    EXPECT_FALSE(service.handleKeyPress(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S)));
    EXPECT_EQ(pressed, 1);
}

TEST(ConnectivityTest, interfacesGiveTheConnectionKinds)
{
    using Type = manager::InterfaceState::Type;
    struct Row
    {
        const char *name;
        std::vector<manager::InterfaceState> interfaces;
        QStringList kinds;
    };
    // Loopback and interfaces that are down do not count, and two wired links give one entry. The
    // name can outweigh the type: `tap1` is reported as ethernet yet counts as vpn, while
    // `docker0`, a virtual link like `wg0`, is other.
    const std::vector<Row> rows{
        {"nothingUp", {{u"lo"_s, Type::loopback, true}, {u"eth0"_s, Type::ethernet, false}}, {u"none"_s}},
        {"wiredAndWireless",
         {{u"wlan0"_s, Type::wifi, true}, {u"eth0"_s, Type::ethernet, true}, {u"eth1"_s, Type::ethernet, true}},
         {u"wifi"_s, u"ethernet"_s}},
        {"tunnelsAreVpn",
         {{u"eth0"_s, Type::ethernet, true}, {u"wg0"_s, Type::virtualLink, true}, {u"tun0"_s, Type::other, true}},
         {u"ethernet"_s, u"vpn"_s}},
        {"utunAndTap", {{u"utun3"_s, Type::other, true}, {u"tap1"_s, Type::ethernet, true}}, {u"vpn"_s}},
        {"bridgeIsOther", {{u"docker0"_s, Type::virtualLink, true}}, {u"other"_s}},
    };
    for (const Row &row : rows) {
        // The lists compare element by element, so the order of the kinds matters too.
        EXPECT_EQ(manager::connectionKinds(row.interfaces), row.kinds) << row.name;
    }
}

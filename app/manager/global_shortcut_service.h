#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/Qt>

#include <qcoro/qcorotask.h>

#include "enum/enum.h"
#include "models/immutable.h"

namespace manager {

// One shortcut to register: the physical key by its USB HID usage code (on
// the keyboard page, with or without the page in the upper half), the
// modifiers, and what a key-down does.
struct GlobalShortcut
{
    QString identifier;
    qint64 key = 0;
    models::ImmutableSet<KeyboardModifier> modifiers;
    std::function<void()> keyDown;
};

// The Qt key of a USB HID keyboard usage (letters, digits, punctuation,
// editing and arrow keys, F1 to F24); none for a usage without one.
[[nodiscard]] std::optional<Qt::Key> keyForHidUsage(qint64 usage);
// The Qt modifiers of a set; none when one of them has no Qt counterpart
// (caps lock, fn).
[[nodiscard]] std::optional<Qt::KeyboardModifiers> qtModifiers(const models::ImmutableSet<KeyboardModifier> &modifiers);

// The platform's keyboard shortcuts that work whatever has the focus.
class GlobalShortcutService
{
public:
    virtual ~GlobalShortcutService() = default;

    // Registers one shortcut; fails when the service refuses it.
    [[nodiscard]] virtual QCoro::Task<void> registerShortcut(GlobalShortcut shortcut) = 0;
    // Removes every shortcut of the application.
    [[nodiscard]] virtual QCoro::Task<void> unregisterAll() = 0;
};

// Linux has no portable system-wide shortcut: the shortcuts are heard while
// any window of the application has the keyboard, ahead of the window's own
// keys. A key or modifier without a Qt counterpart, or a combination
// already registered, is refused.
class InProcessShortcutService final : public QObject, public GlobalShortcutService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InProcessShortcutService)

public:
    // Watches the key presses of the application object, which must exist.
    explicit InProcessShortcutService(QObject *parent = nullptr);
    ~InProcessShortcutService() override;

    [[nodiscard]] QCoro::Task<void> registerShortcut(GlobalShortcut shortcut) override;
    [[nodiscard]] QCoro::Task<void> unregisterAll() override;

    // Runs the shortcut of a key press; false when none is registered for it.
    bool handleKeyPress(QKeyCombination combination);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QString identifier;
        QKeyCombination combination;
        std::function<void()> keyDown;
    };

    std::vector<Entry> _shortcuts;
};

} // namespace manager

/*
 * Translates physical key codes and modifier sets into Qt values and runs the shortcuts registered
 * for them inside the application. registerShortcut converts a shortcut once and stores it as a
 * QKeyCombination in _shortcuts. The event filter on the application object brings each fresh key
 * press into the same form and passes it to handleKeyPress, which looks for an equal entry. Both
 * sides must be normalised alike, or a registered shortcut would never match.
 */
#include "global_shortcut_service.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

#include "common/future_ext.h"

using namespace Qt::StringLiterals;

namespace manager {

namespace {

// The keyboard page of the USB HID usage tables.
constexpr qint64 keyboardPage = 0x07;

// Holds the usages that the ranges in keyForHidUsage don't cover. Several keypad usages share a
// key with the main block, such as 0x54 and 0x38, both Key_Slash. The array size must equal the
// number of rows: a larger one would append zero pairs, and code 0 would then match one of them.
constexpr std::array<std::pair<qint64, Qt::Key>, 41> namedUsages{{
    {0x28, Qt::Key_Return},       {0x29, Qt::Key_Escape},     {0x2A, Qt::Key_Backspace},  {0x2B, Qt::Key_Tab},
    {0x2C, Qt::Key_Space},        {0x2D, Qt::Key_Minus},      {0x2E, Qt::Key_Equal},      {0x2F, Qt::Key_BracketLeft},
    {0x30, Qt::Key_BracketRight}, {0x31, Qt::Key_Backslash},  {0x33, Qt::Key_Semicolon},  {0x34, Qt::Key_Apostrophe},
    {0x35, Qt::Key_QuoteLeft},    {0x36, Qt::Key_Comma},      {0x37, Qt::Key_Period},     {0x38, Qt::Key_Slash},
    {0x39, Qt::Key_CapsLock},     {0x46, Qt::Key_Print},      {0x47, Qt::Key_ScrollLock}, {0x48, Qt::Key_Pause},
    {0x49, Qt::Key_Insert},       {0x4A, Qt::Key_Home},       {0x4B, Qt::Key_PageUp},     {0x4C, Qt::Key_Delete},
    {0x4D, Qt::Key_End},          {0x4E, Qt::Key_PageDown},   {0x4F, Qt::Key_Right},      {0x50, Qt::Key_Left},
    {0x51, Qt::Key_Down},         {0x52, Qt::Key_Up},         {0x53, Qt::Key_NumLock},    {0x54, Qt::Key_Slash},
    {0x55, Qt::Key_Asterisk},     {0x56, Qt::Key_Minus},      {0x57, Qt::Key_Plus},       {0x58, Qt::Key_Enter},
    {0x65, Qt::Key_Menu},         {0x7F, Qt::Key_VolumeMute}, {0x80, Qt::Key_VolumeUp},   {0x81, Qt::Key_VolumeDown},
    {0x63, Qt::Key_Period},
}};

} // namespace

// Splits the usage into page and code, then maps contiguous code ranges by their offset and looks
// the rest up in namedUsages. For example, 0x0007001F gives page 7 and code 0x1F, which is Key_1 +
// 1, so Key_2.
std::optional<Qt::Key> keyForHidUsage(qint64 usage)
{
    // The page may come with the code (0x00070004 is the A key).
    const qint64 page = usage >> 16;
    // Page 0 stands for a bare code. Any other page is refused, so 0x000C0004 gives no key instead
    // of A.
    if (page != 0 && page != keyboardPage) {
        return std::nullopt;
    }
    const qint64 code = usage & 0xFFFF;
    if (code >= 0x04 && code <= 0x1D) {
        return static_cast<Qt::Key>(Qt::Key_A + (code - 0x04));
    }
    if (code >= 0x1E && code <= 0x26) {
        return static_cast<Qt::Key>(Qt::Key_1 + (code - 0x1E));
    }
    // Zero follows nine in the usage codes but comes before one in Qt's key values, so the offset
    // rule above would give the wrong key.
    if (code == 0x27) {
        return Qt::Key_0;
    }
    if (code >= 0x3A && code <= 0x45) {
        return static_cast<Qt::Key>(Qt::Key_F1 + (code - 0x3A));
    }
    if (code >= 0x68 && code <= 0x73) {
        return static_cast<Qt::Key>(Qt::Key_F13 + (code - 0x68));
    }
    // Keypad digits give the same keys as the top row. A shortcut on either one therefore answers
    // to both, and registering both with equal modifiers is refused as taken.
    if (code >= 0x59 && code <= 0x61) {
        return static_cast<Qt::Key>(Qt::Key_1 + (code - 0x59));
    }
    if (code == 0x62) {
        return Qt::Key_0;
    }
    const auto found =
        std::find_if(namedUsages.begin(), namedUsages.end(), [code](const auto &entry) { return entry.first == code; });
    if (found == namedUsages.end()) {
        return std::nullopt;
    }
    return found->second;
}

// An empty set yields an engaged result with no modifier flags, which differs from the empty
// optional that means the set can't be expressed.
std::optional<Qt::KeyboardModifiers> qtModifiers(const models::ImmutableSet<KeyboardModifier> &modifiers)
{
    Qt::KeyboardModifiers result;
    for (const KeyboardModifier modifier : modifiers) {
        switch (modifier) {
        case KeyboardModifier::alt:
            result |= Qt::AltModifier;
            break;
        case KeyboardModifier::control:
            result |= Qt::ControlModifier;
            break;
        case KeyboardModifier::meta:
            result |= Qt::MetaModifier;
            break;
        case KeyboardModifier::shift:
            result |= Qt::ShiftModifier;
            break;
        // One such modifier refuses the whole set; dropping it would register a shortcut that
        // fires on fewer keys than asked for.
        case KeyboardModifier::capsLock:
        case KeyboardModifier::fn:
            return std::nullopt;
        }
    }
    return result;
}

InProcessShortcutService::InProcessShortcutService(QObject *parent) : QObject(parent)
{
    // A filter on the application object sees the events of every object in its thread, so no
    // window has to be hooked separately.
    QCoreApplication::instance()->installEventFilter(this);
}

InProcessShortcutService::~InProcessShortcutService()
{
    // The application object may already be destroyed when the service goes, and instance() is
    // then null.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

// Both refusals come before the entry is stored, so a failed registration leaves _shortcuts as it
// was. The caller meets the error when it awaits the task.
QCoro::Task<void> InProcessShortcutService::registerShortcut(GlobalShortcut shortcut)
{
    const std::optional<Qt::Key> key = keyForHidUsage(shortcut.key);
    const std::optional<Qt::KeyboardModifiers> modifiers = qtModifiers(shortcut.modifiers);
    if (!key || !modifiers) {
        throw common::Error(u"The shortcut has no key on this platform"_s);
    }
    const QKeyCombination combination(*modifiers, *key);
    const bool taken = std::any_of(_shortcuts.begin(), _shortcuts.end(),
                                   [&](const Entry &entry) { return entry.combination == combination; });
    if (taken) {
        throw common::Error(u"The shortcut is taken"_s);
    }
    _shortcuts.push_back({std::move(shortcut.identifier), combination, std::move(shortcut.keyDown)});
    co_return;
}

QCoro::Task<void> InProcessShortcutService::unregisterAll()
{
    _shortcuts.clear();
    co_return;
}

bool InProcessShortcutService::eventFilter(QObject *watched, QEvent *event)
{
    // Only what a window receives: the application object sees each press
    // once per object it travels through.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) {
        return false;
    }
    const auto *press = static_cast<QKeyEvent *>(event);
    // A held key runs its shortcut once; the repeats go on to the window.
    if (press->isAutoRepeat()) {
        return false;
    }
    // Qt marks keypad presses with KeypadModifier, which no registered combination contains, so it
    // is masked out before the comparison. Returning true from here consumes the event.
    return handleKeyPress(
        QKeyCombination(press->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(press->key())));
}

bool InProcessShortcutService::handleKeyPress(QKeyCombination combination)
{
    const auto found = std::find_if(_shortcuts.begin(), _shortcuts.end(),
                                    [&](const Entry &entry) { return entry.combination == combination; });
    if (found == _shortcuts.end()) {
        return false;
    }
    // The handler may change the registrations.
    const std::function<void()> keyDown = found->keyDown;
    // An entry with an empty handler still counts as found, so its key press is consumed without
    // any action.
    if (keyDown) {
        keyDown();
    }
    return true;
}

} // namespace manager

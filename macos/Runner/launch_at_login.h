#pragma once

#include <optional>

#include <QtCore/QString>

namespace common {
class BinaryMessenger;
}

namespace runner {

// Launch at login as an XDG autostart entry of our own. The program is
// registered while the entry exists and is not marked hidden.
class LaunchAtLogin
{
public:
    // `autostartDir` is where the entry lives ($XDG_CONFIG_HOME/autostart by
    // default); `program` is the executable the entry starts.
    LaunchAtLogin(QString autostartDir, QString program);

    [[nodiscard]] static LaunchAtLogin forThisProgram();

    [[nodiscard]] QString entryPath() const;
    [[nodiscard]] bool isEnabled() const;
    // Writes or removes the entry. Gives the reason when that failed.
    [[nodiscard]] std::optional<QString> setEnabled(bool enabled) const;

    // Answers the launch-at-login channel on `messenger` with this entry.
    void serve(common::BinaryMessenger &messenger) const;

private:
    QString _autostartDir;
    QString _program;
};

// The program path as one argument of a desktop entry's Exec key: quoted,
// with the quoting and field-code escapes and the escapes of a string value.
// None when the path holds a line break or another control character, which
// the key cannot carry.
[[nodiscard]] std::optional<QString> desktopExecArgument(const QString &program);

} // namespace runner

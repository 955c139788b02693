/*
 * Keeps the login registration entirely in one desktop file, with no state besides its directory
 * and the program path. setEnabled writes or removes that file, escaping the path through
 * desktopExecArgument, and isEnabled reads it back through isHiddenEntry. serve exposes both over
 * a method channel, turning a failure text into an error reply.
 */
#include "launch_at_login.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QVariantMap>

#include "common/host_channels.h"
#include "common/method_channel.h"

using namespace Qt::StringLiterals;

namespace runner {

namespace {

const QString entryFileName = u"qel.desktop"_s;
const QString desktopEntryGroup = u"[Desktop Entry]"_s;

// Whether the entry's main group sets Hidden=true, which means "deleted".
bool isHiddenEntry(const QByteArray &content)
{
    // Keys count only under the main group, so a Hidden key in an action's group is ignored.
    bool inMainGroup = false;
    for (const QByteArray &rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == desktopEntryGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The first Hidden key decides. Spaces around the equals sign are dropped, but the value
        // is case-sensitive: "Hidden = true" hides the entry, "Hidden=True" does not. A commented
        // "#Hidden=true" has another key name.
        if (equals > 0 && line.left(equals).trimmed() == u"Hidden"_s) {
            return line.mid(equals + 1).trimmed() == u"true"_s;
        }
    }
    return false;
}

} // namespace

std::optional<QString> desktopExecArgument(const QString &program)
{
    QString quoted;
    quoted.reserve(program.size() + 2);
    quoted += u'"';
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
        // Inside a quoted argument these four take a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        // A literal percent sign is written twice: one alone starts a field code.
        if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    quoted += u'"';
    // The Exec value is a string value too, whose own escape doubles each backslash.
    quoted.replace(u"\\"_s, u"\\\\"_s);
    return quoted;
}

LaunchAtLogin::LaunchAtLogin(QString autostartDir, QString program)
    : _autostartDir(std::move(autostartDir)), _program(std::move(program))
{ }

LaunchAtLogin LaunchAtLogin::forThisProgram()
{
    // The application object must exist by now, since applicationFilePath depends on it.
    return LaunchAtLogin(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart"_s,
                         QCoreApplication::applicationFilePath());
}

QString LaunchAtLogin::entryPath() const
{
    return QDir(_autostartDir).filePath(entryFileName);
}

bool LaunchAtLogin::isEnabled() const
{
    QFile entry(entryPath());
    // A missing entry and one that cannot be read both count as not enabled.
    if (!entry.open(QIODevice::ReadOnly)) {
        return false;
    }
    return !isHiddenEntry(entry.readAll());
}

std::optional<QString> LaunchAtLogin::setEnabled(bool enabled) const
{
    const QString path = entryPath();
    if (!enabled) {
        // Disabling what is already absent is a success, so repeated calls are fine.
        if (!QFileInfo::exists(path)) {
            return std::nullopt;
        }
        QFile entry(path);
        if (!entry.remove()) {
            // Both values go in with one arg call, so a %2 inside the path is not taken for a
            // placeholder.
            return u"Cannot remove %1: %2"_s.arg(path, entry.errorString());
        }
        return std::nullopt;
    }

    // Checked before the directory is made, so a path that cannot be written as an entry leaves
    // the disk untouched.
    const std::optional<QString> exec = desktopExecArgument(_program);
    if (!exec) {
        return u"The program path holds a line break or control character"_s;
    }
    if (!QDir().mkpath(_autostartDir)) {
        return u"Cannot create %1"_s.arg(_autostartDir);
    }
    // The whole entry is written afresh with no Hidden key, so enabling also revives an entry that
    // was marked hidden.
    const QString content = desktopEntryGroup + u"\nType=Application\nName=Qel\nExec="_s + *exec
                            + u"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n"_s;
    // QSaveFile writes to a temporary file and replaces the entry on commit, so a failed write
    // leaves the old entry whole. Write errors are remembered and make commit fail, which is why
    // write itself is not checked.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly)) {
        return u"Cannot write %1: %2"_s.arg(path, entry.errorString());
    }
    entry.write(content.toUtf8());
    if (!entry.commit()) {
        return u"Cannot write %1: %2"_s.arg(path, entry.errorString());
    }
    return std::nullopt;
}

void LaunchAtLogin::serve(common::BinaryMessenger &messenger) const
{
    namespace names = common::host_channels;
    const common::MethodChannel channel(names::launchAtLogin, &messenger);
    // The handler captures a copy of this object, so it stays valid after the caller's
    // LaunchAtLogin is destroyed.
    channel.setMethodCallHandler([self = *this](const common::MethodCall &call, common::ReplyCallback reply) {
        if (call.method == names::launchAtLoginIsEnabled) {
            reply(common::MethodResult::success(self.isEnabled()));
            return;
        }
        if (call.method != names::launchAtLoginSetEnabled) {
            reply(common::MethodResult::notImplemented());
            return;
        }
        // Anything but a map holding a Boolean changes nothing.
        const QVariant wanted = call.arguments.toMap().value(names::launchAtLoginEnabledKey);
        // The type must be exactly Boolean: the text "true", the number 1 or a missing key gets a
        // plain success reply and leaves the entry as it was.
        if (wanted.typeId() != QMetaType::Bool) {
            reply(common::MethodResult::success());
            return;
        }
        if (const std::optional<QString> failure = self.setEnabled(wanted.toBool())) {
            reply(common::MethodResult::error(names::launchAtLoginFailed, *failure));
            return;
        }
        reply(common::MethodResult::success());
    });
}

} // namespace runner

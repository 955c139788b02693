#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/qnamespace.h>
#include <QtNetwork/QHostAddress>

#include "enum/enum.h"

namespace common {

// The parts of a locale tag such as "zh_Hans_CN"; absent parts are empty.
struct LocaleCode
{
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    // The matching Qt locale (unknown codes fall back as QLocale does).
    [[nodiscard]] QLocale toLocale() const;
    bool operator==(const LocaleCode &) const = default;
};

// A one-key shortcut: the key with one modifier held.
struct SingleActivator
{
    Qt::Key key = Qt::Key_unknown;
    KeyboardModifier modifier = KeyboardModifier::meta;

    // The modifier in Qt's terms. Qt names the macOS Command key Ctrl, so the
    // meta (Command) modifier maps to Qt::ControlModifier.
    [[nodiscard]] Qt::KeyboardModifiers qtModifiers() const;
    // Portable key sequence text for shortcut bindings ("Ctrl+W").
    [[nodiscard]] QString sequenceText() const;
    bool operator==(const SingleActivator &) const = default;
};

// One network interface with its addresses, as the local address lookup sees it.
struct InterfaceAddresses
{
    QString name;
    QList<QHostAddress> addresses;
};

// Identifiers, locale parsing, the local address lookup, the file-name and
// label functions and the close-window shortcut. Stateless: time and
// randomness come through the scheduler and random-source seams.
class Utils
{
public:
    // The current time in microseconds since the epoch, then 8 random letters a-z.
    [[nodiscard]] static QString id();
    // A random version-4 UUID, lower-case 8-4-4-4-12.
    [[nodiscard]] static QString uuidV4();
    // The tag split at "_": language; language and country; or language,
    // script and country. None for a null text or any other number of parts.
    [[nodiscard]] static std::optional<LocaleCode> getLocaleForString(const std::optional<QString> &text);
    // The first address of the preferred local interface, or the empty text.
    [[nodiscard]] static QString getLocalIpAddress();
    // The choice behind getLocalIpAddress over a given interface list.
    [[nodiscard]] static QString pickLocalIpAddress(QList<InterfaceAddresses> interfaces);
    // The file name of a Content-Disposition header value, or none.
    [[nodiscard]] static std::optional<QString> getFileNameForDisposition(const std::optional<QString> &header);
    // "Office" gives "Office(1)"; "Office(9)" gives "Office(10)".
    [[nodiscard]] static QString getOverwriteLabel(const QString &label);
    // Command+W, which closes the window.
    [[nodiscard]] static SingleActivator controlSingleActivator();

    // Runs the asynchronous function and hands back its result unchanged.
    template<typename Function>
    static auto handleWatch(Function &&function)
    {
        return std::invoke(std::forward<Function>(function));
    }
};

} // namespace common

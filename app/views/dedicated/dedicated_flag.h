#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "qel_export.h"

namespace app::dedicated {

// A country code as the flags read it: trimmed and in upper case; none
// gives the empty text.
[[nodiscard]] QString dedicatedFlagCode(const std::optional<QString> &countryCode);
// The compiled-in flag of a code ("qrc:/assets/flags/jp.svg"); empty for a
// code without one (the view draws a globe instead).
[[nodiscard]] QUrl dedicatedFlagSource(const std::optional<QString> &countryCode);

// The flag of a country code, for QML: `countryCode` is a text, or null
// or undefined for none.
// Not final: its QML registration derives from it.
class QEL_EXPORT DedicatedFlagAsset : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedFlagAsset)
    QML_ELEMENT
    Q_PROPERTY(QVariant countryCode READ countryCode WRITE setCountryCode NOTIFY changed)
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(bool hasFlag READ hasFlag NOTIFY changed)

public:
    explicit DedicatedFlagAsset(QObject *parent = nullptr) : QObject(parent) { }

    [[nodiscard]] QVariant countryCode() const { return _countryCode; }
    void setCountryCode(const QVariant &code);
    [[nodiscard]] QUrl source() const { return _source; }
    [[nodiscard]] bool hasFlag() const { return !_source.isEmpty(); }

Q_SIGNALS:
    void changed();

private:
    QVariant _countryCode;
    QUrl _source;
};

} // namespace app::dedicated

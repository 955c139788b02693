#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "enum/enum.h"
#include "proxies_layout.h"

namespace app {

// The sizes of a proxy card, for QML (`ProxyCardType.Min`); the same order
// as ProxyCardType.
namespace ProxyCardTypeForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(ProxyCardType)

enum Value {
    Expand,
    Shrink,
    Min
};
Q_ENUM_NS(Value)
} // namespace ProxyCardTypeForeign

// How a group header shows the group's icon, for QML
// (`ProxiesIconStyle.Standard`); the same order as ProxiesIconStyle.
namespace ProxiesIconStyleForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(ProxiesIconStyle)

enum Value {
    None,
    Standard,
    Icon
};
Q_ENUM_NS(Value)
} // namespace ProxiesIconStyleForeign

// What a card's delay shows, for QML (`ProxyDelayKind.Testing`); the same
// order as DelayLook::Kind.
namespace ProxyDelayKindForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(ProxyDelayKind)

enum Value {
    Untested,
    Testing,
    Delay,
    Timeout
};
Q_ENUM_NS(Value)
} // namespace ProxyDelayKindForeign

static_assert(ProxyCardTypeForeign::Min == static_cast<int>(ProxyCardType::min));
static_assert(ProxiesIconStyleForeign::Icon == static_cast<int>(ProxiesIconStyle::icon));
static_assert(ProxyDelayKindForeign::Timeout == static_cast<int>(DelayLook::Kind::timeout));

} // namespace app

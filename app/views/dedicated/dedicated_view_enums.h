#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "pannel/dedicated/dedicated_card.h"
#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_models.h"

// The dedicated service's enums as QML reads them (`DedicatedTone.Danger`),
// each in the order of its C++ enum, so a model's role value compares with
// them directly.

namespace app::dedicated {

namespace DedicatedToneForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(DedicatedTone)

enum Value {
    Normal,
    Progress,
    Warning,
    Danger
};
Q_ENUM_NS(Value)
} // namespace DedicatedToneForeign

namespace DedicatedStageForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(DedicatedStage)

enum Value {
    Preparing,
    Creating,
    Installing,
    Verifying
};
Q_ENUM_NS(Value)
} // namespace DedicatedStageForeign

namespace DedicatedStepStateForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(DedicatedStepState)

enum Value {
    Done,
    Current,
    Todo
};
Q_ENUM_NS(Value)
} // namespace DedicatedStepStateForeign

namespace DedicatedCardBodyForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(DedicatedCardBody)

enum Value {
    None,
    Setup,
    Usage,
    Reason,
    UsageAndReason
};
Q_ENUM_NS(Value)
} // namespace DedicatedCardBodyForeign

using pannel::dedicated::DedicatedCardBody;
using pannel::dedicated::DedicatedStage;
using pannel::dedicated::DedicatedStepState;
using pannel::dedicated::DedicatedTone;
static_assert(DedicatedToneForeign::Danger == static_cast<int>(DedicatedTone::danger));
static_assert(DedicatedStageForeign::Verifying == static_cast<int>(DedicatedStage::verifying));
static_assert(DedicatedStepStateForeign::Todo == static_cast<int>(DedicatedStepState::todo));
static_assert(DedicatedCardBodyForeign::UsageAndReason == static_cast<int>(DedicatedCardBody::usageAndReason));

} // namespace app::dedicated

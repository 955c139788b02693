#pragma once

// The reactive state container: slices, derived states, families, listeners
// and the QObject helpers that show them to QML.
#include "providers/change_test.h"
#include "providers/container.h"
#include "providers/derived.h"
#include "providers/family_key.h"
#include "providers/property_value.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "providers/slice.h"
#include "providers/subscription.h"

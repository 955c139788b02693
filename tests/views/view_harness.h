#pragma once

#include <QtCore/QObject>

#include "support_harness.h"

namespace views_testing {

// Everything the home page reaches, built as start-up builds it, for the
// views' Qt Quick tests and screenshots: a fresh process-wide state and
// container, the controller over a real stand-in core process (its socket
// and home in a scratch directory), the system commands as recording
// stand-ins, the status messages, the state and controller facades and the
// view kit's services. Time is virtual and follows real time while the
// tests run (twice as fast), so the controller's loops and time-outs pass
// as they would, and `advance` jumps ahead.
//
// As `Harness` (module Qel.TestSupport) it also lets the tests set what the
// application would otherwise learn from the account panel or the core.
// The panel address is a FakePanel on loopback, and an application root
// holds the one-dialog queue the pages' dialogs wait on.
//
// What it offers is written per area, each in a file pair of its own:
//   stack_harness.h    the stack, the virtual clock, what the controller did
//   seams_harness.h    the page seams (navigation, dialogs, messages), routes
//   proxies_harness.h  the home page, the proxies and the core
//   updates_harness.h  the update flow
//   panel_harness.h    the account panel: account, store, dedicated pages
//   support_harness.h  the support chat and its files
// A QML singleton is one object, so the areas are stacked as bases in that
// order rather than held side by side: a test calls `Harness.x` whatever
// area `x` belongs to. Each area only uses the parts below it and the shared
// HarnessParts (harness_parts.h).
class ViewHarness final : public SupportHarness
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewHarness)

public:
    // `dark` picks the dark scheme.
    explicit ViewHarness(bool dark = false, QObject *parent = nullptr);
    ~ViewHarness() override;
};

} // namespace views_testing

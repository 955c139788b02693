#include "view_harness.h"

namespace views_testing {

ViewHarness::ViewHarness(bool dark, QObject *parent) : SupportHarness(dark, parent) { }

ViewHarness::~ViewHarness()
{
    _tearDown();
}

} // namespace views_testing

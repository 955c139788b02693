// Qt Quick Test runner for the screens: the tests in qml/ against the real
// Qel module on the views' harness.
#include "quick_test_main.h"
#include "views_quick_setup.h"

QEL_QUICK_TEST_MAIN(views, views_testing::ViewsQuickSetup)

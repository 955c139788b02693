// Qt Quick Test runner for the gateway's payment page: the tests in
// webview/ on the views' harness, with the web engine prepared as the host
// prepares it. Runs under a virtual X display.
#include "quick_test_main.h"
#include "views_quick_setup.h"
#include "web_engine_setup.h"

namespace {

class WebViewSetup final : public views_testing::ViewsQuickSetup
{
    Q_OBJECT

public:
    static void beforeApplication() { runner::prepareWebEngine(); }
};

} // namespace

QEL_QUICK_TEST_MAIN(payment_webview, WebViewSetup)

#include "payment_webview_test.moc"

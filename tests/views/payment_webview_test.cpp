// Qt Quick Test runner for the gateway's payment page: the tests in
// webview/ on the views' harness, with the web engine prepared as the host
// prepares it. Runs under a virtual X display.
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include "quick_test_main.h"
#include "views_quick_setup.h"
#include "web_engine_setup.h"

namespace {

QtMessageHandler heardBefore = nullptr;

// Qt 6.4's web engine module, while it registers its types (once per
// process), says of three value types of its own that they should not be
// QML types; nothing a test can act on. Those notes are dropped, nothing
// else.
void dropRegistrationNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && message.endsWith(QStringLiteral(
            "is neither a QObject, nor default- and copy-constructible. You should not use it as a QML type."))) {
        return;
    }
    heardBefore(type, context, message);
}

class WebViewSetup final : public views_testing::ViewsQuickSetup
{
    Q_OBJECT

public:
    static void beforeApplication() { runner::prepareWebEngine(); }

public Q_SLOTS:
    void applicationAvailable()
    {
        ViewsQuickSetup::applicationAvailable();
        heardBefore = qInstallMessageHandler(dropRegistrationNotes);
        {
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData("import QtQml\nimport QtWebEngine\nQtObject {}\n", QUrl());
            const std::unique_ptr<QObject> made(component.create());
        }
        qInstallMessageHandler(heardBefore);
    }
};

} // namespace

QEL_QUICK_TEST_MAIN(payment_webview, WebViewSetup)

#include "payment_webview_test.moc"

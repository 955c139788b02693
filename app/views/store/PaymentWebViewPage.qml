// The gateway's payment page in a web view with a private profile (nothing
// of it is kept on disk). The model decides: the spinner until the first
// load has finished, the success address as a hint to the payment's
// completion, and which addresses may open (web addresses only); a page
// that asks for a new window opens it here. Made by its address when the
// payment page pushes it, so nothing else loads the web engine.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtWebEngine
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The route's arguments: the gateway page's address and the payment's
    // completion.
    property string address: ""
    property PaymentCompletion completion: null
    // The address the view shows now.
    readonly property url currentUrl: webView.url

    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.foreground: root.colors.onSurface
    objectName: "paymentWebViewPage"
    title: Tr.t("paymentWebViewTitle")

    PaymentWebViewModel {
        id: webModel
        completion: root.completion
    }

    WebEngineView {
        id: webView
        objectName: "paymentWebView"
        anchors.fill: parent
        profile: WebEngineProfile {
            offTheRecord: true
        }
        settings.javascriptEnabled: true
        url: root.address

        onLoadingChanged: loadingInfo => {
            if (loadingInfo.status === WebEngineView.LoadSucceededStatus
                    || loadingInfo.status === WebEngineView.LoadFailedStatus) {
                webModel.loadFinished(loadingInfo.url);
            }
        }
        onNavigationRequested: request => {
            if (!webModel.allowsNavigation(request.url, request.isMainFrame)) {
                request.reject();
            }
        }
        // The gateway page's console is its own business, and may carry
        // order or card details: not logged.
        onJavaScriptConsoleMessage: (level, message, lineNumber, sourceId) => {}
        onNewWindowRequested: request => {
            if (webModel.allowsNavigation(request.requestedUrl, true)) {
                webView.url = request.requestedUrl;
            }
        }
    }

    BusyIndicator {
        objectName: "webLoading"
        anchors.centerIn: parent
        visible: webModel.pageLoading
        running: visible
    }
}

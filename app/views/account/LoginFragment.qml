// The sign-in page: the sign-in form under the page's bar. Shown on a
// page of its own for the dedicated tab and the support chat.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

PageFrame {
    id: root

    readonly property alias model: loginForm.model

    title: Tr.t("loginTitle")

    LoginForm {
        id: loginForm
        anchors.fill: parent
        context: root.context
    }
}

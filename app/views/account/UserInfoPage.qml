// The account entry of the shell: a spinner while the account loads with
// nothing cached, the sign-in form while signed out or without an
// account, else the account.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.Widgets

PageFrame {
    id: root

    objectName: "userInfoPage"
    title: Tr.t("userInfo")

    UserInfoPageModel {
        id: gate
        Component.onCompleted: gate.start()
    }

    BusyIndicator {
        objectName: "userInfoLoading"
        anchors.centerIn: parent
        running: gate.screen === UserInfoPageModel.Loading
        visible: gate.screen === UserInfoPageModel.Loading
    }

    // A file of its own: the loader makes it outside this file, on the
    // page's seams.
    Loader {
        id: signIn
        anchors.fill: parent
        active: gate.screen === UserInfoPageModel.SignIn
        Component.onCompleted: signIn.setSource(Qt.resolvedUrl("LoginForm.qml"), {
            "context": root.context
        })
    }

    // The account itself, made once the gate shows it.
    Loader {
        id: account
        objectName: "accountContent"
        anchors.fill: parent
        active: gate.screen === UserInfoPageModel.Account
        // The content refreshes through the gate's sync: one timer, one
        // sync at a time.
        Component.onCompleted: account.setSource(Qt.resolvedUrl("UserInfoContent.qml"), {
            "context": root.context,
            "accountSync": gate.accountSync
        })
    }
}

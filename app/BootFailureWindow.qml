// The whole user interface after a failed start: what happened, where the
// unusable settings were set aside, where the boot log lies and the error
// itself (never the stored content), selectable. In the system's language,
// without the application's themes; no buttons, no menu: the user copies
// what is shown and closes the window, which ends the process.
pragma ComponentBehavior: Bound

import QtQuick
// The desktop's own style by name: the application's style may already be
// loaded when a start fails.
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Qel.Widgets

ApplicationWindow {
    id: root

    required property string errorText
    required property bool resetDone
    required property string copyPath
    required property string logPath

    width: 560
    height: 400
    visible: true
    title: "Qel"

    Component.onCompleted: {
        root.raise()
        root.requestActivate()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            textFormat: Text.PlainText
            objectName: "failureTitle"
            Layout.fillWidth: true
            text: Tr.t("bootFailureTitle")
            font.bold: true
            font.pixelSize: 18
            wrapMode: Text.Wrap
        }
        Label {
            textFormat: Text.PlainText
            objectName: "failureAdvice"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Tr.t(root.resetDone ? "bootFailureResetDone" : "bootFailureContactSupport")
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: root.copyPath.length > 0
            wrapMode: Text.Wrap
            text: Tr.t("bootFailureCopy", [root.copyPath])
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Tr.t("bootFailureLog", [root.logPath])
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true

            TextArea {
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: root.errorText
            }
        }
    }
}

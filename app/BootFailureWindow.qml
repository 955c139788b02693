// The whole user interface after a failed start: what happened, where the
// boot log lies and the error itself, selectable. No buttons, no menu, none
// of the application's translations or themes; the user copies what is
// shown and closes the window.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: root

    required property string errorText
    required property bool resetDone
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
            Layout.fillWidth: true
            text: "Qel failed to start / 启动失败"
            font.bold: true
            font.pixelSize: 18
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.resetDone
                  ? "Corrupt local settings were reset automatically. Please close this window and start Qel again.\n本地配置损坏,已自动重置。请关闭本窗口后重新打开 Qel,并重新登录。"
                  : "Please screenshot this page and contact support.\n请截图本页面并联系客服。"
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Log / 日志: " + root.logPath
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true

            TextArea {
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: root.errorText
            }
        }
    }
}

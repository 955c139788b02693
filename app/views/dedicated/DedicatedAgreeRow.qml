// The agreement of a dedicated purchase: a check box and "I have read and
// agree to the" + the terms' name as a link. The box and the first words
// toggle, the link opens the terms; nothing reacts while `locked`.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qel.Widgets

RowLayout {
    id: root

    property bool agreed: false
    property bool locked: false

    signal toggled(bool value)
    signal prefixTapped
    signal termsTapped

    spacing: 8

    CommonCheckBox {
        objectName: "dedicated-agree-check"
        value: root.agreed
        enabled: !root.locked
        Layout.alignment: Qt.AlignTop
        onToggledTo: value => root.toggled(value)
    }
    Flow {
        Layout.fillWidth: true
        spacing: 0

        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-agree-prefix"
            width: Math.min(implicitWidth, parent.width)
            wrapMode: Text.Wrap
            text: Tr.t("dedicatedAgreePrefix")
            font: Typography.bodyMedium
            color: Theme.onSurfaceVariant
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (!root.locked) {
                        root.prefixTapped();
                    }
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dedicated-agree-terms"
            width: Math.min(implicitWidth, parent.width)
            wrapMode: Text.Wrap
            text: Tr.t("dedicatedTermsName")
            font.family: Typography.bodyMedium.family
            font.pixelSize: Typography.bodyMedium.pixelSize
            font.weight: Font.DemiBold
            color: Theme.primary
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (!root.locked) {
                        root.termsTapped();
                    }
                }
            }
        }
    }
}

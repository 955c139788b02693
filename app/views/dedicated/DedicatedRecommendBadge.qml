// The "Recommended" pill of an offer card.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Rectangle {
    id: root

    objectName: "dedicated-recommended"
    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.primaryContainer

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: Tr.t("dedicatedRecommended")
        color: Theme.onPrimaryContainer
        font.family: Typography.labelSmall.family
        font.pointSize: Typography.labelSmall.pointSize
        font.weight: Font.Bold
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Window

Window {
    id: root

    width: 1240
    height: 760
    visible: true
    color: "#202020"
    title: "Scheme variants of " + seedColor

    GridLayout {
        anchors.fill: parent
        anchors.margins: 8
        columns: 6
        columnSpacing: 6
        rowSpacing: 6

        Repeater {
            model: schemes

            delegate: Rectangle {
                id: card

                required property var modelData

                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 8
                color: card.modelData.background

                Column {
                    anchors.fill: parent
                    anchors.margins: 6
                    spacing: 2

                    Text {
                        text: card.modelData.variant + (card.modelData.dark ? " · dark" : " · light")
                        font.bold: true
                        font.pixelSize: 12
                        color: card.modelData.roles[5].textColor
                    }

                    Repeater {
                        model: card.modelData.roles

                        delegate: Rectangle {
                            id: swatch

                            required property var modelData

                            width: parent.width
                            height: 18
                            radius: 4
                            color: swatch.modelData.color

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 6
                                text: swatch.modelData.name
                                font.pixelSize: 10
                                color: swatch.modelData.textColor
                            }
                        }
                    }
                }
            }
        }
    }
}

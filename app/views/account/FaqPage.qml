// The FAQ: an introduction with the way to support, then the nine
// questions, all closed when the page opens. Requests nothing.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

PageFrame {
    id: root

    // The controls follow the scheme and its accent.
    Material.theme: root.colors.isDark ? Material.Dark : Material.Light
    Material.accent: root.colors.primary
    Material.foreground: root.colors.onSurface
    objectName: "faqPage"
    title: Tr.t("faqTitle")

    FaqPageModel {
        id: faq
        context: root.context
    }

    Flickable {
        id: list
        objectName: "faqList"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: CommonScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: list.width - 32
            spacing: 8

            Rectangle {
                id: intro
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                implicitHeight: introColumn.implicitHeight + 32
                radius: 14
                color: root.colors.surfaceContainer

                ColumnLayout {
                    id: introColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Tr.t("faqTitle")
                        color: root.colors.onSurface
                        font.family: Typography.titleMedium.family
                        font.pointSize: Typography.titleMedium.pointSize
                        font.weight: Font.Bold
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Tr.t("faqIntro")
                        wrapMode: Text.Wrap
                        color: root.colors.onSurfaceVariant
                        font: Typography.bodyMedium
                    }
                    PrimaryButton {
                        id: contact
                        objectName: "contactSupport"
                        text: Tr.t("supportContact")
                        onClicked: faq.contactSupport()
                        // The chat icon before the label.
                        contentItem: Row {
                            spacing: 8
                            KitIcon {
                                objectName: "contactSupportIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chat"
                                size: 18
                                color: Theme.onPrimary
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: contact.text
                                textFormat: Text.PlainText
                                font: Typography.labelLarge
                                color: Theme.onPrimary
                            }
                        }
                    }
                }
            }

            Repeater {
                model: faq.count
                delegate: FaqCard {
                    id: card

                    Layout.fillWidth: true
                    question: Tr.t("faqQ" + (card.index + 1))
                    answer: Tr.t("faqA" + (card.index + 1))
                }
            }
        }
    }
}

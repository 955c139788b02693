// The group header of the list layout (the list's own, not the kit's
// section header): the group's icon by the icon style, its name, type and
// selected proxy, and on the right the scroll-to-selected and test buttons
// (while unfolded) and the fold button. A tap folds or unfolds the group.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qel
import Qel.Widgets

CommonCard {
    id: root

    required property string groupName
    required property string groupType
    required property string groupIcon
    required property string selectedName
    required property bool unfolded
    // A ProxiesIconStyle: 0 none, 1 standard, 2 icon.
    property int iconStyle: ProxiesIconStyle.Standard
    // The group's test (`_delayTest`), one at a time. Made on the first
    // press, and made anew when a list hands this header another group.
    property DelayTester tester: null
    property string _testedGroup: ""

    function testGroup() {
        if (root.tester === null || root._testedGroup !== root.groupName) {
            if (root.tester !== null) {
                root.tester.destroy();
            }
            root.tester = testerComponent.createObject(root) as DelayTester;
            root._testedGroup = root.groupName;
        }
        root.tester.testGroup(root.groupName);
    }

    signal toggled()
    signal scrollToSelected()

    objectName: "groupHeader_" + root.groupName
    filled: true
    pressable: true
    radius: 18 * Typography.apFactor
    onClicked: root.toggled()

    Item {
        implicitHeight: row.implicitHeight + 24

        Component {
            id: testerComponent
            DelayTester {}
        }

        RowLayout {
            id: row
            x: 16
            y: 12
            width: parent.width - 32
            height: parent.height - 24
            spacing: 0

            Rectangle {
                objectName: "groupIcon"
                visible: root.iconStyle !== ProxiesIconStyle.None
                Layout.preferredWidth: row.height
                Layout.preferredHeight: row.height
                Layout.rightMargin: 16
                radius: 12
                color: root.iconStyle === ProxiesIconStyle.Standard ? Theme.secondaryContainer : "transparent"
                clip: true
                CommonTargetIcon {
                    anchors.centerIn: parent
                    src: root.groupIcon
                    iconSize: root.iconStyle === ProxiesIconStyle.Standard ? row.height - 12 * Typography.apFactor : row.height - 8
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                EmojiText {
                    Layout.fillWidth: true
                    plainText: root.groupName
                    font: Typography.titleMedium
                    color: root.foreground
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "groupTypeLine"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.selectedName.length > 0 ? root.groupType + " · " + root.selectedName : root.groupType
                    font: Typography.labelMedium
                    color: root.foreground
                    opacity: 0.8
                    elide: Text.ElideRight
                }
            }
            ToolButton {
                objectName: "scrollToSelected"
                visible: root.unfolded
                padding: 2
                contentItem: KitIcon {
                    name: "adjust"
                    size: 19
                    color: root.foreground
                }
                onClicked: root.scrollToSelected()
            }
            ToolButton {
                objectName: "testGroup"
                visible: root.unfolded
                padding: 2
                Layout.rightMargin: 6
                contentItem: KitIcon {
                    name: "network_ping"
                    size: 20
                    color: root.foreground
                }
                // `_delayTest`: one test at a time.
                onClicked: root.testGroup()
            }
            RoundButton {
                id: foldButton
                objectName: "foldButton"
                Layout.leftMargin: root.unfolded ? 0 : 6
                padding: 2
                implicitWidth: 28
                implicitHeight: 28
                Material.background: Theme.secondaryContainer
                contentItem: CommonExpandIcon {
                    expand: root.unfolded
                }
                onClicked: root.toggled()

                // The software scene graph draws no shader effects, so the
                // button's elevated background shows nothing there; yet its
                // layers are grabbed again on every frame the window draws,
                // repainting the button's area while the list scrolls.
                // There the background stays hidden, which looks the same.
                Binding {
                    target: foldButton.background
                    property: "visible"
                    value: false
                    when: foldButton.GraphicsInfo.api === GraphicsInfo.Software
                }
            }
        }
    }
}

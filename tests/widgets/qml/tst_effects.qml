import QtQuick
import QtQuick.Controls.Material
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 400
    height: 300

    Rectangle { id: one; width: 40; height: 20 }
    Rectangle { id: two; width: 60; height: 30 }

    Component {
        id: fadeThrough
        FadeThroughBox {}
    }
    Component {
        id: fadeScale
        FadeScaleBox {}
    }
    Component {
        id: fadeRotationScale
        FadeRotationScaleBox {}
    }

    Component {
        id: kept
        KeepScope {
            sourceComponent: Item {
                property int edits: 0
            }
        }
    }

    Component {
        id: compact
        Item {
            property alias filled: filled
            property alias icon: icon
            CommonMinFilledButtonTheme {
                Button {
                    id: filled
                    text: "Go"
                }
            }
            CommonMinIconButtonTheme {
                y: 60
                Row {
                    ToolButton {
                        id: icon
                        contentItem: KitIcon { name: "search"; size: 24 }
                    }
                }
            }
        }
    }

    TestCase {
        name: "Effects"
        when: windowShown

        // These check the switch animations themselves: they run at their
        // real speed here.
        function init() {
            KitRules.motion = 1;
        }

        function cleanup() {
            KitRules.motion = 0;
        }

        function test_switchBoxes_data() {
            return [
                { tag: "fadeThrough", box: fadeThrough },
                { tag: "fadeScale", box: fadeScale },
                { tag: "fadeRotationScale", box: fadeRotationScale },
            ];
        }

        function test_switchBoxes(data) {
            const box = createTemporaryObject(data.box, root, { child: one });
            // The first child shows at once, at full size.
            compare(one.parent.opacity, 1);
            fuzzyCompare(one.parent.scale, 1, 1e-6);
            compare(box.implicitWidth, 40);

            box.child = two;
            // Both stand while the switch runs; the box is as large as the larger.
            compare(one.parent.visible, true);
            compare(two.parent.visible, true);
            compare(box.implicitWidth, 60);
            tryVerify(() => !one.parent.visible, 1000);
            compare(two.parent.opacity, 1);
            fuzzyCompare(two.parent.scale, 1, 1e-6);
            compare(box.implicitWidth, 60);
            compare(box.implicitHeight, 30);
        }

        function test_aSwitchBackMidwayTurnsTheEnteringChildRound() {
            const box = createTemporaryObject(fadeScale, root, { child: one });
            box.child = two;
            const entering = two.parent;
            tryVerify(() => entering.opacity > 0.3);
            box.child = one;
            // `two` leaves from where it was, `one` enters again.
            verify(entering.visible);
            tryVerify(() => !entering.visible, 400);
            compare(one.parent.opacity, 1);
        }

        function test_keepScopeKeepsTheStateOnlyWhenAsked() {
            const keptScope = createTemporaryObject(kept, root, { keep: true });
            const dropped = createTemporaryObject(kept, root, { keep: false });
            keptScope.item.edits = 3;
            dropped.item.edits = 3;
            keptScope.active = false;
            dropped.active = false;
            compare(dropped.item, null);
            verify(keptScope.item !== null);
            keptScope.active = true;
            dropped.active = true;
            compare(keptScope.item.edits, 3);
            compare(dropped.item.edits, 0);
            // Not kept any more while hidden: dropped.
            keptScope.active = false;
            keptScope.keep = false;
            compare(keptScope.item, null);
        }

        function test_keepScopeMakesNothingBeforeItIsShown() {
            const scope = createTemporaryObject(kept, root, { keep: true, active: false });
            compare(scope.item, null);
        }

        function test_compactThemesStyleTheirButtons() {
            const page = createTemporaryObject(compact, root);
            compare(page.filled.leftPadding, 8);
            compare(page.filled.rightPadding, 8);
            compare(page.filled.topPadding, 0);
            compare(page.filled.topInset, 0);
            compare(page.filled.implicitHeight, 32);
            compare(page.icon.leftPadding, 4);
            compare(page.icon.bottomPadding, 0);
            compare(page.icon.contentItem.size, 20 * Typography.apFactor);
            compare(page.icon.implicitWidth, 32);
        }
    }
}

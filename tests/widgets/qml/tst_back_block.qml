import QtQuick
import QtTest
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root

    Component {
        id: blockComponent
        SystemBackBlock {}
    }

    TestCase {
        name: "SystemBackBlock"
        when: windowShown

        function test_eachInstanceBlocksOnceAndUnblocksOnce() {
            const blocks = KitProbe.blocks;
            const unblocks = KitProbe.unblocks;
            const first = blockComponent.createObject(root);
            const second = blockComponent.createObject(root);
            tryCompare(KitProbe, "blocks", blocks + 2);
            first.destroy();
            tryCompare(KitProbe, "unblocks", unblocks + 1);
            second.destroy();
            tryCompare(KitProbe, "unblocks", unblocks + 2);
        }

        function test_oneRemovedBeforeItsBlockRanDoesNeither() {
            const blocks = KitProbe.blocks;
            const unblocks = KitProbe.unblocks;
            const early = blockComponent.createObject(root);
            early.parent = null;
            early.destroy();
            wait(0);
            wait(0);
            compare(KitProbe.blocks, blocks);
            compare(KitProbe.unblocks, unblocks);
        }
    }
}

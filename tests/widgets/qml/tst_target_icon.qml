import QtQuick
import QtTest
import Qel.Widgets

Item {
    id: root
    width: 120
    height: 120

    // A 1×1 PNG.
    readonly property string png: "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="

    Component {
        id: iconComponent
        CommonTargetIcon {
            iconSize: 40
        }
    }

    TestCase {
        name: "CommonTargetIcon"
        when: windowShown

        function test_theDefaultIconStandsInWhileNoPictureIsDrawn_data() {
            return [
                { tag: "no address", src: "", picture: false },
                { tag: "inline picture", src: "data:image/png;base64," + root.png, picture: true },
                { tag: "inline data that is no picture", src: "data:image/png;base64,bm90IGEgcGljdHVyZQ==", picture: false,
                  undecodable: true },
                // Nothing cached, and no cache to download into here.
                { tag: "an address to download", src: "https://icons.test/group.png", picture: false },
            ];
        }

        function test_theDefaultIconStandsInWhileNoPictureIsDrawn(data) {
            if (data.undecodable) {
                ignoreWarning(/Error decoding: data:image\/png;base64,bm90IGEgcGljdHVyZQ==: Unsupported image format$/);
            }
            const icon = createTemporaryObject(iconComponent, root, { src: data.src });
            const defaultIcon = findChild(icon, "defaultIcon");
            verify(defaultIcon !== null);
            if (data.undecodable) {
                tryCompare(findChild(icon, "decodedPicture"), "status", Image.Error);
            }
            tryCompare(defaultIcon, "visible", !data.picture);
            compare(defaultIcon.width, 40);
        }

        function test_clearingTheAddressBringsTheDefaultIconBack() {
            const icon = createTemporaryObject(iconComponent, root, { src: "data:image/png;base64," + root.png });
            const defaultIcon = findChild(icon, "defaultIcon");
            tryCompare(defaultIcon, "visible", false);
            icon.src = "https://icons.test/other.png";
            tryCompare(defaultIcon, "visible", true);
            icon.src = "";
            compare(defaultIcon.visible, true);
        }
    }
}

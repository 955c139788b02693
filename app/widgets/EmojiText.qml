// A text whose emoji runs (flags, keycaps, joined sequences) are drawn in the
// bundled emoji font, so names look the same everywhere.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

Text {
    id: root

    property string plainText: ""

    text: KitRules.emojiRichText(root.plainText, Typography.emojiFamily)
    textFormat: Text.StyledText
    elide: Text.ElideNone
    clip: true
}

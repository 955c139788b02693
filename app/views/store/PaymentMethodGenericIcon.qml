// The generic icon of a payment method: shown while the method's own icon
// loads, and for a method without one.

pragma ComponentBehavior: Bound

import QtQuick

Text {
    textFormat: Text.PlainText
    text: "\u{1F4B3}"
    font.pixelSize: 22
}

// A kit text: plain by default, so the places that use it need not say so.
import QtQuick

Text {
    textFormat: Text.PlainText
    elide: Text.ElideRight
}

// A text component that leaves the format to Qt: reported at its root.
import QtQuick

Text { // reported
    elide: Text.ElideRight
}

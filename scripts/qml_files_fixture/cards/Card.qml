import QtQuick

Loader {
    source: Qt.resolvedUrl("../Main.qml")
    property url sibling: "Other.qml"
    property url notBeside: "Main.qml" // reported
    property url tooHigh: "../../Main.qml" // reported
}

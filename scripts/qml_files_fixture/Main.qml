// A module's file naming its neighbours. "Commented.qml" in a comment is
// not a name the engine reads.
import QtQuick

Item {
    id: root

    property url card: Qt.resolvedUrl("cards/Card.qml")
    property url gone: Qt.resolvedUrl("Gone.qml") // reported
    property url absolute: "qrc:/Fixture/cards/Other.qml"
    property url absoluteGone: "qrc:/Fixture/Other.qml" // reported
    property string label: "a text that ends in qml"
    /* "AlsoCommented.qml" */
    property var files: ({ "card": 'cards/Other.qml', "wrongFolder": 'Other.qml' }) // reported
}

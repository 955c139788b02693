import QtQuick // reported

Item {
    property url main: "Main.qml"
}

import QtQuick

Item {
    property url web: "https://example.invalid/page.qml"
}

// A page of the seams' test: its route's arguments as required properties.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

PageFrame {
    id: root

    required property string tradeNo
    required property int amount

    objectName: "argumentsPage"
    title: root.tradeNo + " " + root.amount
}

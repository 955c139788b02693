// Components made from their files the first time each is asked for, then
// kept for as long as this object lives: a sheet, a dialog or a page that a
// screen may never open costs nothing until it is opened. The caller
// resolves the file in its own document (`Qt.resolvedUrl("X.qml")`), so a
// name is read where it is written. Made synchronously: a file of the
// module is compiled in.

pragma ComponentBehavior: Bound

import QtQuick

QtObject {
    id: root

    // The components made so far, by their file's address.
    property var _made: ({})

    function load(file: url): Component {
        const key = String(file);
        if (root._made[key] === undefined) {
            root._made[key] = Qt.createComponent(file, Component.PreferSynchronous, root);
        }
        return root._made[key];
    }
}

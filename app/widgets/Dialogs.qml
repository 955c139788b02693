// Shows the kit's dialogs over the window an opener is in: a dialog made from
// a component (its result goes to `closed`, nothing when dismissed) and the
// question before a destructive step (Cancel and Confirm; only Confirm calls
// back, with true).
pragma Singleton
pragma ComponentBehavior: Bound

import QtQuick

QtObject {
    id: root

    function showCommonDialog(opener, component, properties, closed) {
        const dialog = component.createObject(opener, properties === undefined ? {} : properties);
        if (dialog === null) {
            return null;
        }
        if (closed !== undefined) {
            dialog.done.connect(result => closed(result));
        }
        dialog.open();
        return dialog;
    }

    function showMessage(opener, title, message, closed) {
        return root.showCommonDialog(opener, root.kitDialog("MessageDialog.qml"), { title: title, message: message }, closed);
    }

    // One of the kit's dialogs by its file name, loaded by address when
    // first asked for and kept: a view of this module naming another
    // directly is a load cycle in Qt 6.4, and a dialog nobody opens costs
    // nothing at start.
    function kitDialog(fileName: string): Component {
        let component = root._kitDialogs[fileName];
        if (component === undefined) {
            component = Qt.createComponent(Qt.resolvedUrl(fileName));
            root._kitDialogs[fileName] = component;
        }
        return component;
    }

    property var _kitDialogs: ({})
}

// Shows the kit's dialogs over the window an opener is in: a dialog made from
// a component (its result goes to `closed`, nothing when dismissed) and the
// question before a destructive step (Cancel and Confirm; only Confirm calls
// back, with true).
pragma Singleton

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
        // Loaded by address when first asked for: a singleton of this module
        // naming another of its views directly is a load cycle in Qt 6.4.
        if (root._messageDialog === null) {
            root._messageDialog = Qt.createComponent(Qt.resolvedUrl("MessageDialog.qml"));
        }
        return root.showCommonDialog(opener, root._messageDialog, { title: title, message: message }, closed);
    }

    property Component _messageDialog: null
}

// Shows the kit's dialogs over the window an opener is in: a dialog made from
// a component (its result goes to `closed`, nothing when dismissed) and the
// question before a destructive step (Cancel and Confirm; only Confirm calls
// back, with true).
pragma Singleton

import QtQuick
import Qel.Widgets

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
        return root.showCommonDialog(opener, messageDialog, { title: title, message: message }, closed);
    }

    readonly property Component messageDialog: MessageDialog {}
}

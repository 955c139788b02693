// The store's empty state: the empty-data illustration over `label`. The
// illustration is a component NullStatus instantiates, so this file's
// components stay unbound.
import QtQuick
import Qel.Widgets

NullStatus {
    illustration: Component {
        DataEmptyIllustration {}
    }
}

// The store's empty state: the empty-data illustration over `label`.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

NullStatus {
    illustration: DataEmptyIllustration {}
}

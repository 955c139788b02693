// The emphasised button of a store or account page: the kit's filled
// button.
pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

FilledButton {}

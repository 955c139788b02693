// Support's avatar beside its messages: a circle with the agent icon, in
// the theme's colours.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

SupportAvatarItem {
    objectName: "support-avatar"
    color: Theme.secondaryContainer
    iconColor: Theme.onSecondaryContainer
    iconSize: 18
}

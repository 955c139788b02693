// The sign-in form on a page of its own, under a plain bar with a back
// button, for the dedicated tab and the support chat.
pragma ComponentBehavior: Bound

import QtQuick
import Qel

LoginFragment {
    objectName: "dedicatedLoginPage"
    title: ""
}

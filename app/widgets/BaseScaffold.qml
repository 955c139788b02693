// The plain titled page frame of the simple settings pages.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

CommonScaffold {}

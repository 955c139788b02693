// Holds the application's back-or-exit command off while it is shown: the
// block is set one frame after it appears and cleared one turn after it
// goes. The scaffold's search mode and the dashboard's edit mode wrap
// themselves in it.

pragma ComponentBehavior: Bound

import QtQuick
import Qel.Widgets

BackBlock {}

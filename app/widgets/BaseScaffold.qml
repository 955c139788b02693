// The plain titled page frame of the simple settings pages.

import QtQuick
import Qel.Widgets

CommonScaffold {}

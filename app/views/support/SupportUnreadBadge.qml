// The support center's unread badge over the account entry. The support
// center has no unread count to show yet, so it shows no badge.

import QtQuick

Item {
    implicitWidth: 0
    implicitHeight: 0
}

// What a ListItem does when tapped, and what it shows beside its title: the
// plain kind runs the row's own tap; the others are the derived delegates.
pragma ComponentBehavior: Bound

import QtQml

QtObject {
    enum Kind { Plain, Switch, Radio, Input, Options, Open }

    property int kind: ListItemDelegate.Plain
}

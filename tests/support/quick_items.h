#pragma once

#include <QtCore/QString>
#include <QtQuick/QQuickItem>

namespace testing_support {

// The item of that name under `item`, through the visual tree (pages pushed
// on a navigator have no object parent there).
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace testing_support

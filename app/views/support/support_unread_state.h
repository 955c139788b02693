#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "providers/property_value.h"

namespace app {

// The support center's unread flag for the badge's dot.
// Not final: its QML registration derives from it.
class SupportUnreadState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SupportUnreadState)
    Q_PROPERTY(bool unread READ unread NOTIFY unreadChanged)

public:
    explicit SupportUnreadState(QObject *parent = nullptr);

    [[nodiscard]] bool unread() const { return _unread.value(); }

Q_SIGNALS:
    void unreadChanged();

private:
    providers::PropertyValue<bool> _unread;
};

} // namespace app

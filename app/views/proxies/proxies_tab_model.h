#pragma once

// The tab layout's controller: the names of the displayed groups (the tabs),
// the selected tab, and the scroll offsets kept per profile and group. The
// tab list changes only when the names do; a change of the current group
// alone leaves it. The selected tab's group is written back as the current
// group after the frame.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "common/scheduler.h"
#include "models/common.h"
#include "models/vm.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

class QEL_EXPORT ProxiesTabModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ProxiesTabModel)
    Q_PROPERTY(QStringList names READ names NOTIFY namesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentGroupName READ currentGroupName NOTIFY currentGroupNameChanged)

public:
    explicit ProxiesTabModel(QObject *parent = nullptr);
    ~ProxiesTabModel() override;

    [[nodiscard]] QStringList names() const { return _names; }
    [[nodiscard]] int currentIndex() const { return _currentIndex; }
    // The tab shown; its group becomes the current group after the frame.
    void setCurrentIndex(int index);
    [[nodiscard]] QString currentGroupName() const;

    // The group menu's choice: the tab of that name, stored at once; false
    // for a name not displayed.
    Q_INVOKABLE bool selectGroup(const QString &name);

    // The scroll offset kept for a group's page of the current profile
    // (`_getPageStorageKey`), 0 before the first store.
    Q_INVOKABLE double storedOffset(const QString &groupName) const;
    Q_INVOKABLE void storeOffset(const QString &groupName, double offset);
    // "<profile id>_proxiesTabList_<group>", "null" standing in for a missing profile.
    [[nodiscard]] static QString pageStorageKey(const QString &groupName);

    // The page's scroll offsets by storage key, for the life of the process:
    // the tab layout's per profile and group, the list layout's under one key.
    static QHash<QString, double> pageListStoreMap;

Q_SIGNALS:
    void namesChanged();
    void currentIndexChanged();
    void currentGroupNameChanged();

private:
    void _update(bool initial);
    void _storeAfterFrame();

    QStringList _names;
    int _currentIndex = -1;
    common::Timer _afterFrame;
    providers::PropertyValue<models::VM2<models::ImmutableList<QString>, std::optional<QString>>> _state;
};

} // namespace app

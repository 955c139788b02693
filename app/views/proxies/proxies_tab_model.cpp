/*
 * Keeps the tabs and the selected tab in step with the provider's group names and current group.
 * Provider changes enter through _update, choices through setCurrentIndex or selectGroup, and a
 * changed tab ends in _storeAfterFrame, which writes its group back through the controller. When
 * that write returns as an unchanged name list, _update finds the tab already right and stops.
 * Scroll offsets sit apart in a static map, so they outlive the model.
 */
#include "proxies_tab_model.h"

#include "controller.h"
#include "providers/derived_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

QHash<QString, double> ProxiesTabModel::pageListStoreMap;

ProxiesTabModel::ProxiesTabModel(QObject *parent)
    : QObject(parent), _state(providers::proxiesTabControllerStateProvider, [this] { _update(false); })
{
    _update(true);
}

// The pending callback captures this, so it must not fire once the model is gone.
ProxiesTabModel::~ProxiesTabModel()
{
    if (_afterFrame) {
        _afterFrame->cancel();
    }
}

void ProxiesTabModel::_update(bool initial)
{
    QStringList names;
    for (const QString &name : _state.value().a()) {
        names.append(name);
    }
    const std::optional<QString> &current = _state.value().b();
    if (!initial && names == _names) {
        // The same tabs: a current group chosen elsewhere (the global mode
        // makes GLOBAL current) moves to its tab.
        if (current && *current != currentGroupName() && _names.contains(*current)) {
            setCurrentIndex(static_cast<int>(_names.indexOf(*current)));
        }
        return;
    }
    _names = names;
    // With tabs A, B, C and current group B the index becomes 1; a current group that is absent
    // gives -1, raised to 0 for the first tab. Only an empty list leaves -1.
    const qsizetype position = current ? _names.indexOf(*current) : -1;
    _currentIndex = _names.isEmpty() ? -1 : static_cast<int>(std::max<qsizetype>(0, position));
    Q_EMIT namesChanged();
    Q_EMIT currentIndexChanged();
    Q_EMIT currentGroupNameChanged();
    _storeAfterFrame();
}

void ProxiesTabModel::setCurrentIndex(int index)
{
    if (index == _currentIndex || index < 0 || index >= _names.size()) {
        return;
    }
    _currentIndex = index;
    Q_EMIT currentIndexChanged();
    Q_EMIT currentGroupNameChanged();
    _storeAfterFrame();
}

QString ProxiesTabModel::currentGroupName() const
{
    return _currentIndex >= 0 && _currentIndex < _names.size() ? _names[_currentIndex] : QString();
}

bool ProxiesTabModel::selectGroup(const QString &name)
{
    const qsizetype index = _names.indexOf(name);
    if (index < 0) {
        return false;
    }
    setCurrentIndex(static_cast<int>(index));
    // Written here as well because setCurrentIndex returns early, storing nothing, when this tab
    // is already selected.
    if (AppController::installedInstance() != nullptr) {
        appController().updateCurrentGroupName(name);
    }
    return true;
}

void ProxiesTabModel::_storeAfterFrame()
{
    if (_currentIndex < 0) {
        return;
    }
    // Quick tab changes replace the waiting write, so one write goes out, with the name read when
    // the timer fires.
    if (_afterFrame) {
        _afterFrame->cancel();
    }
    _afterFrame = common::scheduler().singleShot(common::Duration(0), [this] {
        const QString name = currentGroupName();
        if (!name.isEmpty() && AppController::installedInstance() != nullptr) {
            appController().updateCurrentGroupName(name);
        }
    });
}

QString ProxiesTabModel::pageStorageKey(const QString &groupName)
{
    const std::optional<QString> profileId = providers::read(providers::currentProfileIdProvider);
    return profileId.value_or(u"null"_s) + u"_proxiesTabList_"_s + groupName;
}

double ProxiesTabModel::storedOffset(const QString &groupName) const
{
    return pageListStoreMap.value(pageStorageKey(groupName), 0);
}

void ProxiesTabModel::storeOffset(const QString &groupName, double offset)
{
    pageListStoreMap.insert(pageStorageKey(groupName), offset);
}

} // namespace app

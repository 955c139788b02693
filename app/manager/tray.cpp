/*
 * Builds the tray's context menu as a tree of entries and pushes icon, tooltip, menu and title to
 * the platform service, which also keeps the list of listeners. `update` is the full refresh: it
 * reads one state, has `buildMenu` assemble the entries through the `_item` helpers, and ends with
 * `updateTrayTitle`, which can also be called alone when just the speeds change. Entries carry
 * their own copies of the callbacks and names they need, so a menu stays usable after the state it
 * was built from is gone.
 */
#include "tray.h"

#include <algorithm>

#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace manager {

namespace {

const QString trayToolTip = u"Qel"_s;
const QString trayIconPrefix = u"assets/images/icon/status_1."_s;
const QString trayIconSuffix = u"png"_s;

// Runs the action when there is one.
std::function<void()> guarded(std::function<void()> action)
{
    // The wrapper itself is never empty, so a menu entry's action can be called without a check
    // even when no callback was supplied; calling an empty std::function would throw.
    return [action = std::move(action)] {
        if (action) {
            action();
        }
    };
}

} // namespace

void StatusItemService::addListener(StatusItemListener *listener)
{
    _listeners.push_back(listener);
}

void StatusItemService::removeListener(StatusItemListener *listener)
{
    // Takes out one registration at most: a listener added twice needs two removals, and an
    // unknown pointer is ignored.
    const auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) {
        _listeners.erase(found);
    }
}

void StatusItemService::notify(const std::function<void(StatusItemListener &)> &event)
{
    // Walks a copy, because a listener may add or remove registrations from inside its event,
    // which would invalidate iterators of `_listeners`. Such changes count from the next call on.
    const std::vector<StatusItemListener *> listeners = _listeners;
    for (StatusItemListener *listener : listeners) {
        event(*listener);
    }
}

Tray::Tray(StatusItemService &service, TrayActions actions, std::function<models::Traffic()> newestTraffic)
    : _service(service), _actions(std::move(actions)), _newestTraffic(std::move(newestTraffic))
{ }

QString Tray::getTryIcon(bool isStart, bool tunEnable)
{
    Q_UNUSED(isStart);
    Q_UNUSED(tunEnable);
    return trayIconPrefix + trayIconSuffix;
}

QString Tray::proxyEnvLine(qint64 port)
{
    return u"export all_proxy="_s + u"http://127.0.0.1:"_s + QString::number(port);
}

TrayMenuItem Tray::_item(TrayMenuItem::Type type, QString label, bool checked, std::function<void()> action)
{
    TrayMenuItem item;
    // Counts up before use, so the first id is 1 and the default 0 never marks a built entry. The
    // counter runs on across rebuilds, so an id from an earlier menu does not reappear.
    item.id = ++_nextId;
    item.type = type;
    item.label = std::move(label);
    item.checked = checked;
    item.action = guarded(std::move(action));
    return item;
}

TrayMenuItem Tray::_separator()
{
    TrayMenuItem item = _item(TrayMenuItem::Type::separator, {});
    item.disabled = true;
    return item;
}

TrayMenuItem Tray::_groupMenu(const models::Group &group)
{
    TrayMenuItem menu = _item(TrayMenuItem::Type::submenu, group.name());
    const QString groupName = group.name();
    // Without the callback the selection is the empty text, which checks no proxy that has a name.
    const QString selected = _actions.selectedProxyName ? _actions.selectedProxyName(groupName) : QString();
    for (const models::Proxy &proxy : group.all()) {
        const QString proxyName = proxy.name();
        menu.submenu.push_back(_item(TrayMenuItem::Type::checkbox, proxyName, proxyName == selected,
                                     [select = _actions.selectProxy, groupName, proxyName] {
            if (select) {
                select(groupName, proxyName);
            }
        }));
    }
    return menu;
}

std::vector<TrayMenuItem> Tray::buildMenu(const models::TrayState &state)
{
    using Type = TrayMenuItem::Type;
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    std::vector<TrayMenuItem> menu;
    menu.push_back(_item(Type::normal, texts.show(), false, _actions.showWindow));
    // The running state shows in the label, which names the action a click performs; the check
    // mark stays off in both states.
    menu.push_back(_item(Type::checkbox, state.isStart() ? texts.stop() : texts.start(), false, _actions.updateStart));
    menu.push_back(
        _item(Type::checkbox, texts.speedStatistics(), state.showTrayTitle(), _actions.updateSpeedStatistics));
    menu.push_back(_separator());
    for (const Mode mode : {Mode::rule, Mode::global}) {
        menu.push_back(_item(Type::checkbox, texts.valueName(enumName(mode)), state.mode() == mode,
                             [changeMode = _actions.changeMode, mode] {
            if (changeMode) {
                changeMode(mode);
            }
        }));
    }
    menu.push_back(_separator());
    for (const models::Group &group : state.groups()) {
        menu.push_back(_groupMenu(group));
    }
    // The separator above already closes the mode section, so with no groups a second one here
    // would leave two in a row.
    if (!state.groups().empty()) {
        menu.push_back(_separator());
    }
    if (state.isStart()) {
        menu.push_back(_item(Type::checkbox, texts.tun(), state.tunEnable(), _actions.updateTun));
        menu.push_back(_item(Type::checkbox, texts.systemProxy(), state.systemProxy(), _actions.updateSystemProxy));
        menu.push_back(_separator());
    }
    menu.push_back(_item(Type::checkbox, texts.autoLaunch(), state.autoLaunch(), _actions.updateAutoLaunch));
    // The port is fixed when the menu is built; a changed port reaches this entry with the next
    // `update`.
    menu.push_back(_item(Type::normal, texts.copyEnvVar(), false, [copy = _actions.copyText, port = state.port()] {
        if (copy) {
            copy(proxyEnvLine(port));
        }
    }));
    menu.push_back(_separator());
    menu.push_back(_item(Type::normal, texts.exit(), false, _actions.exit));
    return menu;
}

void Tray::update(const models::TrayState &state)
{
    _service.setIcon(getTryIcon(state.isStart(), state.tunEnable()));
    _service.setToolTip(trayToolTip);
    _service.setContextMenu(buildMenu(state));
    updateTrayTitle(state.showTrayTitle(), _newestTraffic ? _newestTraffic() : models::Traffic());
}

void Tray::updateTrayTitle(bool show, const models::Traffic &traffic)
{
    _service.setTitle(show ? traffic.trayTitle() : QString());
}

Tray &Tray::fallbackInstance()
{
    // Must not come back, since there is no tray to return a reference to.
    common::missingProcessInstance("tray");
}

} // namespace manager

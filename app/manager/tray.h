#pragma once

#include <functional>
#include <vector>

#include <QtCore/QString>

#include "common/process_instance.h"
#include "enum/enum.h"
#include "models/common.h"
#include "models/selector.h"
#include "qel_export.h"

namespace manager {

// One entry of the status-bar menu as the status-item service receives it.
// Separators are disabled entries of their own type.
struct TrayMenuItem
{
    enum class Type {
        normal,
        checkbox,
        submenu,
        separator,
    };

    // A fresh number on every build of the menu.
    qint64 id = 0;
    Type type = Type::normal;
    QString label;
    bool checked = false;
    bool disabled = false;
    std::vector<TrayMenuItem> submenu;
    std::function<void()> action;
};

// Hears the status-bar item.
class StatusItemListener
{
public:
    virtual ~StatusItemListener() = default;
    // The primary button went down on the item.
    virtual void onTrayIconMouseDown() { }
    // The secondary button went down on the item.
    virtual void onTrayIconRightMouseDown() { }
    // A menu entry was chosen; its own action has run.
    virtual void onTrayMenuItemClick(const TrayMenuItem &) { }
};

// The platform's status-bar item: icon, tooltip, menu and title.
class StatusItemService
{
public:
    virtual ~StatusItemService() = default;

    virtual void setIcon(const QString &assetPath) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setContextMenu(std::vector<TrayMenuItem> menu) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void popUpContextMenu() = 0;

    void addListener(StatusItemListener *listener);
    void removeListener(StatusItemListener *listener);

protected:
    // Tells every listener, in the order they were added.
    void notify(const std::function<void(StatusItemListener &)> &event);

private:
    std::vector<StatusItemListener *> _listeners;
};

// What the tray menu's entries do.
struct TrayActions
{
    std::function<void()> showWindow;
    std::function<void()> updateStart;
    std::function<void()> updateSpeedStatistics;
    std::function<void(Mode)> changeMode;
    std::function<void()> updateTun;
    std::function<void()> updateSystemProxy;
    std::function<void()> updateAutoLaunch;
    std::function<void(const QString &text)> copyText;
    std::function<void()> exit;
    // Records the proxy as the group's selection, then switches the core.
    std::function<void(const QString &groupName, const QString &proxyName)> selectProxy;
    // The group's effective selection ("" when the group is unknown).
    std::function<QString(const QString &groupName)> selectedProxyName;
};

// The status-bar item of the desktop, built from one tray state: the icon,
// the tooltip "Qel", the whole menu again on every update, and the title
// (the speeds of the newest traffic sample while the title is on). It keeps
// no state but the running counter of entry ids.
class QEL_EXPORT Tray : public common::ProcessInstance<Tray>
{
public:
    Tray(StatusItemService &service, TrayActions actions, std::function<models::Traffic()> newestTraffic = {});

    // Icon, tooltip, the menu from scratch, then the title.
    void update(const models::TrayState &state);
    // The two speeds while `show` is on; the empty text otherwise.
    void updateTrayTitle(bool show, const models::Traffic &traffic);

    // The menu for the state, with fresh ids.
    [[nodiscard]] std::vector<TrayMenuItem> buildMenu(const models::TrayState &state);

    [[nodiscard]] StatusItemService &service() const { return _service; }

    // The status icon; the same for every state.
    [[nodiscard]] static QString getTryIcon(bool isStart, bool tunEnable);
    // The shell line that points programs at the local proxy.
    [[nodiscard]] static QString proxyEnvLine(qint64 port);

    // Optional: callers read installedInstance(), which is null where there is none.
    [[nodiscard]] static Tray &fallbackInstance();

private:
    [[nodiscard]] TrayMenuItem _item(TrayMenuItem::Type type, QString label, bool checked = false,
                                     std::function<void()> action = {});
    [[nodiscard]] TrayMenuItem _separator();
    [[nodiscard]] TrayMenuItem _groupMenu(const models::Group &group);

    StatusItemService &_service;
    TrayActions _actions;
    std::function<models::Traffic()> _newestTraffic;
    qint64 _nextId = 0;
};

} // namespace manager

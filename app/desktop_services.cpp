/*
 * Puts the application's window, tray icon and file panels on top of Qt. Window events and tray
 * signals are turned into listener calls through `notify`, while calls in the other direction go
 * straight to the Qt object. The window is borrowed through `setWindow` and may be absent, so the
 * window methods check for it first. Opening several files and saving ask an installed panel
 * before falling back to Qt's dialog. As Qt windows and widgets are used throughout, calls belong
 * on the GUI thread.
 */
#include "desktop_services.h"

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QIcon>
#include <QtGui/QWindowStateChangeEvent>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace app {

QuickWindowService::QuickWindowService(QObject *parent) : QObject(parent) { }

QuickWindowService::~QuickWindowService()
{
    if (_window) {
        _window->removeEventFilter(this);
    }
}

void QuickWindowService::setWindow(QQuickWindow *window)
{
    // The filter leaves the old window before the pointer changes, as the old window could not be
    // reached afterwards. Passing null only detaches.
    if (_window) {
        _window->removeEventFilter(this);
    }
    _window = window;
    if (_window) {
        _window->installEventFilter(this);
    }
}

QQuickWindow *QuickWindowService::window() const
{
    return _window;
}

void QuickWindowService::show()
{
    if (!_window) {
        return;
    }
    // A minimized window has to leave that state first, then it is raised above the others.
    // Keyboard focus is not requested here; `focus` does that.
    if (_window->windowStates().testFlag(Qt::WindowMinimized)) {
        _window->showNormal();
    }
    _window->show();
    _window->raise();
}

void QuickWindowService::hide()
{
    if (_window) {
        _window->hide();
    }
}

void QuickWindowService::focus()
{
    if (_window) {
        _window->requestActivate();
    }
}

std::optional<bool> QuickWindowService::isVisible() const
{
    // An empty result means there is no window, which differs from a hidden one. A minimized
    // window still counts as visible to Qt, so the state is tested too and the answer is false.
    if (!_window) {
        return std::nullopt;
    }
    return _window->isVisible() && !_window->windowStates().testFlag(Qt::WindowMinimized);
}

void QuickWindowService::setSkipTaskbar(bool skip)
{
    // A hidden window has no taskbar entry here; a shown one always has.
    _skipTaskbar = skip;
}

QPoint QuickWindowService::position() const
{
    return _window ? _window->position() : QPoint();
}

QSize QuickWindowService::size() const
{
    // Without a window the size is invalid (-1 by -1), which a caller can detect. The position
    // falls back to (0, 0), which is also a real position.
    return _window ? _window->size() : QSize();
}

bool QuickWindowService::isMaximized() const
{
    return _window && _window->windowStates().testFlag(Qt::WindowMaximized);
}

void QuickWindowService::maximize()
{
    if (_window) {
        _window->showMaximized();
    }
}

void QuickWindowService::unmaximize()
{
    if (_window) {
        _window->showNormal();
    }
}

void QuickWindowService::startDragging()
{
    // The window system carries out the drag itself; the new positions come back as Move events in
    // `eventFilter`.
    if (_window) {
        _window->startSystemMove();
    }
}

void QuickWindowService::stopFrames()
{
    _framesStopped = true;
    // Lets the scene graph drop resources it can build again. The window is neither hidden nor
    // closed by this.
    if (_window) {
        _window->releaseResources();
    }
}

void QuickWindowService::startFrames()
{
    _framesStopped = false;
    // Asks for a new frame, so the window is drawn again without waiting for its content to
    // change.
    if (_window) {
        _window->update();
    }
}

bool QuickWindowService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
        notify([](common::WindowListener &listener) { listener.onWindowMoved(); });
        break;
    case QEvent::Resize:
        notify([](common::WindowListener &listener) { listener.onWindowResized(); });
        break;
    case QEvent::FocusIn:
        notify([](common::WindowListener &listener) { listener.onWindowFocus(); });
        break;
    // The event carries only the old state; the new one is read from the window. Going from normal
    // to maximized notifies nobody, while going from minimized to maximized counts as a restore.
    case QEvent::WindowStateChange: {
        const bool wasMinimized =
            static_cast<QWindowStateChangeEvent *>(event)->oldState().testFlag(Qt::WindowMinimized);
        const bool minimized = _window->windowStates().testFlag(Qt::WindowMinimized);
        if (minimized && !wasMinimized) {
            notify([](common::WindowListener &listener) { listener.onWindowMinimize(); });
        } else if (wasMinimized && !minimized) {
            notify([](common::WindowListener &listener) { listener.onWindowRestore(); });
        }
        break;
    }
    case QEvent::Close:
        // The window never closes by itself: the application decides.
        event->ignore();
        notify([](common::WindowListener &listener) { listener.onWindowClose(); });
        // Unlike the other cases, the event ends here and does not reach the window's own close
        // handling. A listener that wants the window gone has to hide it or quit.
        return true;
    default:
        break;
    }
    return false;
}

SystemTrayItem::SystemTrayItem(QObject *parent)
    : QObject(parent), _icon(std::make_unique<QSystemTrayIcon>()), _menu(std::make_unique<QMenu>())
{
    _icon->setContextMenu(_menu.get());
    connect(_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            notify([](manager::StatusItemListener &listener) { listener.onTrayIconMouseDown(); });
            break;
        case QSystemTrayIcon::Context:
            notify([](manager::StatusItemListener &listener) { listener.onTrayIconRightMouseDown(); });
            break;
        default:
            break;
        }
    });
}

SystemTrayItem::~SystemTrayItem()
{
    // The icon does not own its menu, so the two are parted before either member is destroyed.
    _icon->setContextMenu(nullptr);
}

void SystemTrayItem::setIcon(const QString &assetPath)
{
    // The path is looked up in the Qt resources: "images/a.png" becomes ":/images/a.png".
    _icon->setIcon(QIcon(u":/"_s + assetPath));
    _icon->show();
}

void SystemTrayItem::setToolTip(const QString &text)
{
    _toolTip = text;
    _updateToolTip();
}

void SystemTrayItem::setTitle(const QString &title)
{
    _title = title;
    _updateToolTip();
}

QString SystemTrayItem::toolTip() const
{
    return _icon->toolTip();
}

void SystemTrayItem::_updateToolTip()
{
    // The title's lines carry their own padding for the status bar.
    QStringList lines{_toolTip};
    // The tooltip "App" with the title " 1 \n 2 " gives the three lines "App", "1" and "2"; an
    // empty title adds none.
    for (const QString &line : _title.split(u'\n', Qt::SkipEmptyParts)) {
        lines.append(line.trimmed());
    }
    _icon->setToolTip(lines.join(u'\n'));
}

void SystemTrayItem::setContextMenu(std::vector<manager::TrayMenuItem> menu)
{
    // A menu entry's own action may rebuild the menu: the old one goes once
    // its signals are done.
    auto fresh = std::make_unique<QMenu>();
    _fill(fresh.get(), menu);
    _icon->setContextMenu(fresh.get());
    // The icon already points at the new menu here. `release` gives up ownership without deleting,
    // so the old menu is freed only when control is back in the event loop.
    _menu.release()->deleteLater();
    _menu = std::move(fresh);
}

void SystemTrayItem::_fill(QMenu *menu, const std::vector<manager::TrayMenuItem> &items)
{
    using Type = manager::TrayMenuItem::Type;
    for (const manager::TrayMenuItem &item : items) {
        switch (item.type) {
        case Type::separator:
            menu->addSeparator();
            break;
        case Type::submenu:
            // The parent menu owns the submenu, so deleting the top menu frees the whole tree.
            _fill(menu->addMenu(item.label), item.submenu);
            break;
        case Type::normal:
        case Type::checkbox: {
            QAction *action = menu->addAction(item.label);
            action->setCheckable(item.type == Type::checkbox);
            action->setChecked(item.checked);
            action->setEnabled(!item.disabled);
            // The handler keeps its own copy, since the item list is gone by the time of a click.
            // Its `checked` is the value from when the menu was built, not the one the click has
            // just toggled.
            manager::TrayMenuItem chosen = item;
            chosen.submenu.clear();
            connect(action, &QAction::triggered, this, [this, chosen] {
                if (chosen.action) {
                    chosen.action();
                }
                notify([&chosen](manager::StatusItemListener &listener) { listener.onTrayMenuItemClick(chosen); });
            });
            break;
        }
        }
    }
}

void SystemTrayItem::popUpContextMenu()
{
    // The system shows the menu on the secondary button.
}

QCoro::Task<std::optional<QString>> openFilePanel(QString startDirectory)
{
    // The dialog blocks in an event loop of its own, so the coroutine does not suspend here. An
    // empty path means the user cancelled.
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), startDirectory);
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return path;
}

namespace {

FilePanels &installedPanels()
{
    static FilePanels panels;
    return panels;
}

} // namespace

QString panelStartFolder(PanelFolder folder)
{
    const QString path = QStandardPaths::writableLocation(
        folder == PanelFolder::pictures ? QStandardPaths::PicturesLocation : QStandardPaths::DownloadLocation);
    const QString home = QDir::homePath();
    // Without a configured folder some desktops answer with the home
    // folder itself; a missing one is not made.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return home;
    }
    return path;
}

QCoro::Task<QStringList> openFilesPanel(QString startDirectory)
{
    // `openFiles` refers to the installed function, not a copy, so the panels should stay
    // installed until the awaited call ends.
    if (const auto &openFiles = installedPanels().openFiles) {
        co_return co_await openFiles(std::move(startDirectory));
    }
    // Cancelling gives an empty list, not an empty optional as the single-path panels do.
    co_return QFileDialog::getOpenFileNames(nullptr, QString(), startDirectory);
}

QCoro::Task<std::optional<QString>> saveFilePanel(QString suggestedPath)
{
    if (const auto &saveFile = installedPanels().saveFile) {
        co_return co_await saveFile(std::move(suggestedPath));
    }
    const QString path = QFileDialog::getSaveFileName(nullptr, QString(), suggestedPath);
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return path;
}

// This is the instance `openFilesPanel` and `saveFilePanel` read. A function left empty in
// `panels` leaves Qt's dialog in use for that panel, and `openFilePanel` is not affected.
ScopedFilePanels::ScopedFilePanels(FilePanels panels) : ScopedHook(installedPanels(), std::move(panels)) { }

} // namespace app

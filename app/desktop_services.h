#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/scoped_hook.h"
#include "common/window.h"
#include "manager/tray.h"
#include "qel_export.h"

class QMenu;
class QQuickWindow;
class QSystemTrayIcon;

namespace app {

// The main window service on the root's QQuickWindow. Its events reach the
// listeners: moves, resizes, minimize and restore, focus, and the close
// request, which never closes the window by itself. Stopped frames give the
// scene graph's resources back; starting them draws a frame at once.
class QEL_EXPORT QuickWindowService final : public QObject, public common::WindowService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickWindowService)

public:
    explicit QuickWindowService(QObject *parent = nullptr);
    ~QuickWindowService() override;

    // The window, once the root is loaded.
    void setWindow(QQuickWindow *window);
    [[nodiscard]] QQuickWindow *window() const;

    void show() override;
    void hide() override;
    void focus() override;
    [[nodiscard]] std::optional<bool> isVisible() const override;
    void setSkipTaskbar(bool skip) override;
    [[nodiscard]] QPoint position() const override;
    [[nodiscard]] QSize size() const override;
    [[nodiscard]] bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;
    void startDragging() override;
    void stopFrames() override;
    void startFrames() override;

    [[nodiscard]] bool framesStopped() const { return _framesStopped; }
    [[nodiscard]] bool skipsTaskbar() const { return _skipTaskbar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> _window;
    bool _framesStopped = false;
    bool _skipTaskbar = false;
};

// The status-bar item on QSystemTrayIcon and QMenu. The platform has no
// title beside the icon: the title (the speeds) joins the tooltip. The
// system opens the menu on the secondary button itself.
class QEL_EXPORT SystemTrayItem final : public QObject, public manager::StatusItemService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemTrayItem)

public:
    explicit SystemTrayItem(QObject *parent = nullptr);
    ~SystemTrayItem() override;

    void setIcon(const QString &assetPath) override;
    void setToolTip(const QString &text) override;
    void setContextMenu(std::vector<manager::TrayMenuItem> menu) override;
    void setTitle(const QString &title) override;
    void popUpContextMenu() override;

    [[nodiscard]] QMenu *menu() const { return _menu.get(); }
    [[nodiscard]] QString title() const { return _title; }
    [[nodiscard]] QString toolTip() const;

private:
    void _fill(QMenu *menu, const std::vector<manager::TrayMenuItem> &items);
    void _updateToolTip();

    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
    QString _toolTip;
    QString _title;
};

// The file-open panel of the desktop for one file; none when cancelled.
[[nodiscard]] QCoro::Task<std::optional<QString>> openFilePanel(QString startDirectory);

// The user's folders a file panel starts in.
enum class PanelFolder {
    pictures,
    downloads
};
// The user's folder of that kind when it exists, else the home folder.
[[nodiscard]] QString panelStartFolder(PanelFolder folder);

// The desktop's open panel for several files, showing `startDirectory`;
// empty when cancelled.
[[nodiscard]] QCoro::Task<QStringList> openFilesPanel(QString startDirectory);
// The desktop's save panel offering `suggestedPath` (a folder and a name);
// none when cancelled.
[[nodiscard]] QCoro::Task<std::optional<QString>> saveFilePanel(QString suggestedPath);

// The panels the two functions above show; a test installs recording
// stand-ins for its own lifetime (an empty member keeps the desktop's panel).
struct FilePanels
{
    std::function<QCoro::Task<QStringList>(QString)> openFiles;
    std::function<QCoro::Task<std::optional<QString>>(QString)> saveFile;
};
class QEL_EXPORT ScopedFilePanels : common::ScopedHook<FilePanels>
{
public:
    explicit ScopedFilePanels(FilePanels panels);
};

} // namespace app

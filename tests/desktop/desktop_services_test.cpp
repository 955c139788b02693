/*
 * Runs the window service, the window manager and the tray against a real Qt window and menu, and
 * checks what they store, report and show. The shared fixture sets up English texts, one window
 * and the service bound to it, and each test adds the manager, listener or tray it needs. After
 * acting on the window a test calls settleWindow(), because window events arrive later through the
 * event loop. The delay after hiding runs on a clock that the test advances itself.
 */
#include "desktop_services.h"

#include <optional>

#include <QtCore/QDir>
#include <QtGui/QCloseEvent>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include "app_state_test_support.h"
#include "common/process_instance.h"
#include "l10n/l10n.h"
#include "l10n/localization_runtime.h"
#include "manager/tray.h"
#include "manager/window_manager.h"
#include "providers/settings_providers.h"

using namespace providers;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Lets the window system's events arrive.
void settleWindow()
{
    // Handling one event can bring on others, so the queue is worked through several times, for at
    // most 20 ms a round.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Records what the window told.
class Heard final : public common::WindowListener
{
public:
    void onWindowMinimize() override { events.append(u"minimize"_s); }
    void onWindowRestore() override { events.append(u"restore"_s); }
    void onWindowClose() override { events.append(u"close"_s); }

    QStringList events;
};

class DesktopTest : public app_state_test::AppStateTest
{
protected:
    DesktopTest()
    {
        textsInstalled.emplace(texts);
        l10n::AppLocalizations::load(l10n::LocaleTag{u"en"_s, {}, {}});
        // Zero for both sides stands for no stored size and gives the default of 680 by 580.
        const QSize size = common::initialWindowSize(0, 0);
        window.resize(size);
        window.setMinimumSize(common::minimumWindowSize);
        service.setWindow(&window);
        renderInstalled.emplace(render);
    }

    l10n::LocalizationRuntime texts;
    QQuickWindow window;
    app::QuickWindowService service;
    common::Render render{service};
    // Declared after the objects they install, so they are destroyed first and no installed
    // instance outlives its object.
    std::optional<common::ScopedInstance<l10n::LocalizationRuntime>> textsInstalled;
    std::optional<common::ScopedInstance<common::Render>> renderInstalled;
};

} // namespace

TEST_F(DesktopTest, windowOpensAtItsDefaultSizeAndItsMovesAndResizesAreStored)
{
    manager::WindowManager manager({}, &service, nullptr);
    window.show();
    settleWindow();
    EXPECT_EQ(window.size(), QSize(680, 580));
    EXPECT_EQ(window.minimumSize(), QSize(380, 400));
    EXPECT_EQ(service.isVisible(), std::optional<bool>(true));

    window.setPosition(120, 80);
    // Settling between the move and the resize lets each arrive as a change of its own.
    settleWindow();
    window.resize(700, 620);
    settleWindow();
    const models::WindowProps stored = read(windowSettingProvider);
    EXPECT_EQ(stored.left(), std::optional<double>(120));
    EXPECT_EQ(stored.top(), std::optional<double>(80));
    EXPECT_EQ(stored.width(), 700);
    EXPECT_EQ(stored.height(), 620);
}

TEST_F(DesktopTest, aStoredSizeIsUsedAndNeverBelowTheMinimum)
{
    EXPECT_EQ(common::initialWindowSize(800, 640), QSize(800, 640));
    // Each side is raised on its own: 200 becomes the minimum of 380, while 900 stays.
    EXPECT_EQ(common::initialWindowSize(200, 900), QSize(380, 900));
    // A missing width discards the stored height as well, so both sides take the default.
    EXPECT_EQ(common::initialWindowSize(0, 640), QSize(680, 580));
}

TEST_F(DesktopTest, closeIsRefusedAndMinimizeAndRestoreAreTold)
{
    Heard heard;
    service.addListener(&heard);
    window.show();
    settleWindow();

    // A Qt event starts out accepted, so a refused one shows that the service stepped in.
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    settleWindow();
    window.showNormal();
    settleWindow();
    EXPECT_EQ(heard.events, QStringList({u"close"_s, u"minimize"_s, u"restore"_s}));
    // The listener is destroyed before the service, which must not keep a pointer to it.
    service.removeListener(&heard);
}

TEST_F(DesktopTest, hiddenWindowStopsItsFramesAfterFiveSeconds)
{
    common::Window mainWindow(service, &render, {});
    window.show();
    settleWindow();
    mainWindow.hide();
    EXPECT_FALSE(window.isVisible());
    // One millisecond short of five seconds the frames still run, and the next one stops them.
    time->advance(4999ms);
    EXPECT_FALSE(service.framesStopped());
    time->advance(1ms);
    EXPECT_TRUE(service.framesStopped());
    EXPECT_TRUE(service.skipsTaskbar());

    mainWindow.show();
    EXPECT_FALSE(service.framesStopped());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DesktopTest, trayMenuMirrorsTheModelAndSurvivesARebuildFromItsOwnEntry)
{
    app::SystemTrayItem item;
    QStringList done;
    // The start action needs the tray, which doesn't exist yet while its actions are being built.
    // The pointer is filled in before any entry is triggered.
    manager::Tray *trayPointer = nullptr;
    manager::Tray tray(item, manager::TrayActions{
                                 .showWindow = [&] { done.append(u"show"_s); },
                                 // Starting rebuilds the whole menu from inside the entry.
                                 .updateStart =
                                     [&] {
        done.append(u"start"_s);
        trayPointer->update(models::TrayState({.isStart = true}));
                                 },
    });
    trayPointer = &tray;
    tray.update(models::TrayState({.mode = Mode::global, .port = 7890, .showTrayTitle = true}));
    EXPECT_EQ(item.toolTip(), u"Qel\n0 B/s\n0 B/s"_s);

    QStringList labels;
    for (QAction *action : item.menu()->actions()) {
        // Writes the menu as text, with "-" for a separator and " *" after a checked entry, so one
        // comparison covers order, wording and check marks.
        labels.append(action->isSeparator() ? u"-"_s : action->text() + (action->isChecked() ? u" *"_s : u""_s));
    }
    EXPECT_EQ(labels, QStringList({u"Show"_s, u"Start"_s, u"Speed statistics *"_s, u"-"_s, u"Smart"_s, u"Global *"_s,
                                   u"-"_s, u"Auto launch"_s, u"Copying environment variables"_s, u"-"_s, u"Exit"_s}));

    // Pictures are saved only when the variable names a folder, and no check depends on them.
    if (const QByteArray dir = qgetenv("QEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        item.menu()->popup(QPoint(0, 0));
        settleWindow();
        item.menu()->grab().save(QString::fromLocal8Bit(dir) + u"/tray-menu.png"_s);
        item.menu()->hide();
    }

    item.menu()->actions().at(1)->trigger();
    settleWindow();
    EXPECT_EQ(done, QStringList{u"start"_s});
    // The entry is looked up again because the rebuild may have replaced the earlier action.
    EXPECT_EQ(item.menu()->actions().at(1)->text(), u"Stop"_s);
    item.menu()->actions().at(0)->trigger();
    EXPECT_EQ(done, QStringList({u"start"_s, u"show"_s}));
}

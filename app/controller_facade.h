#pragma once

#include <functional>

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "enum/enum.h"
#include "qel_export.h"

namespace app {

// The pages of the home shell, for QML (`Page.UserInfo`); the same order as
// PageLabel.
namespace PageForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(Page)

enum Value {
    Dashboard,
    Profiles,
    Proxies,
    Purchase,
    Referer,
    UserInfo,
    Tools
};
Q_ENUM_NS(Value)
} // namespace PageForeign

// The outbound modes, for QML (`Modes.Global`); the same order as Mode.
namespace ModesForeign {
Q_NAMESPACE
QML_NAMED_ELEMENT(Modes)

enum Value {
    Rule,
    Global,
    Direct
};
Q_ENUM_NS(Value)
} // namespace ModesForeign

// The application controller's actions for the views. Nothing returns and
// nothing throws: each action runs through the controller's safeRun, is not
// awaited, and its result comes back as state. An action asked for while no
// controller is installed does nothing.
class QEL_EXPORT ControllerFacade final : public QObject, public common::ProcessInstance<ControllerFacade>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControllerFacade)

public:
    // Nothing installed: the process ends naming the controller facade.
    [[nodiscard]] static ControllerFacade &fallbackInstance();

    explicit ControllerFacade(QObject *parent = nullptr);
    ~ControllerFacade() override;

    // A `Page` value; anything else is ignored.
    Q_INVOKABLE void toPage(int page);
    Q_INVOKABLE void handleBackOrExit();
    Q_INVOKABLE void updateStatus(bool isStart);
    // A `Modes` value; anything else is ignored.
    Q_INVOKABLE void changeMode(int mode);
    Q_INVOKABLE void restartCore();
    Q_INVOKABLE void updateViewSize(double width, double height);
    // The first connection's retry (only while it synchronises).
    Q_INVOKABLE void retry();
    // Asks the core to collect its garbage.
    Q_INVOKABLE void requestGc();
    // The user's own update check, with the busy indicator on until the
    // outcome has been shown and closed.
    Q_INVOKABLE void checkUpdate();
    // Puts the engine controller's secret on the clipboard (never shown or
    // logged) and says so.
    Q_INVOKABLE void copyControllerSecret();
    // A transient notice at the bottom of the window.
    Q_INVOKABLE void showNotice(const QString &text);

    // The same actions for C++ view models.
    static void run(std::function<QCoro::Task<void>()> task);
    static void runNow(const std::function<void()> &action);
    static void goTo(PageLabel label);
    static void setMode(Mode mode);
    static void setRunning(bool isStart);
};

} // namespace app

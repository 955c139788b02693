#pragma once

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "qel_export.h"
#include "updater/download_manager.h"

namespace updater {

// The model behind the download's progress dialog: the bar (a fraction or
// indeterminate), the status line, and one request to close once the flow
// reaches a final state. The view binds to it; the controller feeds it the
// download manager's states.
class QEL_EXPORT UpdateProgressModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateProgressModel)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // A dialog opened after this closes after its first frame.
    Q_PROPERTY(bool hasAskedToClose READ hasAskedToClose NOTIFY closeRequested)

public:
    explicit UpdateProgressModel(QString versionLabel, QObject *parent = nullptr);

    [[nodiscard]] const QString &versionLabel() const { return _versionLabel; }
    [[nodiscard]] bool indeterminate() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] const UpdateFlowState &state() const { return _state; }
    [[nodiscard]] bool hasAskedToClose() const { return _askedToClose; }

    // Takes the flow's current state; ignored once the dialog asked to close.
    void setState(const UpdateFlowState &state);
    // What the dialog's cancel button does: it only asks the download to
    // stop; the dialog closes once the flow reports the end.
    void setCancelAction(std::function<void()> action) { _cancel = std::move(action); }
    Q_INVOKABLE void cancel()
    {
        if (_cancel) {
            _cancel();
        }
    }

Q_SIGNALS:
    void changed();
    // Once, on the first final state.
    void closeRequested();

private:
    QString _versionLabel;
    UpdateFlowState _state;
    bool _askedToClose = false;
    std::function<void()> _cancel;
};

// "<version> (<build>)", the label of the dialog and the prompts.
[[nodiscard]] QString updateVersionLabel(const AppUpdateInfo &update);

} // namespace updater

#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "enum/enum.h"
#include "providers/property_value.h"

namespace app {

// The dashboard's title-bar state: the core's status for its action (and
// the question before a restart), whether the proxy runs, and the local
// mixed port for the proxied browser.
class CoreStatusModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CoreStatusModel)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString restartQuestionKey READ restartQuestionKey NOTIFY statusChanged)
    Q_PROPERTY(bool proxyRunning READ proxyRunning NOTIFY proxyRunningChanged)

public:
    enum Status {
        Connecting,
        Connected,
        Disconnected
    };
    Q_ENUM(Status)

    explicit CoreStatusModel(QObject *parent = nullptr);
    ~CoreStatusModel() override;

    [[nodiscard]] Status status() const { return static_cast<Status>(_status.value()); }
    // The question before a forced restart (connected) or a restart.
    [[nodiscard]] QString restartQuestionKey() const;
    // The core is connected and a running time is set.
    [[nodiscard]] bool proxyRunning() const;
    // The patch's mixed port, read now.
    [[nodiscard]] static qint64 mixedPort();

    // After the user confirmed; nothing while connecting.
    Q_INVOKABLE void restartCore();

Q_SIGNALS:
    void statusChanged();
    void proxyRunningChanged();

private:
    providers::PropertyValue<CoreStatus> _status;
    providers::PropertyValue<std::optional<qint64>> _runTime;
};

} // namespace app

#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// What the about page shows of the running application: its version, as
// the package information holds it (the same the update checks use).
class AboutInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(AboutInfo)

    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit AboutInfo(QObject *parent = nullptr) : QObject(parent) { }
    ~AboutInfo() override = default;

    [[nodiscard]] static QString version();
};

} // namespace app

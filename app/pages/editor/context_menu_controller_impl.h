#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

namespace app {

// The code editor's context menu: which entries a selection offers. Copy
// and cut need a selection; paste is always there; select all needs a
// selection that is not already the whole text.
class ContextMenuControllerImpl : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(ContextMenuControllerImpl)

public:
    explicit ContextMenuControllerImpl(QObject *parent = nullptr) : QObject(parent) { }
    ~ContextMenuControllerImpl() override = default;

    // "copy", "paste", "cut", "selectAll" in that order, as offered.
    Q_INVOKABLE static QStringList entries(int selectionStart, int selectionEnd, int length);
};

} // namespace app

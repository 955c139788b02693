#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace widgets {

// The base of SystemBackBlock: one frame after it is shown in a window it
// sets the application's back block, and one turn after it leaves the window
// (or is destroyed) it clears it. Each instance blocks once and unblocks
// once; one removed before its block ran does neither.
class BackBlock : public QQuickItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackBlock)
    QML_ELEMENT
    Q_PROPERTY(bool blocking READ blocking NOTIFY blockingChanged)

public:
    explicit BackBlock(QQuickItem *parent = nullptr);
    ~BackBlock() override;

    [[nodiscard]] bool blocking() const { return _blocking; }

Q_SIGNALS:
    void blockingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void _block();
    void _release();

    QMetaObject::Connection _pendingFrame;
    bool _blocking = false;
    bool _done = false;
};

} // namespace widgets

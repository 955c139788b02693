/*
 * Runs the kit's back-block callback once the item's window has presented a frame, and its unblock
 * callback after the item leaves the window or is destroyed. `_pendingFrame`, `_blocking` and
 * `_done` mark the waiting, blocked and finished stages; `_done` is final, so a later window
 * starts nothing.
 */
#include "widgets/items/back_block.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtQuick/QQuickWindow>

#include "widgets/kit_services.h"

namespace widgets {

BackBlock::BackBlock(QQuickItem *parent) : QQuickItem(parent) { }

BackBlock::~BackBlock()
{
    _release();
}

void BackBlock::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange) {
        if (data.window && !_done && !_blocking && !_pendingFrame) {
            // frameSwapped may come from the render thread; the queued connection runs `_block` on
            // the item's own thread.
            _pendingFrame =
                connect(data.window, &QQuickWindow::frameSwapped, this, &BackBlock::_block, Qt::QueuedConnection);
            // Asks for a frame, as an idle window might not swap one.
            data.window->update();
        } else if (!data.window) {
            _release();
        }
    }
    QQuickItem::itemChange(change, data);
}

void BackBlock::_block()
{
    disconnect(_pendingFrame);
    _pendingFrame = {};
    // A call already queued still arrives after the disconnect, so a second frame or an early
    // release must be caught here.
    if (_done || _blocking) {
        return;
    }
    if (const auto &block = KitServices::instance().backBlock) {
        block();
    }
    _blocking = true;
    Q_EMIT blockingChanged();
}

void BackBlock::_release()
{
    if (_pendingFrame) {
        disconnect(_pendingFrame);
        _pendingFrame = {};
        _done = true;
        return;
    }
    if (!_blocking) {
        return;
    }
    _blocking = false;
    _done = true;
    // Taken now: the services may change before the next turn.
    if (auto unblock = KitServices::instance().unBackBlock) {
        // Queued on the application object, so it still runs when this item is being destroyed.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(unblock), Qt::QueuedConnection);
    }
}

} // namespace widgets

#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/payment_seams.h"

namespace pannel {

// The account page's sync of the account and the subscription: one at a
// time, only while signed in with a token, and every 30 minutes once armed
// until a tick finds the user signed out (it stays off for the life of
// this object). The account entry's gate owns one and its account content
// runs its refreshes through it, so one tick makes one sync.
// Not final: its QML registration derives from it.
class AccountSync : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountSync)
    Q_PROPERTY(bool syncing READ isSyncing NOTIFY syncingChanged)

public:
    explicit AccountSync(QObject *parent = nullptr);
    // Cancels the timer; a sync in flight finishes without touching this.
    ~AccountSync() override;

    // The cached account and subscription, then a sync when signed in.
    [[nodiscard]] QCoro::Task<void> loadAndSync();
    // Fetches the account and the subscription together, then makes sure
    // the subscription profile exists; nothing unless signed in with a
    // token, or while a sync runs. Never fails.
    [[nodiscard]] QCoro::Task<void> sync();
    // Starts the 30-minute timer; once.
    void arm();

    [[nodiscard]] bool isSyncing() const { return _syncing; }
    [[nodiscard]] bool isArmed() const { return _timer && _timer->isActive(); }

Q_SIGNALS:
    void syncingChanged();

private:
    static QCoro::Task<void> _loadAndSync(QPointer<AccountSync> self, PageLifetime page);
    static QCoro::Task<void> _sync(QPointer<AccountSync> self, PageLifetime page);
    void _tick();

    PageLifetime _page;
    common::Timer _timer;
    bool _syncing = false;
};

} // namespace pannel

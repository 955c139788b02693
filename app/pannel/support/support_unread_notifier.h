#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/support/support_models.h"
#include "pannel/support/ticket_service.h"
#include "providers/slice.h"
#include "qel_export.h"

namespace pannel::support {

// The stored time (epoch seconds) up to which the user has seen support's
// messages.
class SupportLastSeenStore
{
public:
    virtual ~SupportLastSeenStore() = default;
    // 0 when nothing, or nothing readable, is stored.
    [[nodiscard]] virtual QCoro::Task<qint64> read() = 0;
    virtual QCoro::Task<void> write(qint64 seconds) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

// The time as the decimal text under "support_last_seen".
class PrefsSupportLastSeenStore final : public SupportLastSeenStore
{
public:
    [[nodiscard]] QCoro::Task<qint64> read() override;
    QCoro::Task<void> write(qint64 seconds) override;
    QCoro::Task<void> clear() override;
};

// Unread when the newest ticket's last message is support's, has a time,
// and that time is later than the last-seen time.
[[nodiscard]] bool isUnread(const std::optional<SupportTicket> &newest, qint64 lastSeen);

// The unread dot of the signed-in user: true while support has written
// since the user last looked at the chat. Checked when started and every
// 60 s after, only in the foreground; every failure keeps the flag.
class QEL_EXPORT SupportUnreadNotifier final : public providers::Slice<bool>,
                                               public std::enable_shared_from_this<SupportUnreadNotifier>
{
public:
    explicit SupportUnreadNotifier(std::shared_ptr<SupportLastSeenStore> store = nullptr);
    ~SupportUnreadNotifier() override;

    [[nodiscard]] bool build() const override { return false; }
    void onUpdate(const bool &) override { }

    // Checks now (not awaited) and then every 60 s.
    void start();
    // The flag keeps its value.
    void stop();
    QCoro::Task<void> check();
    // Stores `seconds` as seen when later than the stored time.
    QCoro::Task<void> markSeen(qint64 seconds);
    // Forgets the signed-in user: stops, drops the flag and the stored time.
    QCoro::Task<void> clear();

    [[nodiscard]] bool isRunning() const { return _timer && _timer->isActive(); }

private:
    static QCoro::Task<void> _check(std::shared_ptr<SupportUnreadNotifier> self);
    static QCoro::Task<void> _markSeen(std::shared_ptr<SupportUnreadNotifier> self, qint64 seconds);

    std::shared_ptr<SupportLastSeenStore> _store;
    TicketService _tickets;
    common::Timer _timer;
    int _epoch = 0;
    std::optional<SupportTicket> _newest;
};

extern QEL_EXPORT const providers::SliceProvider<SupportUnreadNotifier> supportUnreadProvider;

} // namespace pannel::support

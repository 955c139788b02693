#include "support_unread_notifier.h"

#include "common/common_print.h"
#include "common/constants.h"
#include "common/preferences.h"
#include "pannel/support/support_constants.h"
#include "pannel/support/support_foreground.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace keys = common::preference_keys;

QCoro::Task<qint64> PrefsSupportLastSeenStore::read()
{
    const std::optional<QString> stored = co_await common::preferences().getStringByKey(keys::supportLastSeen);
    bool ok = false;
    const qint64 seconds = stored ? stored->toLongLong(&ok) : 0;
    co_return ok ? seconds : 0;
}

QCoro::Task<void> PrefsSupportLastSeenStore::write(qint64 seconds)
{
    co_await common::preferences().saveStringByKey(keys::supportLastSeen, QString::number(seconds));
}

QCoro::Task<void> PrefsSupportLastSeenStore::clear()
{
    co_await common::preferences().clearStringByKey(keys::supportLastSeen);
}

bool isUnread(const std::optional<SupportTicket> &newest, qint64 lastSeen)
{
    return newest && !newest->lastReplyIsMe && newest->lastMessageAt && lastSeen < *newest->lastMessageAt;
}

SupportUnreadNotifier::SupportUnreadNotifier(std::shared_ptr<SupportLastSeenStore> store)
    : _store(store ? std::move(store) : std::make_shared<PrefsSupportLastSeenStore>())
{ }

SupportUnreadNotifier::~SupportUnreadNotifier()
{
    if (_timer) {
        _timer->cancel();
    }
}

void SupportUnreadNotifier::start()
{
    stop();
    common::detach(check());
    _timer = common::scheduler().periodic(limits::unreadCheckInterval, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            common::detach(self->check());
        }
    });
}

void SupportUnreadNotifier::stop()
{
    if (_timer) {
        _timer->cancel();
        _timer.reset();
    }
}

QCoro::Task<void> SupportUnreadNotifier::check()
{
    return _check(shared_from_this());
}

QCoro::Task<void> SupportUnreadNotifier::markSeen(qint64 seconds)
{
    return _markSeen(shared_from_this(), seconds);
}

QCoro::Task<void> SupportUnreadNotifier::clear()
{
    auto self = shared_from_this();
    ++_epoch;
    stop();
    _newest.reset();
    setValue(false);
    try {
        co_await self->_store->clear();
    } catch (const std::exception &error) {
        common::commonPrint().log(u"support last-seen time not cleared: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
}

QCoro::Task<void> SupportUnreadNotifier::_check(std::shared_ptr<SupportUnreadNotifier> self)
{
    const int epoch = self->_epoch;
    try {
        bool foreground = true;
        try {
            foreground = co_await supportForeground()();
        } catch (...) {
            foreground = true;
        }
        if (!foreground || self->_epoch != epoch) {
            co_return;
        }
        const std::optional<QString> token = co_await supportAccessToken();
        if (!token || self->_epoch != epoch) {
            co_return;
        }
        const QList<SupportTicket> tickets = co_await self->_tickets.list(*token);
        if (self->_epoch != epoch) {
            co_return;
        }
        self->_newest = tickets.isEmpty() ? std::nullopt : std::optional<SupportTicket>(tickets.first());
        const qint64 lastSeen = co_await self->_store->read();
        if (self->_epoch != epoch) {
            co_return;
        }
        self->setValue(isUnread(self->_newest, lastSeen));
    } catch (const std::exception &error) {
        common::commonPrint().log(u"support unread check failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::debug);
    }
}

QCoro::Task<void> SupportUnreadNotifier::_markSeen(std::shared_ptr<SupportUnreadNotifier> self, qint64 seconds)
{
    const int epoch = self->_epoch;
    try {
        const qint64 stored = co_await self->_store->read();
        if (self->_epoch != epoch) {
            co_return;
        }
        const qint64 seen = std::max(seconds, stored);
        if (seen != stored) {
            co_await self->_store->write(seen);
        }
        if (self->_epoch != epoch) {
            co_return;
        }
        self->setValue(isUnread(self->_newest, seen));
    } catch (const std::exception &error) {
        common::commonPrint().log(u"support seen time not stored: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::debug);
    }
}

const providers::SliceProvider<SupportUnreadNotifier> supportUnreadProvider{
    u"supportUnreadProvider"_s, [] { return std::make_shared<SupportUnreadNotifier>(); },
    providers::SliceLifetime::container};

} // namespace pannel::support

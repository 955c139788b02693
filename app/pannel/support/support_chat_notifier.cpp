/*
 * Holds the support conversation: it shows a cached ticket first, refreshes it from the panel,
 * polls for replies and delivers queued messages in order. Fetched tickets go through _setTickets
 * and _publish, which replaces the whole state. Messages wait in `pending`, where _processQueue
 * works from the head and is started again by finished uploads. The coroutines take a shared
 * pointer to the notifier, so it outlives their suspensions. They also remember _epoch, which
 * reset() raises, and drop their results when it has changed during a wait.
 */
#include "support_chat_notifier.h"

#include <algorithm>

#include "common/api_exception.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/error_text.h"
#include "common/preferences.h"
#include "pannel/support/support_constants.h"
#include "pannel/support/support_foreground.h"
#include "pannel/support/support_unread_notifier.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace keys = common::preference_keys;

namespace {

// The panel's own words for a refusal (a message too long, a closed
// ticket), when the failure carries them.
std::optional<QString> panelReason(const std::exception_ptr &error)
{
    // The fallback is empty, so a failure without words of its own gives nullopt instead of a
    // general phrase.
    const QString reason = common::errorToMessage(error, QString()).trimmed();
    return reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
}

void logFailure(const QString &what, const std::exception_ptr &error)
{
    common::commonPrint().log(u"support: "_s + what + u": "_s + common::errorText(error), LogLevel::warning);
}

qint64 nowSeconds()
{
    return common::scheduler().nowMs() / 1000;
}

QList<qint64> uploadedIds(const PendingMessage &message)
{
    QList<qint64> ids;
    for (const PendingAttachmentPtr &attachment : message.attachments) {
        // _processQueue begins a delivery once the attachments have their ids; the 0 merely fills
        // the place of a missing one.
        ids.append(attachment->uploadedId.value_or(0));
    }
    return ids;
}

// Whether `ticket` holds `message` as the panel's copy of a delivery the
// client did not hear of.
bool holdsDelivery(const SupportTicket &ticket, const PendingMessage &message, const QSet<qint64> &knownIds)
{
    if (!ticket.message) {
        return false;
    }
    // The time window is open to both sides because the panel's clock may run ahead of or behind
    // the client's. Attachments are compared by number alone. Without knownIds, an older message
    // with the same text, say a second "hello" within the window, would pass for this delivery.
    return std::any_of(ticket.message->cbegin(), ticket.message->cend(), [&](const SupportMessage &candidate) {
        return candidate.isMe && candidate.message == message.text
               && candidate.attachments.size() == message.attachments.size()
               && candidate.createdAt >= message.createdAt - limits::duplicateWindowSeconds
               && candidate.createdAt <= message.createdAt + limits::duplicateWindowSeconds
               && !knownIds.contains(candidate.id);
    });
}

} // namespace

QCoro::Task<std::optional<QString>> PrefsSupportCacheStore::read()
{
    // Read, write and clear share one preference key, so a write replaces the ticket stored
    // before.
    co_return co_await common::preferences().getStringByKey(keys::supportChatCache);
}

QCoro::Task<void> PrefsSupportCacheStore::write(QString text)
{
    co_await common::preferences().saveStringByKey(keys::supportChatCache, text);
}

QCoro::Task<void> PrefsSupportCacheStore::clear()
{
    co_await common::preferences().clearStringByKey(keys::supportChatCache);
}

std::optional<SupportTicket> SupportChatState::latest() const
{
    if (ticketsAsc.isEmpty()) {
        return std::nullopt;
    }
    // _setTickets sorts in ascending order, so the newest ticket is last.
    return ticketsAsc.last();
}

std::shared_ptr<const SharedTimeline> SupportChatState::sharedTimeline() const
{
    // The memo sits behind a shared pointer, so this const method can fill it and copies of the
    // state reuse the result. _publish swaps in an empty memo when the tickets or pending messages
    // change.
    if (!timelineMemo->built) {
        timelineMemo->built = std::make_shared<const SharedTimeline>(SharedTimeline{timeline(), {}});
    }
    return timelineMemo->built;
}

SupportHeaderStatus SupportChatState::header() const
{
    const std::optional<SupportTicket> ticket = latest();
    if (!ticket) {
        return SupportHeaderStatus::none;
    }
    if (!ticket->isOpen()) {
        return SupportHeaderStatus::ended;
    }
    // A replyStatus of 1 on an open ticket means waiting; other values show as replied.
    return ticket->replyStatus == 1 ? SupportHeaderStatus::waiting : SupportHeaderStatus::replied;
}

SupportChatNotifier::SupportChatNotifier()
    : _cache(std::make_shared<PrefsSupportCacheStore>()),
      _seen([](qint64 seconds) { common::detach(providers::notifier(supportUnreadProvider)->markSeen(seconds)); })
{
    // The tail starts out completed; otherwise the first cache operation would wait for a
    // predecessor that does not exist.
    _cacheTail.complete({});
}

SupportChatNotifier::~SupportChatNotifier()
{
    if (_pollTimer) {
        _pollTimer->cancel();
    }
}

// Applies the change to a copy of the state and then sets that copy. Lists that `change` left
// alone still share storage with the old ones, which keeps the built timeline; a list that was
// modified or replaced has detached, and the timeline is built anew on demand. Edits made inside a
// pending message do not detach its list, so they need _touch().
template<typename Change>
void SupportChatNotifier::_publish(Change change)
{
    const SupportChatState &before = state();
    SupportChatState next = before;
    change(next);
    if (!next.ticketsAsc.isSharedWith(before.ticketsAsc) || !next.pending.isSharedWith(before.pending)) {
        next.timelineMemo = std::make_shared<SupportChatState::TimelineMemo>();
    }
    setValue(std::move(next));
}

// --- Loading and polling -------------------------------------------------

QCoro::Task<void> SupportChatNotifier::open()
{
    return _open(shared_from_this());
}

QCoro::Task<void> SupportChatNotifier::_open(Self self)
{
    const int epoch = self->_epoch;
    self->_active = true;
    // The cache is read just when nothing is loaded, so reopening the chat does not put an old
    // copy over newer tickets.
    if (self->state().ticketsAsc.isEmpty()) {
        // The result lives on the heap because the operation runs in a separate coroutine of the
        // cache queue, not in this one.
        auto cached = std::make_shared<std::optional<QString>>();
        const auto cache = self->_cache;
        // Going through the queue makes the read wait for writes and clears that were requested
        // earlier.
        const common::Completer<common::Unit> read =
            self->_enqueueCacheOp([cache, cached]() -> QCoro::Task<void> { *cached = co_await cache->read(); });
        co_await read.future();
        if (self->_epoch != epoch) {
            co_return;
        }
        if (*cached) {
            try {
                const QByteArray text = (*cached)->toUtf8();
                // Text that does not parse throws, is logged, and leaves the list empty; the
                // refresh below then supplies the ticket.
                const Json json = Json::parse(text.constData(), text.constData() + text.size());
                if (json.is_object()) {
                    const SupportTicket ticket = SupportTicket::fromJson(json);
                    self->_publish([&](SupportChatState &next) { next.ticketsAsc = {ticket}; });
                }
            } catch (const std::exception &error) {
                common::commonPrint().log(
                    u"support: the cached ticket is ignored: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
            }
        }
        // The loading mark is set just when the cache gave nothing to show.
        const bool empty = self->state().ticketsAsc.isEmpty();
        self->_publish([&](SupportChatState &next) { next.initialLoading = empty; });
    }
    auto refresh = _refreshList(self, epoch);
    co_await std::move(refresh);
    if (self->_epoch == epoch) {
        self->_publish([](SupportChatState &next) { next.initialLoading = false; });
        self->_schedule();
    }
}

QCoro::Task<void> SupportChatNotifier::_refreshList(Self self, int epoch)
{
    const std::optional<QString> token = co_await supportAccessToken();
    // A missing token ends the refresh without counting as a failure or marking the chat offline.
    if (!token || self->_epoch != epoch) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        const QList<SupportTicket> list = co_await self->_tickets.list(*token);
        if (self->_epoch != epoch) {
            co_return;
        }
        self->_serverList = list;
        // The panel has no tickets, so the loaded ones and the cached copy go too. Pending
        // messages are left in place.
        if (list.isEmpty()) {
            self->_listLoaded = true;
            self->_failures = 0;
            self->_publish([](SupportChatState &next) {
                next.ticketsAsc.clear();
                next.hasMoreHistory = false;
                next.offline = false;
            });
            const auto cache = self->_cache;
            const common::Completer<common::Unit> cleared = self->_enqueueCacheOp([cache] { return cache->clear(); });
            co_await cleared.future();
            co_return;
        }
        // The first entry of the list is taken as the newest ticket; the others are loaded on
        // request by _loadOlder.
        const SupportTicket fresh = co_await self->_tickets.detail(*token, list.first().id);
        if (self->_epoch != epoch) {
            co_return;
        }
        self->_listLoaded = true;
        self->_failures = 0;
        QList<SupportTicket> kept;
        // The state is read after the waits, since a delivery may have added a ticket meanwhile.
        // Such a ticket can be absent from a list requested before it existed, and its later
        // createdAt keeps it. An unlisted ticket that is not newer than `fresh` is dropped.
        for (const SupportTicket &loaded : self->state().ticketsAsc) {
            const bool listed = std::any_of(self->_serverList.cbegin(), self->_serverList.cend(),
                                            [&](const SupportTicket &item) { return item.id == loaded.id; });
            if (loaded.id != fresh.id && (listed || loaded.createdAt > fresh.createdAt)) {
                kept.append(loaded);
            }
        }
        kept.append(fresh);
        self->_setTickets(kept);
        self->_publish([](SupportChatState &next) { next.offline = false; });
        self->_latestChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self->_epoch == epoch) {
        logFailure(u"refresh failed"_s, failure);
        ++self->_failures;
        self->_publish([](SupportChatState &next) { next.offline = true; });
    }
}

// Sets a single timer for the next tick; the old one is cancelled first, so two polling chains
// cannot run from here.
void SupportChatNotifier::_schedule()
{
    if (_pollTimer) {
        _pollTimer->cancel();
        _pollTimer.reset();
    }
    if (!_active) {
        return;
    }
    const auto delays = std::size(limits::pollDelays);
    // The failure count picks the delay and is held at the last entry: with three delays, 0
    // failures use index 0, and 2 or 7 failures use index 2.
    const common::Duration delay = limits::pollDelays[std::min<std::size_t>(std::size_t(_failures), delays - 1)];
    // The weak pointer lets the notifier be destroyed while a timer is waiting.
    _pollTimer = common::scheduler().singleShot(delay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            common::detach(_tick(self));
        }
    });
}

QCoro::Task<void> SupportChatNotifier::_tick(Self self)
{
    if (!self->_active) {
        co_return;
    }
    const int epoch = self->_epoch;
    bool foreground = true;
    try {
        foreground = co_await supportForeground()();
    } catch (...) {
        // When the foreground check itself fails, the application counts as being in the
        // foreground, so polling goes on.
        foreground = true;
    }
    if (self->_epoch != epoch || !self->_active) {
        co_return;
    }
    // In the background the timer is renewed without a request, and the tick is not counted
    // towards the next full refresh.
    if (!foreground) {
        self->_schedule();
        co_return;
    }
    ++self->_tickCount;
    const std::optional<SupportTicket> latest = self->state().latest();
    // Most ticks fetch just the newest ticket. If fullRefreshEvery were 4, counted ticks 1 to 3
    // would do so and tick 4 would reload the list, which is how tickets made elsewhere are found.
    // Without a loaded list or a ticket, the list is fetched at once.
    if (self->_listLoaded && latest && self->_tickCount % limits::fullRefreshEvery != 0) {
        const std::optional<QString> token = co_await supportAccessToken();
        if (!token || self->_epoch != epoch) {
            co_return;
        }
        std::exception_ptr failure;
        try {
            const SupportTicket fresh = co_await self->_tickets.detail(*token, latest->id);
            if (self->_epoch != epoch) {
                co_return;
            }
            // One success brings the delay back to the shortest step.
            self->_failures = 0;
            self->_upsert(fresh);
            self->_publish([](SupportChatState &next) { next.offline = false; });
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (self->_epoch != epoch) {
                co_return;
            }
            logFailure(u"poll failed"_s, failure);
            ++self->_failures;
            self->_publish([](SupportChatState &next) { next.offline = true; });
        }
    } else {
        auto refresh = _refreshList(self, epoch);
        co_await std::move(refresh);
    }
    if (self->_epoch == epoch) {
        self->_schedule();
    }
}

// The epoch stays as it is, so a request under way still publishes its result. The _schedule()
// that follows it finds _active false and sets no timer.
void SupportChatNotifier::pause()
{
    _active = false;
    if (_pollTimer) {
        _pollTimer->cancel();
        _pollTimer.reset();
    }
}

void SupportChatNotifier::resume()
{
    // An active chat already has its polling chain; going on would start a second one.
    if (_active) {
        return;
    }
    _active = true;
    if (_pollTimer) {
        _pollTimer->cancel();
        _pollTimer.reset();
    }
    // Polls at once instead of waiting out a delay, so replies that came during the pause show up
    // soon.
    common::detach(_tick(shared_from_this()));
}

void SupportChatNotifier::_upsert(const SupportTicket &ticket)
{
    const bool listed = std::any_of(_serverList.cbegin(), _serverList.cend(),
                                    [&](const SupportTicket &item) { return item.id == ticket.id; });
    // A ticket the list does not know yet goes to the front, where the newest is expected.
    if (!listed) {
        _serverList.prepend(ticket);
    }
    QList<SupportTicket> loaded = state().ticketsAsc;
    const auto found =
        std::find_if(loaded.begin(), loaded.end(), [&](const SupportTicket &item) { return item.id == ticket.id; });
    if (found != loaded.end()) {
        *found = ticket;
    } else {
        loaded.append(ticket);
    }
    _setTickets(loaded);
    _latestChanged();
}

// Removes duplicates, sorts and publishes. For a repeated id the later entry replaces the earlier
// one, so callers decide by order which copy wins.
void SupportChatNotifier::_setTickets(const QList<SupportTicket> &tickets)
{
    QList<SupportTicket> unique;
    QHash<qint64, qsizetype> positions;
    for (const SupportTicket &ticket : tickets) {
        const auto position = positions.constFind(ticket.id);
        if (position != positions.cend()) {
            unique[*position] = ticket;
        } else {
            positions.insert(ticket.id, unique.size());
            unique.append(ticket);
        }
    }
    // Equal times fall back to the id: tickets 3 and 2 created at 20 and ticket 1 created at 30
    // end up as 2, 3, 1. From here on `positions` serves just as a set of ids, its indexes no
    // longer being valid.
    std::stable_sort(unique.begin(), unique.end(), [](const SupportTicket &a, const SupportTicket &b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    });
    // There is more history while the panel's list names a ticket that is not loaded: listed 9, 7
    // and 4 with 9 and 7 loaded gives true because of 4.
    const bool hasMore = std::any_of(_serverList.cbegin(), _serverList.cend(),
                                     [&](const SupportTicket &item) { return !positions.contains(item.id); });
    _publish([&](SupportChatState &next) {
        next.ticketsAsc = unique;
        next.hasMoreHistory = hasMore;
    });
}

void SupportChatNotifier::_latestChanged()
{
    const std::optional<SupportTicket> latest = state().latest();
    if (!latest) {
        return;
    }
    const int epoch = _epoch;
    // The text is made now, so the queued write stores the ticket as it is at this call.
    const QString text = QString::fromStdString(latest->toJson().dump());
    const auto cache = _cache;
    _enqueueCacheOp([weak = weak_from_this(), cache, epoch, text]() -> QCoro::Task<void> {
        const auto self = weak.lock();
        // Checked when the operation runs, not when it is queued: a write still waiting at reset()
        // is skipped and cannot store the former user's ticket.
        if (self && self->_epoch == epoch) {
            co_await cache->write(text);
        }
    });
    // Replies that arrive while the chat is paused are not reported as seen.
    if (_active && latest->lastMessageAt && _seen) {
        _seen(*latest->lastMessageAt);
    }
}

// Runs cache operations one after another: each waits for the completer of the one before and
// completes its own at the end. The returned completer lets a caller wait for its operation.
common::Completer<common::Unit> SupportChatNotifier::_enqueueCacheOp(std::function<QCoro::Task<void>()> operation)
{
    const common::Completer<common::Unit> previous = _cacheTail;
    const common::Completer<common::Unit> done;
    // The tail is replaced before the coroutine starts, so an operation queued from now on lines
    // up behind this one.
    _cacheTail = done;
    // The lambda captures nothing and gets its values as parameters, which are stored in the
    // coroutine frame. Captures would die with the temporary lambda while the coroutine is still
    // suspended.
    common::detach([](common::Completer<common::Unit> before, std::function<QCoro::Task<void>()> run,
                      common::Completer<common::Unit> end) -> QCoro::Task<void> {
        co_await before.future();
        try {
            co_await run();
        } catch (const std::exception &error) {
            common::commonPrint().log(u"support: cache operation failed: "_s + QString::fromUtf8(error.what()),
                                      LogLevel::warning);
        }
        // Reached after a logged failure as well; otherwise one failed write would block the
        // operations behind it.
        end.complete({});
    }(previous, std::move(operation), done));
    return done;
}

QCoro::Task<void> SupportChatNotifier::loadOlder()
{
    return _loadOlder(shared_from_this());
}

QCoro::Task<void> SupportChatNotifier::_loadOlder(Self self)
{
    const SupportChatState current = self->state();
    // loadingHistory is set before the first wait, so a second call made during a load ends here.
    if (current.loadingHistory || !current.hasMoreHistory) {
        co_return;
    }
    QSet<qint64> loaded;
    for (const SupportTicket &ticket : current.ticketsAsc) {
        loaded.insert(ticket.id);
    }
    // The list runs from newest to oldest, so the first ticket not loaded is the one just before
    // those shown: listed 9, 7, 4 with 9 loaded picks 7.
    const auto target = std::find_if(self->_serverList.cbegin(), self->_serverList.cend(),
                                     [&](const SupportTicket &ticket) { return !loaded.contains(ticket.id); });
    if (target == self->_serverList.cend()) {
        co_return;
    }
    // The id is copied because the iterator points into _serverList, which a refresh may replace
    // during the waits.
    const qint64 targetId = target->id;
    const int epoch = self->_epoch;
    self->_publish([](SupportChatState &next) { next.loadingHistory = true; });
    const std::optional<QString> token = co_await supportAccessToken();
    if (self->_epoch != epoch) {
        co_return;
    }
    if (!token) {
        self->_publish([](SupportChatState &next) { next.loadingHistory = false; });
        co_return;
    }
    try {
        const SupportTicket older = co_await self->_tickets.detail(*token, targetId);
        if (self->_epoch != epoch) {
            co_return;
        }
        // The older ticket goes in front so that, if the same ticket was loaded meanwhile, the
        // copy already in the state wins in _setTickets.
        self->_setTickets(QList<SupportTicket>{older} + self->state().ticketsAsc);
    } catch (const std::exception &error) {
        // After a failure hasMoreHistory is unchanged, so the user can ask again.
        common::commonPrint().log(u"support: older ticket not loaded: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
    if (self->_epoch == epoch) {
        self->_publish([](SupportChatState &next) { next.loadingHistory = false; });
    }
}

QCoro::Task<void> SupportChatNotifier::endSession()
{
    return _endSession(shared_from_this());
}

QCoro::Task<void> SupportChatNotifier::_endSession(Self self)
{
    const std::optional<SupportTicket> latest = self->state().latest();
    if (!latest || !latest->isOpen()) {
        co_return;
    }
    const int epoch = self->_epoch;
    const std::optional<QString> token = co_await supportAccessToken();
    if (!token || self->_epoch != epoch) {
        co_return;
    }
    // Failures of closing or reloading are not caught here; they reach whoever awaits
    // endSession().
    co_await self->_tickets.close(*token, latest->id);
    if (self->_epoch != epoch) {
        co_return;
    }
    // The ended ticket is read back from the panel instead of being altered locally, and _upsert
    // then also refreshes the cached copy.
    const SupportTicket closed = co_await self->_tickets.detail(*token, latest->id);
    if (self->_epoch == epoch) {
        self->_upsert(closed);
    }
}

void SupportChatNotifier::reset()
{
    // From here on, coroutines that are waiting see a different epoch and leave the new state
    // alone.
    ++_epoch;
    _active = false;
    if (_pollTimer) {
        _pollTimer->cancel();
        _pollTimer.reset();
    }
    _failures = 0;
    _tickCount = 0;
    _listLoaded = false;
    _serverList.clear();
    // The pictures pasted for the signed-out user go with the drafts and
    // messages that held them.
    removePastedFiles(state().draftAttachments);
    for (const PendingMessagePtr &message : state().pending) {
        removePastedFiles(message->attachments);
    }
    // The files are removed before this line because the replaced state holds the only lists used
    // to find them.
    setValue(SupportChatState{});
    const auto cache = _cache;
    // The clear joins the end of the queue, so it also removes what earlier writes stored. It is
    // not waited for.
    _enqueueCacheOp([cache] { return cache->clear(); });
}

// --- Sending ---------------------------------------------------------------

QString SupportChatNotifier::_nextLocalId()
{
    // reset() does not restart the counter, so ids are not reused for the next session's messages.
    return u"local-"_s + QString::number(_localIdCounter++);
}

void SupportChatNotifier::_touch()
{
    // The lists are copied, so watchers see the changes made in place.
    _publish([](SupportChatState &next) {
        // Building from iterators gives new storage with the same message pointers; a plain copy
        // would still be shared, and _publish would keep the old timeline.
        next.pending = QList<PendingMessagePtr>(next.pending.cbegin(), next.pending.cend());
        next.draftAttachments =
            QList<PendingAttachmentPtr>(next.draftAttachments.cbegin(), next.draftAttachments.cend());
    });
}

void SupportChatNotifier::_mark(const PendingMessagePtr &message, PendingState pendingState)
{
    message->state = pendingState;
    _touch();
}

// Serves both delivered and discarded messages; in either case the pasted pictures are no longer
// needed on disk.
void SupportChatNotifier::_removePending(const QString &localId)
{
    _publish([&](SupportChatState &next) {
        next.pending.removeIf([&](const PendingMessagePtr &message) {
            if (message->localId != localId) {
                return false;
            }
            removePastedFiles(message->attachments);
            return true;
        });
    });
}

QHash<qint64, QSet<qint64>> SupportChatNotifier::_loadedMessageIds() const
{
    QHash<qint64, QSet<qint64>> ids;
    for (const SupportTicket &ticket : state().ticketsAsc) {
        // operator[] creates the entry, so a ticket without loaded messages appears with an empty
        // set.
        QSet<qint64> &messages = ids[ticket.id];
        if (ticket.message) {
            for (const SupportMessage &message : *ticket.message) {
                messages.insert(message.id);
            }
        }
    }
    return ids;
}

QCoro::Task<void> SupportChatNotifier::send(QString text)
{
    return _send(shared_from_this(), std::move(text));
}

QCoro::Task<void> SupportChatNotifier::_send(Self self, QString text)
{
    const QString trimmed = text.trimmed();
    const QList<PendingAttachmentPtr> drafts = self->state().draftAttachments;
    // Text may be empty when there is at least one attachment.
    if (trimmed.isEmpty() && drafts.isEmpty()) {
        co_return;
    }
    auto message = std::make_shared<PendingMessage>();
    message->localId = self->_nextLocalId();
    message->text = trimmed;
    message->attachments = drafts;
    message->createdAt = nowSeconds();
    // For a message without attachments all_of gives true, so it starts as sending.
    const bool ready = std::all_of(drafts.cbegin(), drafts.cend(),
                                   [](const PendingAttachmentPtr &attachment) { return attachment->uploadedId; });
    message->state = ready ? PendingState::sending : PendingState::uploading;
    self->_publish([&](SupportChatState &next) {
        // The message takes over the same attachment objects the uploads write to, so sending
        // during an upload loses neither progress nor result.
        next.pending.append(message);
        next.draftAttachments.clear();
    });
    // If the queue is already running, this returns at once; the running loop rereads `pending`
    // and reaches the new message in turn.
    auto run = _processQueue(self);
    co_await std::move(run);
}

void SupportChatNotifier::addAttachment(const PickedFile &file)
{
    const PendingAttachmentPtr attachment = toPending(file);
    _publish([&](SupportChatState &next) { next.draftAttachments.append(attachment); });
    // The upload starts while the message is still being written, so it may be finished by the
    // time it is sent.
    _startUpload(attachment);
}

void SupportChatNotifier::removeDraftAttachment(const QString &localId)
{
    _publish([&](SupportChatState &next) {
        next.draftAttachments.removeIf([&](const PendingAttachmentPtr &attachment) {
            if (attachment->localId != localId) {
                return false;
            }
            // An upload under way holds its own pointer to the attachment, so the object stays
            // valid after leaving the draft.
            removePastedFiles({attachment});
            return true;
        });
    });
}

void SupportChatNotifier::retryAttachment(const PendingAttachmentPtr &attachment)
{
    _startUpload(attachment);
}

void SupportChatNotifier::_startUpload(const PendingAttachmentPtr &attachment)
{
    // The old outcome is cleared before the upload begins. A remaining error would make
    // _processQueue fail the message again, and a remaining id would let it go out too early.
    attachment->error = nullptr;
    attachment->progress = 0.0;
    attachment->uploadedId.reset();
    common::detach(_upload(shared_from_this(), attachment, _epoch));
}

QCoro::Task<void> SupportChatNotifier::_upload(Self self, PendingAttachmentPtr attachment, int epoch)
{
    const std::optional<QString> token = co_await supportAccessToken();
    if (self->_epoch != epoch) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        if (!token) {
            // A missing login is thrown so that it ends up in attachment->error like a failed
            // transfer.
            throw common::Error(texts::notLoggedIn);
        }
        const std::optional<SupportTicket> latest = self->state().latest();
        // The upload is tied to the newest ticket only while that is open; otherwise it is sent
        // without a ticket id.
        const std::optional<qint64> ticketId =
            latest && latest->isOpen() ? std::optional<qint64>(latest->id) : std::nullopt;
        const std::weak_ptr<SupportChatNotifier> weak = self;
        // The callback holds the notifier weakly, so a transfer does not prolong its life through
        // it. A total of 0 is skipped to avoid dividing by it; 25 of 100 bytes gives 0.25.
        TransferProgress progress = [weak, attachment, epoch](qint64 sent, qint64 total) {
            if (total > 0) {
                attachment->progress = double(sent) / double(total);
            }
            const auto owner = weak.lock();
            if (owner && owner->_epoch == epoch) {
                owner->_touch();
            }
        };
        const qint64 id =
            co_await self->_attachments.upload(*token, attachment->name, attachment->path, progress, ticketId);
        if (self->_epoch != epoch) {
            co_return;
        }
        attachment->uploadedId = id;
        attachment->progress = 1.0;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self->_epoch != epoch) {
        co_return;
    }
    if (failure) {
        logFailure(u"upload failed"_s, failure);
        attachment->error = failure;
    }
    self->_touch();
    // The queue is started after success and failure alike: the one may complete the head message,
    // the other must mark it as failed.
    common::detach(_processQueue(self));
}

QCoro::Task<void> SupportChatNotifier::_processQueue(Self self)
{
    const int epoch = self->_epoch;
    // The marker stores the epoch of the running loop, so a second start in the same session
    // returns here. A marker left from before reset() does not match and does not hold up the new
    // session.
    if (self->_queueMarker == epoch) {
        co_return;
    }
    self->_queueMarker = epoch;
    while (self->_epoch == epoch) {
        // Read again on each pass, since messages can be added or removed while a delivery is
        // awaited.
        const QList<PendingMessagePtr> pending = self->state().pending;
        if (pending.isEmpty()) {
            break;
        }
        const PendingMessagePtr head = pending.first();
        // A failed head stops the queue, which keeps the order: later messages wait until it is
        // retried or discarded.
        if (head->state == PendingState::failed) {
            break;
        }
        const auto &attachments = head->attachments;
        const auto failedUpload =
            std::find_if(attachments.cbegin(), attachments.cend(),
                         [](const PendingAttachmentPtr &attachment) { return bool(attachment->error); });
        if (failedUpload != attachments.cend()) {
            head->failure = panelReason((*failedUpload)->error);
            self->_mark(head, PendingState::failed);
            break;
        }
        // The loop ends here instead of waiting; _upload starts the queue again when it finishes.
        if (!std::all_of(attachments.cbegin(), attachments.cend(),
                         [](const PendingAttachmentPtr &attachment) { return attachment->uploadedId.has_value(); })) {
            self->_mark(head, PendingState::uploading);
            break;
        }
        head->failure.reset();
        self->_mark(head, PendingState::sending);
        auto delivery = _deliver(self, head, epoch);
        const bool delivered = co_await std::move(delivery);
        if (self->_epoch != epoch) {
            break;
        }
        if (!delivered) {
            self->_mark(head, PendingState::failed);
            break;
        }
        self->_removePending(head->localId);
    }
    // After a reset the marker may belong to a newer loop, which must keep it.
    if (self->_queueMarker == epoch) {
        self->_queueMarker.reset();
    }
}

// Gives true once the panel has the message, whether this call sent it or an earlier attempt did.
// False leaves it in the queue, where _processQueue marks it as failed if the session is
// unchanged.
QCoro::Task<bool> SupportChatNotifier::_deliver(Self self, PendingMessagePtr message, int epoch)
{
    const std::optional<QString> token = co_await supportAccessToken();
    if (!token || self->_epoch != epoch) {
        co_return false;
    }
    const QList<qint64> ids = uploadedIds(*message);
    const std::optional<SupportTicket> latest = self->state().latest();
    // Recorded before the request, so what the panel stores from now on can be told apart from
    // messages known earlier.
    message->deliveryBaseline = self->_loadedMessageIds();
    std::optional<qint64> ticketId;
    try {
        if (latest && latest->isOpen()) {
            co_await self->_tickets.reply(*token, latest->id, ids, message->text);
            ticketId = latest->id;
        } else {
            const QString subject = buildSubject(message->text, message->attachments, self->_subjectLabels);
            std::optional<qint64> created;
            std::exception_ptr createFailure;
            try {
                created = co_await self->_tickets.create(*token, ids, message->text, subject);
            } catch (...) {
                // The exception is kept for later because co_await is not allowed inside a catch
                // block, and the check that follows has to wait for the panel.
                createFailure = std::current_exception();
            }
            if (self->_epoch != epoch) {
                co_return false;
            }
            if (created) {
                ticketId = created;
            } else {
                // The panel may have made the ticket all the same.
                logFailure(u"new ticket not confirmed"_s, createFailure);
                const QList<SupportTicket> list = co_await self->_tickets.list(*token);
                if (self->_epoch != epoch) {
                    co_return false;
                }
                self->_serverList = list;
                // With no open ticket at the top there is nothing to check or reply to, so the
                // message stays for a retry.
                if (list.isEmpty() || !list.first().isOpen()) {
                    co_return false;
                }
                const qint64 newest = list.first().id;
                auto check = _alreadyDelivered(self, *token, newest, message, epoch);
                const bool found = co_await std::move(check);
                if (self->_epoch != epoch) {
                    co_return false;
                }
                // _alreadyDelivered has put the fetched ticket into the state, so the reload below
                // is not needed.
                if (found) {
                    co_return true;
                }
                // The newest ticket is open but lacks the message, so it is sent there as a reply
                // instead of creating another ticket.
                co_await self->_tickets.reply(*token, newest, ids, message->text);
                ticketId = newest;
            }
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"support: delivery failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
        message->failure = panelReason(std::current_exception());
        co_return false;
    }
    if (self->_epoch != epoch) {
        co_return false;
    }
    bool reloaded = false;
    try {
        // The branches that get this far have set ticketId; the others have returned.
        const SupportTicket fresh = co_await self->_tickets.detail(*token, *ticketId);
        if (self->_epoch != epoch) {
            co_return false;
        }
        self->_upsert(fresh);
        reloaded = true;
    } catch (const std::exception &error) {
        // A failed reload does not undo the delivery. Returning false here would offer a retry for
        // a message the panel already has.
        common::commonPrint().log(u"support: reload after delivery failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
    if (self->_epoch != epoch) {
        co_return false;
    }
    if (!reloaded) {
        // Makes the next foreground tick fetch the whole list, which also finds a ticket that was
        // just created.
        self->_listLoaded = false;
    }
    co_return true;
}

QCoro::Task<bool> SupportChatNotifier::_alreadyDelivered(Self self, QString token, qint64 ticketId,
                                                         PendingMessagePtr message, int epoch)
{
    const SupportTicket ticket = co_await self->_tickets.detail(token, ticketId);
    if (self->_epoch != epoch) {
        co_return false;
    }
    // The known ids must be taken before _upsert adds the fetched messages, or the searched copy
    // would count as known. If the baseline for ticket 5 is {11, 12} and the panel returns 11, 12
    // and 13, just 13 can match. A ticket absent from the baseline has an empty set, so its
    // messages are all candidates.
    const QHash<qint64, QSet<qint64>> baseline = message->deliveryBaseline.value_or(self->_loadedMessageIds());
    const bool found = holdsDelivery(ticket, *message, baseline.value(ticketId));
    self->_upsert(ticket);
    co_return found;
}

QCoro::Task<void> SupportChatNotifier::retry(QString localId)
{
    return _retry(shared_from_this(), std::move(localId));
}

QCoro::Task<void> SupportChatNotifier::_retry(Self self, QString localId)
{
    const int epoch = self->_epoch;
    const QList<PendingMessagePtr> pending = self->state().pending;
    const auto found = std::find_if(pending.cbegin(), pending.cend(),
                                    [&](const PendingMessagePtr &item) { return item->localId == localId; });
    if (found == pending.cend()) {
        co_return;
    }
    const PendingMessagePtr message = *found;
    const std::optional<QString> token = co_await supportAccessToken();
    if (self->_epoch != epoch) {
        co_return;
    }
    const std::optional<SupportTicket> latest = self->state().latest();
    // The panel is asked first, because an earlier attempt may have arrived although its answer
    // was lost. If this check fails, the retry goes ahead.
    if (token && latest) {
        bool delivered = false;
        try {
            auto check = _alreadyDelivered(self, *token, latest->id, message, epoch);
            delivered = co_await std::move(check);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"support: duplicate check failed: "_s + QString::fromUtf8(error.what()),
                                      LogLevel::warning);
        }
        if (self->_epoch != epoch) {
            co_return;
        }
        if (delivered) {
            self->_removePending(localId);
            auto run = _processQueue(self);
            co_await std::move(run);
            co_return;
        }
    }
    bool restarted = false;
    for (const PendingAttachmentPtr &attachment : message->attachments) {
        // Attachments that uploaded well keep their ids; those with an error are sent again.
        if (attachment->error) {
            self->_startUpload(attachment);
            restarted = true;
        }
    }
    message->failure.reset();
    // The state has to leave `failed` before the queue starts, since a failed head ends the loop
    // at once.
    self->_mark(message, restarted ? PendingState::uploading : PendingState::sending);
    auto run = _processQueue(self);
    co_await std::move(run);
}

void SupportChatNotifier::discard(const QString &localId)
{
    _removePending(localId);
    // Removing a failed head frees the messages behind it, so the queue is started again.
    common::detach(_processQueue(shared_from_this()));
}

const providers::SliceProvider<SupportChatNotifier> supportChatProvider{
    u"supportChatProvider"_s, [] { return std::make_shared<SupportChatNotifier>(); },
    providers::SliceLifetime::container};

} // namespace pannel::support

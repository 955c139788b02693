#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/scheduler.h"
#include "pannel/support/support_attachment_picker.h"
#include "pannel/support/support_models.h"
#include "pannel/support/support_pending.h"
#include "pannel/support/support_timeline.h"
#include "pannel/support/ticket_attachment_service.h"
#include "pannel/support/ticket_service.h"
#include "providers/change_test.h"
#include "providers/slice.h"
#include "qel_export.h"

namespace pannel::support {

// The cached newest ticket: the JSON text of SupportTicket::toJson.
class SupportCacheStore
{
public:
    virtual ~SupportCacheStore() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<void> write(QString text) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

// The text under "support_chat_cache".
class PrefsSupportCacheStore final : public SupportCacheStore
{
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<void> write(QString text) override;
    QCoro::Task<void> clear() override;
};

enum class SupportHeaderStatus {
    none,
    ended,
    waiting,
    replied
};

// What the chat page shows. Replaced whole on every change; every
// replacement notifies.
struct SupportChatState
{
    // The first load runs and nothing cached is shown.
    bool initialLoading = false;
    // Ascending by created_at, ties by id; one per id.
    QList<SupportTicket> ticketsAsc;
    // The server list holds a ticket that is not loaded.
    bool hasMoreHistory = false;
    bool loadingHistory = false;
    // Queued and failed outgoing messages, oldest first.
    QList<PendingMessagePtr> pending;
    // The last refresh or poll failed.
    bool offline = false;
    QList<PendingAttachmentPtr> draftAttachments;

    [[nodiscard]] std::optional<SupportTicket> latest() const;
    [[nodiscard]] SupportHeaderStatus header() const;
    [[nodiscard]] std::vector<TimelineItem> timeline() const { return buildTimeline(ticketsAsc, pending); }
    // The same, built at the first ask and shared by the copies of this
    // state that keep both lists (a new page over an unchanged conversation
    // builds nothing again).
    [[nodiscard]] std::shared_ptr<const SharedTimeline> sharedTimeline() const;

    // The timeline of `ticketsAsc` and `pending` once asked for, one for
    // every copy of this state; the notifier gives a state that takes
    // another list a new one.
    struct TimelineMemo
    {
        std::shared_ptr<const SharedTimeline> built;
    };
    std::shared_ptr<TimelineMemo> timelineMemo = std::make_shared<TimelineMemo>();
};

} // namespace pannel::support

// Every replacement of the chat state notifies: its pending messages change
// in place.
template<>
struct providers::ChangeTest<pannel::support::SupportChatState>
{
    [[nodiscard]] static bool changed(const pannel::support::SupportChatState &,
                                      const pannel::support::SupportChatState &)
    {
        return true;
    }
};

namespace pannel::support {

// The support conversation of the signed-in user: every ticket as one
// running conversation, the newest one cached, polled while the page is
// open and the application in the foreground (5, 10, 30 or 60 s by
// consecutive failures; the whole list every sixth tick, the latest ticket's
// detail otherwise), and the sending queue that delivers messages strictly
// in order, one at a time, never twice after a lost reply.
//
// Every asynchronous step remembers the epoch it started under; reset (the
// sign-out) raises it, so nothing of the previous user is published or
// cached afterwards.
class QEL_EXPORT SupportChatNotifier final : public providers::Slice<SupportChatState>,
                                             public std::enable_shared_from_this<SupportChatNotifier>
{
public:
    using SeenCallback = std::function<void(qint64)>;

    SupportChatNotifier();
    ~SupportChatNotifier() override;

    [[nodiscard]] SupportChatState build() const override { return {}; }
    void onUpdate(const SupportChatState &) override { }

    // Activates, shows the cached newest ticket when nothing is loaded,
    // refreshes fully and schedules polling.
    QCoro::Task<void> open();
    void pause();
    // When inactive: activates and ticks at once.
    void resume();
    // Loads the next older ticket of the server list.
    QCoro::Task<void> loadOlder();
    // Closes the open latest ticket and reloads it; failures reach the caller.
    QCoro::Task<void> endSession();
    // Forgets everything of the signed-in user, the files of the pictures
    // pasted into drafts and queued messages included.
    void reset();

    // Queues the text and the picked attachments as one message and runs the
    // queue; ends when that run ends (at once when a run is at work).
    QCoro::Task<void> send(QString text);
    // Adds a picked file to the draft and starts its upload.
    void addAttachment(const PickedFile &file);
    // Removes it from the draft, with the file of a pasted picture; a
    // running upload is not stopped.
    void removeDraftAttachment(const QString &localId);
    void retryAttachment(const PendingAttachmentPtr &attachment);
    // Retries a failed message: drops it when the panel has it already,
    // otherwise restarts its failed uploads and runs the queue.
    QCoro::Task<void> retry(QString localId);
    // Removes the message (with its pasted pictures) and runs the queue.
    void discard(const QString &localId);

    void setSubjectLabels(SupportSubjectLabels labels) { _subjectLabels = std::move(labels); }
    [[nodiscard]] const SupportSubjectLabels &subjectLabels() const { return _subjectLabels; }
    // Where a fresh newest message time goes; by default the unread
    // indicator's markSeen.
    void setSeenCallback(SeenCallback callback) { _seen = std::move(callback); }
    void setCacheStore(std::shared_ptr<SupportCacheStore> store) { _cache = std::move(store); }

    [[nodiscard]] bool isActive() const { return _active; }
    [[nodiscard]] int epoch() const { return _epoch; }

private:
    using Self = std::shared_ptr<SupportChatNotifier>;

    static QCoro::Task<void> _open(Self self);
    static QCoro::Task<void> _refreshList(Self self, int epoch);
    static QCoro::Task<void> _tick(Self self);
    static QCoro::Task<void> _loadOlder(Self self);
    static QCoro::Task<void> _endSession(Self self);
    static QCoro::Task<void> _send(Self self, QString text);
    static QCoro::Task<void> _upload(Self self, PendingAttachmentPtr attachment, int epoch);
    static QCoro::Task<void> _processQueue(Self self);
    static QCoro::Task<bool> _deliver(Self self, PendingMessagePtr message, int epoch);
    static QCoro::Task<bool> _alreadyDelivered(Self self, QString token, qint64 ticketId, PendingMessagePtr message,
                                               int epoch);
    static QCoro::Task<void> _retry(Self self, QString localId);

    void _schedule();
    void _upsert(const SupportTicket &ticket);
    void _setTickets(const QList<SupportTicket> &tickets);
    void _latestChanged();
    template<typename Change>
    void _publish(Change change);
    void _touch();
    void _mark(const PendingMessagePtr &message, PendingState state);
    void _startUpload(const PendingAttachmentPtr &attachment);
    void _removePending(const QString &localId);
    [[nodiscard]] QHash<qint64, QSet<qint64>> _loadedMessageIds() const;
    // Appends a cache operation to the chain; the completion ends it.
    common::Completer<common::Unit> _enqueueCacheOp(std::function<QCoro::Task<void>()> operation);
    [[nodiscard]] QString _nextLocalId();

    TicketService _tickets;
    TicketAttachmentService _attachments;
    std::shared_ptr<SupportCacheStore> _cache;
    SeenCallback _seen;
    SupportSubjectLabels _subjectLabels;

    int _epoch = 0;
    bool _active = false;
    common::Timer _pollTimer;
    int _failures = 0;
    int _tickCount = 0;
    bool _listLoaded = false;
    QList<SupportTicket> _serverList;
    common::Completer<common::Unit> _cacheTail;
    std::optional<int> _queueMarker;
    quint64 _localIdCounter = 0;
};

extern QEL_EXPORT const providers::SliceProvider<SupportChatNotifier> supportChatProvider;

} // namespace pannel::support

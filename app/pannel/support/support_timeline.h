#pragma once

#include <any>
#include <variant>
#include <vector>

#include <QtCore/QList>

#include "pannel/support/support_models.h"
#include "pannel/support/support_pending.h"
#include "qel_export.h"

namespace pannel::support {

struct MessageItem
{
    SupportMessage message;
};

struct PendingItem
{
    PendingMessagePtr pending;
};

// A time label shown before the message at `at` (epoch seconds).
struct TimeLabelItem
{
    qint64 at = 0;
};

// The divider after a closed ticket, closed at `at`.
struct SessionEndedItem
{
    qint64 at = 0;
};

using TimelineItem = std::variant<MessageItem, PendingItem, TimeLabelItem, SessionEndedItem>;

// The rows of the conversation: the messages of the tickets in ascending
// order, each closed ticket followed by its divider, then the pending
// messages. A time label goes before the first message, before any message
// more than 300 s after the one before it, and after a divider. A ticket
// without messages gives no rows at all.
[[nodiscard]] QEL_EXPORT std::vector<TimelineItem> buildTimeline(const QList<SupportTicket> &ticketsAsc,
                                                                 const QList<PendingMessagePtr> &pending);

// A timeline built once and shared by everyone who shows the same lists,
// with what a view made of it (its rows), kept as long as the timeline is.
struct SharedTimeline
{
    std::vector<TimelineItem> items;
    mutable std::any viewRows;
};

} // namespace pannel::support

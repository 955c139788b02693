#include "support_timeline.h"

#include <optional>

#include "pannel/support/support_constants.h"

namespace pannel::support {

std::vector<TimelineItem> buildTimeline(const QList<SupportTicket> &ticketsAsc, const QList<PendingMessagePtr> &pending)
{
    std::vector<TimelineItem> items;
    std::optional<qint64> previous;
    const auto labelBefore = [&](qint64 at) {
        if (!previous || at - *previous > limits::timeLabelGapSeconds) {
            items.emplace_back(TimeLabelItem{at});
        }
        previous = at;
    };
    for (const SupportTicket &ticket : ticketsAsc) {
        if (!ticket.message || ticket.message->isEmpty()) {
            continue;
        }
        for (const SupportMessage &message : *ticket.message) {
            labelBefore(message.createdAt);
            items.emplace_back(MessageItem{message});
        }
        if (!ticket.isOpen()) {
            items.emplace_back(SessionEndedItem{ticket.updatedAt});
            previous.reset();
        }
    }
    for (const PendingMessagePtr &message : pending) {
        labelBefore(message->createdAt);
        items.emplace_back(PendingItem{message});
    }
    return items;
}

} // namespace pannel::support

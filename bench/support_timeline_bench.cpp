// The support timeline over 10,000 messages, beside a floor that only copies
// the same messages into a vector.
#include <vector>

#include <benchmark/benchmark.h>

#include "pannel/support/support_timeline.h"

namespace {

using pannel::support::SupportMessage;
using pannel::support::SupportTicket;

// 100 tickets of 100 messages, every tenth message more than 300 s after the
// one before it, every other ticket closed.
QList<SupportTicket> tickets()
{
    QList<SupportTicket> list;
    qint64 at = 1'700'000'000;
    qint64 id = 1;
    for (int t = 0; t < 100; ++t) {
        SupportTicket ticket;
        ticket.id = t + 1;
        ticket.status = t % 2;
        ticket.updatedAt = at;
        QList<SupportMessage> messages;
        for (int m = 0; m < 100; ++m) {
            SupportMessage message;
            message.id = id++;
            message.message = QStringLiteral("message text of ordinary length, a sentence or two");
            at += m % 10 == 0 ? 400 : 20;
            message.createdAt = at;
            messages.append(message);
        }
        ticket.message = messages;
        list.append(ticket);
    }
    return list;
}

void copyFloor(benchmark::State &state)
{
    const QList<SupportTicket> input = tickets();
    for (auto _ : state) {
        std::vector<SupportMessage> copies;
        for (const SupportTicket &ticket : input) {
            for (const SupportMessage &message : *ticket.message) {
                copies.push_back(message);
            }
        }
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(copyFloor);

void buildTimeline(benchmark::State &state)
{
    const QList<SupportTicket> input = tickets();
    for (auto _ : state) {
        auto items = pannel::support::buildTimeline(input, {});
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(buildTimeline);

} // namespace

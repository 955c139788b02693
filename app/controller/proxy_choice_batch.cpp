/*
 * Keeps at most one choice per group and, on flush, passes them to the caller's sender.
 */
#include "controller/proxy_choice_batch.h"

#include <exception>

#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace app {

void ProxyChoiceBatch::add(const QString &groupName, const QString &proxyName)
{
    for (auto &[group, proxy] : _pending) {
        if (group == groupName) {
            proxy = proxyName;
            return;
        }
    }
    _pending.emplace_back(groupName, proxyName);
}

QCoro::Task<void> ProxyChoiceBatch::flush(Send send)
{
    // Emptying the list first lets a choice added during a suspended send wait for the next flush
    // without disturbing this loop.
    const std::vector<Choice> choices = std::exchange(_pending, {});
    for (const auto &[group, proxy] : choices) {
        try {
            co_await send(group, proxy);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"changeProxy failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
        }
    }
}

} // namespace app

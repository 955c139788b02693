#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

namespace app {

// The proxy choices waiting for their debounce: one per group, in the order
// the groups were first chosen; a newer choice in a group replaces the one
// waiting there.
class ProxyChoiceBatch
{
public:
    using Choice = std::pair<QString, QString>;
    using Send = std::function<QCoro::Task<void>(const QString &groupName, const QString &proxyName)>;

    void add(const QString &groupName, const QString &proxyName);
    [[nodiscard]] const std::vector<Choice> &pending() const { return _pending; }

    // Empties the batch and sends its choices one after the other. A failed
    // choice is logged and the others still go.
    [[nodiscard]] QCoro::Task<void> flush(Send send);

private:
    std::vector<Choice> _pending;
};

} // namespace app

#pragma once

#include <functional>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "controller.h"
#include "qel_export.h"

namespace l10n {
class AppLocalizations;
}

namespace app {

// Why the subscription reminder shows; the first that holds wins, in this order.
enum class ReminderCase {
    expired,
    expiringSoon,
    packDepleted,
    cycleDepleted,
    packLow,
    trafficLow,
};

// A plan this close to its end counts as expiring soon.
inline constexpr qint64 reminderExpiryWindowMs = 72LL * 60 * 60 * 1000;

// Whether the subscription deserves the reminder now, and why: the plan
// expired or ends within 72 hours, or the traffic is used up or at 90 % of
// a limit. None once the reminder was shown in this run, and none when
// nothing holds (no limit and no end never remind).
[[nodiscard]] std::optional<ReminderCase> decideSubscriptionReminder(const SubscriptionSnapshot &subscription,
                                                                     qint64 nowMs, bool alreadyShown);

// What the reminder dialog shows.
struct SubscriptionReminderTexts
{
    ReminderCase reminderCase = ReminderCase::trafficLow;
    QString dialogTitle;
    QString title;
    // The used and total amounts in GB with one decimal ("∞" for no limit).
    QString used;
    QString total;
    QString trafficLine;
    // "yyyy-MM-dd HH:mm" in local time, or the no-expiry text.
    QString expiry;
    QString expiryLine;
    QString advice;
    QString laterLabel;
    QString buyLabel;
};

[[nodiscard]] QEL_EXPORT SubscriptionReminderTexts subscriptionReminderTexts(const SubscriptionSnapshot &subscription,
                                                                             ReminderCase reminderCase,
                                                                             const l10n::AppLocalizations &texts);

// The reminder's life in one run: waiting, held (a subscription arrived
// before the root view was ready; only the newest waits) and shown (never
// again in this run). A subscription that arrives while signed out is
// dropped. The shown flag is set before the dialog opens, so a second
// subscription arriving meanwhile shows nothing.
class SubscriptionReminder
{
public:
    struct Hooks
    {
        // The signed-in flag at the moment a subscription arrives.
        std::function<bool()> isLoggedIn;
        // The current time in milliseconds since the epoch.
        std::function<qint64()> nowMs;
        // Shows the dialog; completes when it is closed. Without it (no
        // view) nothing is shown, and the reminder still counts as shown.
        std::function<QCoro::Task<void>(SubscriptionReminderTexts)> show;
    };

    explicit SubscriptionReminder(Hooks hooks);

    // Every subscription the root view sees; none is ignored.
    void schedule(const std::optional<SubscriptionSnapshot> &subscription);
    // The root view is ready: a held subscription is considered now.
    void setReady();
    [[nodiscard]] bool isShown() const { return _shown; }
    [[nodiscard]] bool hasPending() const { return _pending.has_value(); }

private:
    void _flush();
    QCoro::Task<void> _maybeShow(SubscriptionSnapshot subscription);

    Hooks _hooks;
    bool _ready = false;
    bool _shown = false;
    std::optional<SubscriptionSnapshot> _pending;
};

} // namespace app

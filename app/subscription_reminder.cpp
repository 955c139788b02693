/*
 * Decides whether a subscription's expiry or traffic calls for a reminder, builds the texts for it
 * and shows it at most once per SubscriptionReminder. A snapshot passed to schedule is held until
 * setReady has been called, and whichever of the two calls comes last lets _flush hand it to
 * _maybeShow. That coroutine picks the case, marks the reminder as shown and awaits the show hook.
 * The decision and the texts depend on their arguments alone, with the clock passed in as nowMs.
 */
#include "subscription_reminder.h"

#include <algorithm>
#include <exception>

#include <QtCore/QDateTime>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

constexpr double bytesPerGb = 1073741824.0;

QString gigabytes(double bytes)
{
    // Negative counts are shown as 0.0; 1610612736 bytes give "1.5".
    return QString::number(std::max(0.0, bytes) / bytesPerGb, 'f', 1);
}

} // namespace

std::optional<ReminderCase> decideSubscriptionReminder(const SubscriptionSnapshot &subscription, qint64 nowMs,
                                                       bool alreadyShown)
{
    if (alreadyShown) {
        return std::nullopt;
    }
    // Converting before adding keeps two large counters from overflowing an integer sum.
    const double used = static_cast<double>(subscription.u) + static_cast<double>(subscription.d);
    const double total = static_cast<double>(subscription.transferEnable);
    const bool limited = subscription.transferEnable > 0;
    // Testing limited first avoids a division by zero. With a limit of 50 GB this holds from 45 GB
    // on.
    const bool nearLimit = limited && used / total >= 0.9;
    const bool usedUp = limited && used >= total;
    const bool hasExpiry = subscription.expiredAt != 0;
    const qint64 expiryMs = subscription.expiredAt * 1000;
    // At the exact expiry moment the plan is not yet expired: the difference is 0, so it counts as
    // expiring soon.
    const bool expired = hasExpiry && nowMs > expiryMs;
    const bool expiringSoon = hasExpiry && !expired && expiryMs - nowMs <= reminderExpiryWindowMs;
    const bool pack = !hasExpiry;
    // Expiry goes before traffic: a plan that is both expired and used up reports expired.
    if (expired) {
        return ReminderCase::expired;
    }
    if (expiringSoon) {
        return ReminderCase::expiringSoon;
    }
    // Used-up traffic also passes the 90 % test, so this check must come before nearLimit.
    if (usedUp) {
        return pack ? ReminderCase::packDepleted : ReminderCase::cycleDepleted;
    }
    if (nearLimit) {
        return pack ? ReminderCase::packLow : ReminderCase::trafficLow;
    }
    return std::nullopt;
}

SubscriptionReminderTexts subscriptionReminderTexts(const SubscriptionSnapshot &subscription, ReminderCase reminderCase,
                                                    const l10n::AppLocalizations &texts)
{
    SubscriptionReminderTexts shown;
    shown.reminderCase = reminderCase;
    shown.dialogTitle = texts.appPlanReminderTitle();
    switch (reminderCase) {
    case ReminderCase::expired:
        shown.title = texts.appPlanExpiredTitle();
        shown.advice = texts.appPlanExpiredAdvice();
        break;
    case ReminderCase::expiringSoon:
        shown.title = texts.appPlanExpiringTitle();
        shown.advice = texts.appPlanExpiringAdvice();
        break;
    case ReminderCase::packDepleted:
        shown.title = texts.appTrafficPackDepletedTitle();
        shown.advice = texts.appTrafficPackDepletedAdvice();
        break;
    case ReminderCase::cycleDepleted:
        shown.title = texts.appTrafficCycleDepletedTitle();
        shown.advice = texts.appTrafficCycleDepletedAdvice();
        break;
    case ReminderCase::packLow:
        shown.title = texts.appTrafficPackLowTitle();
        shown.advice = texts.appTrafficPackLowAdvice();
        break;
    case ReminderCase::trafficLow:
        shown.title = texts.appTrafficLowTitle();
        shown.advice = texts.appTrafficLowAdvice();
        break;
    }
    shown.used = gigabytes(static_cast<double>(subscription.u) + static_cast<double>(subscription.d));
    // Below 1 is the same set of values the decision treats as having no limit; the two tests must
    // agree.
    shown.total =
        subscription.transferEnable < 1 ? u"∞"_s : gigabytes(static_cast<double>(subscription.transferEnable));
    shown.trafficLine = texts.appTrafficUsedOfTotal(shown.used, shown.total);
    shown.expiry =
        subscription.expiredAt != 0
            ? QDateTime::fromSecsSinceEpoch(subscription.expiredAt).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s)
            : texts.appNoExpiry();
    shown.expiryLine = texts.appExpiryTime(shown.expiry);
    shown.laterLabel = texts.appLater();
    shown.buyLabel = texts.appGoPurchase();
    return shown;
}

SubscriptionReminder::SubscriptionReminder(Hooks hooks) : _hooks(std::move(hooks)) { }

void SubscriptionReminder::schedule(const std::optional<SubscriptionSnapshot> &subscription)
{
    if (!subscription) {
        return;
    }
    // A missing hook counts as signed out. A snapshot held from an earlier call stays pending.
    if (!_hooks.isLoggedIn || !_hooks.isLoggedIn()) {
        return;
    }
    _pending = subscription;
    _flush();
}

void SubscriptionReminder::setReady()
{
    _ready = true;
    _flush();
}

void SubscriptionReminder::_flush()
{
    if (!_ready || !_pending) {
        return;
    }
    SubscriptionSnapshot subscription = std::move(*_pending);
    // Moving the value out leaves the optional engaged, so without the reset a later flush would
    // take it again.
    _pending.reset();
    common::detach(_maybeShow(std::move(subscription)));
}

QCoro::Task<void> SubscriptionReminder::_maybeShow(SubscriptionSnapshot subscription)
{
    const qint64 now = _hooks.nowMs ? _hooks.nowMs() : QDateTime::currentMSecsSinceEpoch();
    const std::optional<ReminderCase> reminderCase = decideSubscriptionReminder(subscription, now, _shown);
    // Leaving here keeps _shown false, so a later subscription can still bring up the reminder.
    if (!reminderCase) {
        co_return;
    }
    _shown = true;
    if (!_hooks.show) {
        co_return;
    }
    // A failure is only logged; _shown stays true, so the reminder is not tried again.
    try {
        auto show = _hooks.show(subscriptionReminderTexts(subscription, *reminderCase, l10n::appLocalizations()));
        co_await std::move(show);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"subscription reminder: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
}

} // namespace app

#pragma once

#include <chrono>

#include <QtCore/QString>

// Endpoint paths, intervals, limits and fixed texts of the dedicated
// machine service.

namespace pannel::dedicated::paths {

// Every dedicated path lies under this base.
inline const QString base = QStringLiteral("/api/v1/user/dedicated");
inline const QString offers = QStringLiteral("/offers");
inline const QString machines = QStringLiteral("/fetch");
inline const QString order = QStringLiteral("/order");
inline const QString renew = QStringLiteral("/renew");
inline const QString changeIp = QStringLiteral("/change-ip");
inline const QString autoRenewal = QStringLiteral("/auto-renewal");
inline const QString refundQuote = QStringLiteral("/refund-quote?machine_id=");
inline const QString refund = QStringLiteral("/refund");
inline const QString terms = QStringLiteral("/terms?language=");

} // namespace pannel::dedicated::paths

namespace pannel::dedicated::limits {

// Polling intervals the views and the watcher ask for, and the back-off cap.
inline constexpr std::chrono::milliseconds viewPolling{std::chrono::seconds(15)};
inline constexpr std::chrono::milliseconds watchPolling{std::chrono::seconds(20)};
inline constexpr std::chrono::milliseconds reclaimPolling{std::chrono::seconds(60)};
inline constexpr std::chrono::milliseconds backoffCap{std::chrono::seconds(60)};
// A machine list accepted this recently is what a view that starts shows,
// without asking the panel again.
inline constexpr std::chrono::milliseconds freshMachines{std::chrono::seconds(5)};
// A provisioning budget below one minute or above a week reads as this.
inline constexpr qint64 defaultBudgetMinutes = 30;
inline constexpr qint64 maxBudgetMinutes = 7 * 24 * 60;
// The largest magnitude an integer field reads as (2^53, what a JSON number
// holds exactly); a larger one reads as absent.
inline constexpr qint64 maxReadInteger = qint64(1) << 53;
// A machine's IP changes per month and the wait between two, by default.
inline constexpr qint64 defaultIpChangeLimit = 3;
inline constexpr qint64 defaultIpChangeCooldown = 3600;
// The watcher's deadlines: the budget plus this, or this for a refund.
inline constexpr qint64 deadlineSlackSeconds = 600;
inline constexpr qint64 goneDeadlineSeconds = 300;
inline constexpr std::chrono::milliseconds newMachineExpiry{std::chrono::minutes(40)};
// Waits before the second, third and fourth subscription refresh.
inline constexpr std::chrono::milliseconds refreshRetryDelays[] = {std::chrono::seconds(30), std::chrono::seconds(60),
                                                                   std::chrono::seconds(120)};
// An order the panel dates this much before the attempt still counts as the
// attempt's; a coarse bound, since the trade numbers decide.
inline constexpr qint64 orderCreatedSlackSeconds = 600;
// Regions shown before "Show all".
inline constexpr int collapsedRegions = 6;
// The view tickers.
inline constexpr std::chrono::milliseconds tick{std::chrono::seconds(1)};
// The tab's content: at most this wide, wide at this width and more.
inline constexpr int tabMaxContentWidth = 960;
inline constexpr int tabSideMargins = 32;
inline constexpr int tabWideWidth = 720;

} // namespace pannel::dedicated::limits

namespace pannel::dedicated::texts {

inline const QString unexpectedPrefix = QStringLiteral("Unexpected dedicated ");
inline const QString unexpectedSuffix = QStringLiteral(" response");
inline const QString unexpectedMachineList = QStringLiteral("Unexpected dedicated machine list response");
inline const QString noTradeNo = QStringLiteral("Panel did not return trade_no");
inline const QString noAutoRenewal = QStringLiteral("Panel did not return auto_renewal");
inline const QString noRefunded = QStringLiteral("Panel did not return refunded amount");
inline const QString notLoggedIn = QStringLiteral("Not logged in");

} // namespace pannel::dedicated::texts

namespace pannel::dedicated::routes {

// The pages and sheets the dedicated models open through the Navigator
// and the DialogService; the shell maps each name to its view.
inline const QString buyPage = QStringLiteral("DedicatedBuyPage");
inline const QString machinePage = QStringLiteral("DedicatedMachinePage");
inline const QString orderRecordPage = QStringLiteral("OrderRecordPage");
inline const QString paymentPage = QStringLiteral("PurchasePaymentPage");
inline const QString supportChatPage = QStringLiteral("SupportChatPage");
inline const QString loginPage = QStringLiteral("DedicatedLoginPage");
inline const QString termsSheet = QStringLiteral("DedicatedTermsSheet");
inline const QString renewSheet = QStringLiteral("DedicatedRenewSheet");
inline const QString refundSheet = QStringLiteral("DedicatedRefundSheet");
inline const QString foundOrderDialog = QStringLiteral("DedicatedFoundOrderDialog");
inline const QString changeIpDialog = QStringLiteral("DedicatedChangeIpDialog");

// Argument keys.
inline const QString offerIdArgument = QStringLiteral("offerId");
inline const QString tradeNoArgument = QStringLiteral("tradeNo");
inline const QString amountArgument = QStringLiteral("amount");
inline const QString nameArgument = QStringLiteral("name");
inline const QString kindArgument = QStringLiteral("kind");
inline const QString machineIdArgument = QStringLiteral("machineId");

} // namespace pannel::dedicated::routes

#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include "pannel/dedicated/dedicated_models.h"

// What the dedicated views show and decide about a machine: whether its IP
// may be changed now, its status tone, icon and word, traffic, elapsed time
// and remaining days, names and the short texts the cards share. Nothing
// here keeps state or reads the clock: "now" is an argument.

namespace pannel::dedicated {

enum class IpChangeBlock {
    none,
    notActive,
    limit,
    cooldown
};

struct IpChangeAvailability
{
    IpChangeBlock block = IpChangeBlock::none;
    // Changes left this month, never below 0 (0 when blocked by the limit).
    qint64 remaining = 0;
    // When the cooldown ends (cooldown only), in local time.
    std::optional<QDateTime> availableAt;
    // Midnight UTC of the first day of the next month.
    QDateTime resetsAt;
};

[[nodiscard]] IpChangeAvailability ipChangeAvailability(const DedicatedMachine &machine, const QDateTime &now);
// An IP change of the kind "lightsail" replaces only the IPv4 address.
[[nodiscard]] bool ipChangeKeepsIpv6(const QString &kind);
// The first of banned, expired, quota, manual that the list holds.
[[nodiscard]] std::optional<DedicatedBlockReason> primaryBlockReason(const QList<DedicatedBlockReason> &reasons);

enum class DedicatedTone {
    normal,
    progress,
    warning,
    danger
};

enum class DedicatedStatusLabel {
    pending,
    provisioning,
    active,
    stopped,
    expired,
    failed,
    unknown
};

struct DedicatedStatusView
{
    DedicatedTone tone = DedicatedTone::normal;
    // The name of the icon in the view kit's icon font.
    QString icon;
    DedicatedStatusLabel label = DedicatedStatusLabel::unknown;

    bool operator==(const DedicatedStatusView &) const = default;
};

[[nodiscard]] DedicatedStatusView dedicatedStatusView(const DedicatedMachine &machine);
// Used over quota, 0.0 to 1.0; 0.0 without a quota.
[[nodiscard]] double usageRatio(const DedicatedMachine &machine);
[[nodiscard]] DedicatedTone usageTone(const DedicatedMachine &machine);

// "512 B", "1.5 KB", "1 MB" (1024-based, up to PB).
[[nodiscard]] QString formatBytes(qint64 bytes);
// "4:05" below an hour, else "1:02:03"; a negative duration counts as 0.
[[nodiscard]] QString formatElapsed(std::chrono::milliseconds duration);
// Now minus the time, never negative.
[[nodiscard]] std::chrono::milliseconds elapsedSince(qint64 epochSeconds, const QDateTime &now);
[[nodiscard]] bool isOverBudget(const DedicatedProvisioning &provisioning, const QDateTime &now);
// Whole local calendar days from today to the date of the time (0 on that
// day, negative after it); none for none.
[[nodiscard]] std::optional<qint64> remainingDays(const std::optional<qint64> &epochSeconds, const QDateTime &now);

// The name without a leading "[...]" and a trailing "#3"; the name itself
// when nothing would be left.
[[nodiscard]] QString dedicatedOfferName(const QString &name);
using BytesFormatter = std::function<QString(qint64 bytes)>;
// The quota text of an offer card or a region: the region's note, else its
// bytes, else the offer's note, else (when allowed) the offer's bytes.
[[nodiscard]] QString dedicatedOfferQuotaLabel(const DedicatedOffer &offer,
                                               const std::optional<DedicatedRegion> &region,
                                               const BytesFormatter &formatter, bool allowOfferQuotaBytes = true);

// The local date, formatted like "Jan 5" in the current locale, with the
// year when it is not now's year.
[[nodiscard]] QString dedicatedShortDate(qint64 epochSeconds, const QDateTime &now);
// "AWS" for "lightsail", "Linode" for "linode", else "".
[[nodiscard]] QString dedicatedProviderName(const QString &kind);
// "Country · City" of the machine, else its offer name.
[[nodiscard]] QString dedicatedMachineTitle(const DedicatedMachine &machine,
                                            const std::optional<DedicatedCatalog> &catalog);
[[nodiscard]] QString dedicatedStageShortLabel(DedicatedStage stage);
[[nodiscard]] QString dedicatedStageLabel(DedicatedStage stage);
[[nodiscard]] QString dedicatedStatusText(DedicatedStatusLabel label);
// Why a refund is refused, by the panel's reason code.
[[nodiscard]] QString dedicatedRefundDenyText(const std::optional<QString> &denyReason);

} // namespace pannel::dedicated

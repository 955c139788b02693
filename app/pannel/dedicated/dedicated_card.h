#pragma once

#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_models.h"

// What the compact views of a machine show: the machine card of the tab
// (title, subtitle, chip, body), the reason box of a stopped or failed
// machine and the traffic bar, plus the small layout rules the dedicated
// views share (the reason box's button, the period picker's columns, the
// offer card's flags). Nothing here keeps state or reads the clock.

namespace pannel::dedicated {

// The body under a card's title row.
enum class DedicatedCardBody {
    none,
    // The stage bar (and the over-budget text).
    setup,
    usage,
    reason,
    // The usage bar over a reason box (traffic used up).
    usageAndReason
};

// The step states of the setup list.
enum class DedicatedStepState {
    done,
    current,
    todo
};

// Why a machine is stopped or failed, as its reason box shows it.
struct DedicatedReasonView
{
    DedicatedTone tone = DedicatedTone::danger;
    // The name of the icon in the view kit's icon font.
    QString icon;
    QString text;
    // Only a failed machine offers the support button.
    bool supportButton = false;

    bool operator==(const DedicatedReasonView &) const = default;
};

// The reason of a blocked or failed machine; none for other statuses.
[[nodiscard]] std::optional<DedicatedReasonView> dedicatedReason(const DedicatedMachine &machine, const QDateTime &now);

// The traffic bar: its fill, tone and label ("used" or "used / quota").
struct DedicatedUsageView
{
    double ratio = 0.0;
    DedicatedTone tone = DedicatedTone::normal;
    QString label;

    bool operator==(const DedicatedUsageView &) const = default;
};

[[nodiscard]] DedicatedUsageView dedicatedUsage(const DedicatedMachine &machine);

// Everything a machine card shows, at a time.
struct DedicatedCardView
{
    std::optional<QString> countryCode;
    // The machine's name as the panel gives it (its region without one).
    QString title;
    // The region first when the title is the name.
    QString subtitle;
    DedicatedStatusView status;
    QString statusText;
    DedicatedCardBody body = DedicatedCardBody::none;
    // The current setup stage (preparing without provisioning data).
    DedicatedStage stage = DedicatedStage::preparing;
    bool overBudget = false;
    DedicatedUsageView usage;
    std::optional<DedicatedReasonView> reason;
    // The card changes every second: set up with a known start.
    bool ticking = false;

    bool operator==(const DedicatedCardView &) const = default;
};

[[nodiscard]] DedicatedCardView dedicatedCardView(const DedicatedMachine &machine,
                                                  const std::optional<DedicatedCatalog> &catalog, const QDateTime &now);

// A reason box at least this wide carries its button at the end of its row.
inline constexpr int reasonButtonInlineWidth = 420;
[[nodiscard]] constexpr bool reasonButtonInline(double boxWidth)
{
    return boxWidth >= reasonButtonInlineWidth;
}

// The period picker: two tiles a row above three periods, else one row.
[[nodiscard]] constexpr int periodPickerColumns(int periods)
{
    return periods > 3 ? 2 : periods;
}

// The country codes of an offer's available regions in region order,
// without repeats or missing codes; the offer card draws the flags of the
// first five and counts them.
inline constexpr int offerCardFlags = 5;
[[nodiscard]] QStringList offerCountries(const DedicatedOffer &offer);

} // namespace pannel::dedicated

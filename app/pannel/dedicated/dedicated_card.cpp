/*
 * Turns a machine record into the finished values its compact card draws. dedicatedCardView
 * gathers title, subtitle, status, usage and reason from helpers here and in the display code,
 * then lets the machine's status pick which body is shown. The reason box and the usage bar can
 * also be built on their own. The time comes in as a parameter, so one call uses the same moment
 * throughout.
 */
#include "dedicated_card.h"

#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

const QString separator = u" · "_s;

QString joinParts(const QStringList &parts)
{
    // Callers pass an empty string for a part that does not apply, and dropping it here avoids a
    // stray separator: "A", "", "B" gives "A · B".
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty()) {
            kept.append(part);
        }
    }
    return kept.join(separator);
}

QString expiryText(const DedicatedMachine &machine, const QDateTime &now)
{
    if (!machine.expiredAt) {
        return {};
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const QString date = dedicatedShortDate(*machine.expiredAt, now);
    // Days are counted by local calendar date, so a machine that ran out earlier today has 0 days
    // left and still reads "expires on"; the "expired on" wording starts the next day, at -1.
    return remainingDays(machine.expiredAt, now).value_or(0) < 0 ? texts.dedicatedExpiredOn(date)
                                                                 : texts.dedicatedExpiresOn(date);
}

QString subtitleOf(const DedicatedMachine &machine, DedicatedStage stage, const QDateTime &now)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // During setup the stage and the running time replace provider and expiry; without
    // provisioning data there is no start to count from, so only the stage remains.
    if (machine.isSettingUp()) {
        return joinParts({dedicatedStageShortLabel(stage), machine.provisioning ? texts.dedicatedElapsed(formatElapsed(
                                                               elapsedSince(machine.provisioning->startedAt, now)))
                                                                                : QString()});
    }
    const QString provider = dedicatedProviderName(machine.kind);
    if (machine.status == DedicatedStatus::failed) {
        // A creation time of zero or less counts as unknown and leaves just the provider.
        return joinParts({provider, machine.createdAt > 0
                                        ? texts.dedicatedOpenedOn(dedicatedShortDate(machine.createdAt, now))
                                        : QString()});
    }
    // Auto-renewal is mentioned only while the machine is active; a blocked one with the flag set
    // shows its expiry alone.
    return joinParts(
        {provider, expiryText(machine, now),
         machine.status == DedicatedStatus::active && machine.autoRenewal ? texts.dedicatedAutoRenew() : QString()});
}

} // namespace

std::optional<DedicatedReasonView> dedicatedReason(const DedicatedMachine &machine, const QDateTime &now)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (machine.status == DedicatedStatus::failed) {
        return DedicatedReasonView{DedicatedTone::danger, u"error"_s, texts.dedicatedReasonFailed(), true};
    }
    if (machine.status != DedicatedStatus::blocked) {
        return std::nullopt;
    }
    // With several reasons the highest ranked one decides, so quota together with expired gives
    // the expired box. A blocked machine without any reason is treated as manual.
    switch (primaryBlockReason(machine.blockReasons).value_or(DedicatedBlockReason::manual)) {
    case DedicatedBlockReason::quota:
        // Without a known reset time the text receives an empty date.
        return DedicatedReasonView{DedicatedTone::danger, u"pause_circle"_s,
                                   texts.dedicatedReasonQuota(machine.quotaResetAt
                                                                  ? dedicatedShortDate(*machine.quotaResetAt, now)
                                                                  : QString()),
                                   false};
    case DedicatedBlockReason::expired:
        return DedicatedReasonView{DedicatedTone::warning, u"event_busy"_s, texts.dedicatedReasonExpired(), false};
    case DedicatedBlockReason::banned:
        return DedicatedReasonView{DedicatedTone::danger, u"block"_s, texts.dedicatedReasonBanned(), false};
    case DedicatedBlockReason::manual:
        break;
    }
    return DedicatedReasonView{DedicatedTone::danger, u"pause_circle"_s, texts.dedicatedReasonManual(), false};
}

DedicatedUsageView dedicatedUsage(const DedicatedMachine &machine)
{
    const QString used = formatBytes(machine.usedBytes);
    // A quota below 1 counts as no quota: the label shows the used amount alone. Otherwise 512 MB
    // used of 1 GB reads "512 MB / 1 GB" with a ratio of 0.5.
    return DedicatedUsageView{usageRatio(machine), usageTone(machine),
                              machine.quotaBytes < 1 ? used : used + u" / "_s + formatBytes(machine.quotaBytes)};
}

DedicatedCardView dedicatedCardView(const DedicatedMachine &machine, const std::optional<DedicatedCatalog> &catalog,
                                    const QDateTime &now)
{
    DedicatedCardView view;
    view.countryCode = machine.regionCountry;
    // Nodes of one city share their region: the panel's name tells them
    // apart, and the region leads the line under it.
    const QString region = dedicatedMachineTitle(machine, catalog);
    const QString name = machine.name.trimmed();
    view.title = name.isEmpty() ? region : name;
    view.stage = machine.provisioning ? machine.provisioning->stage : DedicatedStage::preparing;
    view.subtitle = subtitleOf(machine, view.stage, now);
    // The region is added only if it tells more than the title. "[A] Tokyo #3" strips to "Tokyo",
    // so a region that also reads "Tokyo" is left out. A machine without a name already has the
    // region as its title.
    if (!name.isEmpty() && region != dedicatedOfferName(machine.name)) {
        view.subtitle = joinParts({region, view.subtitle});
    }
    view.status = dedicatedStatusView(machine);
    view.statusText = dedicatedStatusText(view.status.label);
    view.usage = dedicatedUsage(machine);
    view.reason = dedicatedReason(machine, now);
    // Usage and reason are filled in above whatever the status; the body chosen here says which of
    // them the card lays out. The last three statuses keep the default body, none.
    switch (machine.status) {
    case DedicatedStatus::pending:
    case DedicatedStatus::provisioning:
        view.body = DedicatedCardBody::setup;
        view.overBudget = machine.provisioning && isOverBudget(*machine.provisioning, now);
        // The elapsed time in the subtitle moves with the clock only when a start is known, so
        // other cards need no regular rebuild.
        view.ticking = machine.provisioning.has_value();
        break;
    case DedicatedStatus::active:
        view.body = DedicatedCardBody::usage;
        break;
    case DedicatedStatus::blocked:
        // The usage bar joins the box only when quota is the top reason; quota together with
        // banned shows the reason alone.
        view.body = primaryBlockReason(machine.blockReasons) == DedicatedBlockReason::quota
                        ? DedicatedCardBody::usageAndReason
                        : DedicatedCardBody::reason;
        break;
    case DedicatedStatus::failed:
        view.body = DedicatedCardBody::reason;
        break;
    case DedicatedStatus::destroying:
    case DedicatedStatus::destroyed:
    case DedicatedStatus::unknown:
        break;
    }
    return view;
}

QStringList offerCountries(const DedicatedOffer &offer)
{
    QStringList countries;
    for (const DedicatedRegion &region : offer.regions) {
        // The linear search in a list, instead of a set, keeps the order of first appearance: JP,
        // US, JP gives JP, US.
        if (region.isAvailable() && region.countryCode && !region.countryCode->isEmpty()
            && !countries.contains(*region.countryCode)) {
            countries.append(*region.countryCode);
        }
    }
    return countries;
}

} // namespace pannel::dedicated

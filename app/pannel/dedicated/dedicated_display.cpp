/*
 * Derives what the dedicated machine views display: IP change availability, status chip, usage
 * ratio and tone, byte sizes, durations, dates and localized labels. The functions keep no state
 * between calls and build on each other: primaryBlockReason ranks the reasons that
 * dedicatedStatusView turns into a chip, usageTone grades the result of usageRatio, and
 * dedicatedMachineTitle relies on dedicatedOfferName. Points in time arrive as epoch seconds and
 * are compared with a caller-supplied now. Calendar days are local, except for the monthly IP
 * change reset, which follows UTC.
 */
#include "dedicated_display.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include "l10n/l10n.h"
#include "l10n/localization_runtime.h"
#include "pannel/dedicated/dedicated_region.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

// The "MMMd" and "yMMMd" skeletons of the catalogue's languages.
struct DatePatterns
{
    const char16_t *language;
    const char16_t *monthDay;
    const char16_t *yearMonthDay;
};

// These are QLocale date formats, where MMM is the short month name and quoted text is literal. 5
// March 2024 becomes "Mar 5, 2024" in English and "2024年3月5日" in Chinese.
constexpr DatePatterns datePatterns[] = {
    {u"en", u"MMM d", u"MMM d, yyyy"},
    {u"ja", u"M月d日", u"yyyy年M月d日"},
    {u"zh", u"M月d日", u"yyyy年M月d日"},
    {u"ru", u"d MMM", u"d MMM yyyy 'г'."},
};

// Matches exactly, so the language must come in lower case and without a region; null tells the
// caller to fall back.
const DatePatterns *patternsFor(const QString &language)
{
    for (const DatePatterns &patterns : datePatterns) {
        if (language == QStringView(patterns.language)) {
            return &patterns;
        }
    }
    return nullptr;
}

// Expects a value already rounded to a tenth: 3.0 gives "3" and 3.5 gives "3.5", but an unrounded
// 1.96 would come out as "2.0".
QString wholeOrOneDecimal(double value)
{
    if (value == std::floor(value)) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'f', 1);
}

} // namespace

IpChangeAvailability ipChangeAvailability(const DedicatedMachine &machine, const QDateTime &now)
{
    IpChangeAvailability availability;
    const QDate today = now.toUTC().date();
    // Going to the first of the month and adding one month also carries over the year: any day in
    // December 2024 gives 1 January 2025.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    availability.resetsAt = QDateTime(nextMonth, QTime(0, 0), Qt::UTC);
    // Set before the checks, so a blocked result carries it too. A count above the limit, say 4 of
    // 3, gives 0 and not -1.
    availability.remaining = std::max<qint64>(0, machine.ipChangeLimit - machine.ipChangeCount);
    // The checks run from the broadest obstacle to the narrowest and the first hit is reported, so
    // a stopped machine never shows a limit or cooldown. Any block reason counts, even if the
    // status still says active.
    if (machine.status != DedicatedStatus::active || !machine.blockReasons.isEmpty()) {
        availability.block = IpChangeBlock::notActive;
        return availability;
    }
    // A limit of 0 blocks here even when nothing was changed yet.
    if (machine.ipChangeCount >= machine.ipChangeLimit) {
        availability.block = IpChangeBlock::limit;
        availability.remaining = 0;
        return availability;
    }
    const qint64 nowSeconds = now.toSecsSinceEpoch();
    // A missing or zero change time means no cooldown. With a change at 1000 and a cooldown of
    // 3600 the block holds through 4599 and ends at 4600, the moment given as availableAt.
    if (machine.ipChangedAt && *machine.ipChangedAt > 0
        && nowSeconds < *machine.ipChangedAt + machine.ipChangeCooldown) {
        availability.block = IpChangeBlock::cooldown;
        availability.availableAt = QDateTime::fromSecsSinceEpoch(*machine.ipChangedAt + machine.ipChangeCooldown);
    }
    return availability;
}

bool ipChangeKeepsIpv6(const QString &kind)
{
    // An exact, case-sensitive match; other kinds give false.
    return kind == u"lightsail";
}

std::optional<DedicatedBlockReason> primaryBlockReason(const QList<DedicatedBlockReason> &reasons)
{
    // The order of this list is the ranking, whatever the order in the machine's own list: quota
    // and banned together give banned. An empty list gives no reason.
    for (const DedicatedBlockReason reason : {DedicatedBlockReason::banned, DedicatedBlockReason::expired,
                                              DedicatedBlockReason::quota, DedicatedBlockReason::manual}) {
        if (reasons.contains(reason)) {
            return reason;
        }
    }
    return std::nullopt;
}

DedicatedStatusView dedicatedStatusView(const DedicatedMachine &machine)
{
    const DedicatedStatusView stopped{DedicatedTone::danger, u"pause_circle"_s, DedicatedStatusLabel::stopped};
    switch (machine.status) {
    case DedicatedStatus::pending:
        return {DedicatedTone::progress, u"hourglass_top"_s, DedicatedStatusLabel::pending};
    case DedicatedStatus::provisioning:
        return {DedicatedTone::progress, u"autorenew"_s, DedicatedStatusLabel::provisioning};
    case DedicatedStatus::active:
        return {DedicatedTone::normal, u"check_circle"_s, DedicatedStatusLabel::active};
    case DedicatedStatus::blocked:
        // Only an expiry that ranks first gets its own chip. Quota, ban, manual and a missing
        // reason share the stopped chip, and dedicatedReason tells them apart.
        if (primaryBlockReason(machine.blockReasons) == DedicatedBlockReason::expired) {
            return {DedicatedTone::warning, u"event_busy"_s, DedicatedStatusLabel::expired};
        }
        return stopped;
    case DedicatedStatus::failed:
        return {DedicatedTone::danger, u"error"_s, DedicatedStatusLabel::failed};
    case DedicatedStatus::destroying:
    case DedicatedStatus::destroyed:
        return stopped;
    case DedicatedStatus::unknown:
        break;
    }
    return {DedicatedTone::normal, u"help_outline"_s, DedicatedStatusLabel::unknown};
}

double usageRatio(const DedicatedMachine &machine)
{
    // Also keeps the division below away from zero.
    if (machine.quotaBytes < 1) {
        return 0.0;
    }
    // Use beyond the quota fills the bar completely: 150 of 100 gives 1.0.
    return std::clamp(double(machine.usedBytes) / double(machine.quotaBytes), 0.0, 1.0);
}

DedicatedTone usageTone(const DedicatedMachine &machine)
{
    // Checked before the ratio, because a machine blocked for quota must show danger even if its
    // numbers give a low ratio or no quota at all.
    if (machine.blockReasons.contains(DedicatedBlockReason::quota)) {
        return DedicatedTone::danger;
    }
    const double ratio = usageRatio(machine);
    // Both thresholds are inclusive and the higher one has to come first: 95 of 100 is danger, 80
    // of 100 is warning.
    if (ratio >= 0.95) {
        return DedicatedTone::danger;
    }
    if (ratio >= 0.8) {
        return DedicatedTone::warning;
    }
    return DedicatedTone::normal;
}

QString formatBytes(qint64 bytes)
{
    static const QString units[] = {u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s, u"PB"_s};
    if (bytes < 1) {
        return u"0 B"_s;
    }
    double value = double(bytes);
    int divisions = 0;
    // Five divisions lead to PB, the last unit; larger amounts stay in PB, which keeps the index
    // inside the table.
    while (value >= 1024 && divisions < 5) {
        value /= 1024;
        ++divisions;
    }
    if (divisions == 0) {
        return QString::number(bytes) + u" B"_s;
    }
    const double rounded = std::round(value * 10) / 10;
    // Rounding can reach the next unit: 1048575 bytes are 1023.999 KB, which rounds to 1024 and is
    // written "1 MB" instead of "1024 KB". In PB there is no next unit, so the number stays.
    if (rounded >= 1024 && divisions < 5) {
        return u"1 "_s + units[divisions + 1];
    }
    return wholeOrOneDecimal(rounded) + u' ' + units[divisions];
}

QString formatElapsed(std::chrono::milliseconds duration)
{
    // Fractions of a second are dropped, so 59999 ms counts as 59 seconds; a negative duration
    // reads as zero.
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, u'0'); };
    // The leading field is not padded: 65 seconds give "1:05" and 3725 seconds give "1:02:05".
    if (seconds < 3600) {
        return QString::number(seconds / 60) + u':' + two(seconds % 60);
    }
    return QString::number(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
}

std::chrono::milliseconds elapsedSince(qint64 epochSeconds, const QDateTime &now)
{
    // A start ahead of the local clock gives 0 and not a negative time.
    return std::chrono::milliseconds(std::max<qint64>(0, now.toMSecsSinceEpoch() - epochSeconds * 1000));
}

bool isOverBudget(const DedicatedProvisioning &provisioning, const QDateTime &now)
{
    // Strictly more than the budget: with 30 minutes, 1800 seconds are still within it and 1801
    // are over.
    return provisioning.budgetMinutes * 60 < now.toSecsSinceEpoch() - provisioning.startedAt;
}

std::optional<qint64> remainingDays(const std::optional<qint64> &epochSeconds, const QDateTime &now)
{
    if (!epochSeconds) {
        return std::nullopt;
    }
    // Compares dates, not spans of 24 hours, with both ends in local time. At 23:50 an expiry at
    // 00:10 tomorrow is 1 day away; one earlier today gives 0 and yesterday's gives -1.
    const QDate expiry = QDateTime::fromSecsSinceEpoch(*epochSeconds).toLocalTime().date();
    return now.toLocalTime().date().daysTo(expiry);
}

QString dedicatedOfferName(const QString &name)
{
    // Strips one leading tag in square brackets and a trailing number sign with digits: "[HK] Node
    // A #12" becomes "Node A".
    static const QRegularExpression prefix(u"^\\[[^\\]]*\\]\\s*"_s);
    static const QRegularExpression suffix(u"\\s*#\\d+$"_s);
    QString stripped = name;
    stripped.remove(prefix);
    stripped.remove(suffix);
    stripped = stripped.trimmed();
    // A name made of nothing else, such as "[HK] #3", is returned unchanged so that the label is
    // not blank.
    return stripped.isEmpty() ? name : stripped;
}

QString dedicatedOfferQuotaLabel(const DedicatedOffer &offer, const std::optional<DedicatedRegion> &region,
                                 const BytesFormatter &formatter, bool allowOfferQuotaBytes)
{
    // The region's values win over the offer's, and a note wins over a byte count.
    if (region) {
        const QString note = region->quotaNote.value_or(QString()).trimmed();
        if (!note.isEmpty()) {
            return note;
        }
        if (region->quotaBytes) {
            // A region quota below 1 gives an empty label and does not fall back to the offer.
            return *region->quotaBytes < 1 ? QString() : formatter(*region->quotaBytes);
        }
        // A note that is present but blank, without a byte count, also ends the search; only a
        // region with neither field falls through to the offer.
        if (region->quotaNote) {
            return {};
        }
    }
    const QString offerNote = offer.quotaNote.trimmed();
    if (!offerNote.isEmpty()) {
        return offerNote;
    }
    // The flag holds back only the offer's byte count; its note was already returned above.
    if (!allowOfferQuotaBytes || offer.quotaBytes < 1) {
        return {};
    }
    return formatter(offer.quotaBytes);
}

QString dedicatedShortDate(qint64 epochSeconds, const QDateTime &now)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(epochSeconds).toLocalTime().date();
    const bool sameYear = date.year() == now.toLocalTime().date().year();
    const QString localeName = l10n::LocalizationRuntime::instance().currentLocaleName();
    // Cuts the locale name down to its language whichever separator it uses: "zh_CN" and "zh-Hans"
    // both give "zh".
    const QString language = localeName.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    const DatePatterns *patterns = patternsFor(language);
    QLocale locale(language);
    // Pattern and locale switch to English together; otherwise month names of one language would
    // land in the date order of another.
    if (!patterns) {
        patterns = patternsFor(u"en"_s);
        locale = QLocale(QLocale::English);
    }
    return locale.toString(date, QString::fromUtf16(sameYear ? patterns->monthDay : patterns->yearMonthDay));
}

QString dedicatedProviderName(const QString &kind)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (kind == u"lightsail") {
        return texts.dedicatedProviderLightsail();
    }
    if (kind == u"linode") {
        return texts.dedicatedProviderLinode();
    }
    // An unknown kind has no name, and the card's subtitle then drops the empty part.
    return {};
}

QString dedicatedMachineTitle(const DedicatedMachine &machine, const std::optional<DedicatedCatalog> &catalog)
{
    // dedicatedCardView compares this result with the same stripped name to avoid showing it
    // twice, so a change to the name passed here must be made there too.
    return dedicatedRegionLabel(dedicatedCityForMachine(machine, catalog), machine.regionCountry,
                                dedicatedOfferName(machine.name));
}

QString dedicatedStageShortLabel(DedicatedStage stage)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (stage) {
    case DedicatedStage::preparing:
        return texts.dedicatedStageShortPreparing();
    case DedicatedStage::creating:
        return texts.dedicatedStageShortCreating();
    case DedicatedStage::installing:
        return texts.dedicatedStageShortInstalling();
    case DedicatedStage::verifying:
        return texts.dedicatedStageShortVerifying();
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString dedicatedStageLabel(DedicatedStage stage)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (stage) {
    case DedicatedStage::preparing:
        return texts.dedicatedStagePreparing();
    case DedicatedStage::creating:
        return texts.dedicatedStageCreating();
    case DedicatedStage::installing:
        return texts.dedicatedStageInstalling();
    case DedicatedStage::verifying:
        return texts.dedicatedStageVerifying();
    }
    return {};
}

QString dedicatedStatusText(DedicatedStatusLabel label)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (label) {
    case DedicatedStatusLabel::pending:
        return texts.dedicatedStatusPending();
    case DedicatedStatusLabel::provisioning:
        return texts.dedicatedStatusProvisioning();
    case DedicatedStatusLabel::active:
        return texts.dedicatedStatusActive();
    case DedicatedStatusLabel::stopped:
        return texts.dedicatedStatusStopped();
    case DedicatedStatusLabel::expired:
        return texts.dedicatedStatusExpired();
    case DedicatedStatusLabel::failed:
        return texts.dedicatedStatusFailed();
    case DedicatedStatusLabel::unknown:
        break;
    }
    // Shared by the unknown label and values outside the enumerators.
    return texts.dedicatedStatusUnknown();
}

QString dedicatedRefundDenyText(const std::optional<QString> &denyReason)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // A missing reason matches none of the codes and ends at the general text, as does a code not
    // listed here.
    const QString reason = denyReason.value_or(QString());
    if (reason == u"already_refunded") {
        return texts.dedicatedRefundDenyAlreadyRefunded();
    }
    if (reason == u"terminated") {
        return texts.dedicatedRefundDenyTerminated();
    }
    if (reason == u"failed") {
        return texts.dedicatedRefundDenyFailed();
    }
    return texts.dedicatedRefundDenyOther();
}

} // namespace pannel::dedicated

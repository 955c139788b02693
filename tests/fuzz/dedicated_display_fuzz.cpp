// libFuzzer target: what the dedicated views make of a machine, a catalog
// and a refund quote read from the panel: the IP change rule, the status
// and usage, the texts of times, bytes, names and regions. The body is read
// as JSON; the machine, the catalog and the quote are read from it and from
// its "data", "now" (seconds) is the clock. Besides crashes it checks the
// rules' promises: changes left never below 0, a usage ratio from 0 to 1,
// elapsed time never negative, a city key of letters a to z only.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_models.h"
#include "pannel/dedicated/dedicated_region.h"

namespace {

using pannel::Json;
using namespace pannel::dedicated;

void check(bool promise)
{
    if (!promise) {
        __builtin_trap();
    }
}

void showRegion(const DedicatedRegion &region)
{
    const QString key = cityKey(region.city.value_or(QString()));
    for (const QChar c : key) {
        check(c >= u'a' && c <= u'z');
    }
    (void)dedicatedCityName(region.city);
    (void)dedicatedCountryName(region.countryCode);
    (void)dedicatedRegionLabel(region.city, region.countryCode, region.id);
}

void showMachine(const DedicatedMachine &machine, const DedicatedCatalog &catalog, const QDateTime &now)
{
    const IpChangeAvailability change = ipChangeAvailability(machine, now);
    check(change.remaining >= 0);
    check(change.block != IpChangeBlock::cooldown || change.availableAt.has_value());
    (void)ipChangeKeepsIpv6(machine.kind);
    if (const std::optional<DedicatedBlockReason> reason = primaryBlockReason(machine.blockReasons)) {
        check(machine.blockReasons.contains(*reason));
    } else {
        check(machine.blockReasons.isEmpty());
    }
    const DedicatedStatusView status = dedicatedStatusView(machine);
    (void)dedicatedStatusText(status.label);
    const double ratio = usageRatio(machine);
    check(ratio >= 0.0 && ratio <= 1.0);
    (void)usageTone(machine);
    check(!formatBytes(machine.usedBytes).isEmpty() && !formatBytes(machine.quotaBytes).isEmpty());
    if (machine.provisioning) {
        const std::chrono::milliseconds elapsed = elapsedSince(machine.provisioning->startedAt, now);
        check(elapsed.count() >= 0);
        check(!formatElapsed(elapsed).isEmpty());
        (void)isOverBudget(*machine.provisioning, now);
        (void)dedicatedStageLabel(machine.provisioning->stage);
        (void)dedicatedStageShortLabel(machine.provisioning->stage);
    }
    (void)remainingDays(machine.expiredAt, now);
    (void)remainingDays(machine.quotaResetAt, now);
    for (const std::optional<qint64> &time : {machine.expiredAt, machine.quotaResetAt, machine.ipChangedAt}) {
        if (time) {
            (void)dedicatedShortDate(*time, now);
        }
    }
    (void)dedicatedShortDate(machine.createdAt, now);
    (void)dedicatedProviderName(machine.kind);
    (void)dedicatedMachineTitle(machine, catalog);
    (void)dedicatedMachineTitle(machine, std::nullopt);
    (void)dedicatedCityForMachine(machine, catalog);
    showRegion(DedicatedRegion{.id = machine.region, .city = machine.name, .countryCode = machine.regionCountry});
}

void showCatalog(const DedicatedCatalog &catalog)
{
    for (const DedicatedOffer &offer : catalog.offers) {
        (void)dedicatedOfferName(offer.name);
        (void)dedicatedOfferQuotaLabel(offer, std::nullopt, formatBytes);
        (void)dedicatedOfferQuotaLabel(offer, std::nullopt, formatBytes, false);
        for (const DedicatedRegion &region : offer.regions) {
            (void)dedicatedOfferQuotaLabel(offer, region, formatBytes);
            showRegion(region);
        }
    }
}

void show(const Json &value, const QDateTime &now)
{
    const DedicatedCatalog catalog = DedicatedCatalog::fromJson(value);
    showCatalog(catalog);
    showMachine(DedicatedMachine::fromJson(value), catalog, now);
    (void)dedicatedRefundDenyText(DedicatedRefundQuote::fromJson(value).denyReason);
    if (const std::optional<DedicatedRegion> region = DedicatedRegion::tryParse(value)) {
        showRegion(*region);
    }
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    const Json value = Json::parse(begin, begin + size, nullptr, false);
    if (value.is_discarded()) {
        return 0;
    }
    // The clock within the years a QDateTime holds, as the system's is.
    const qint64 seconds = read::asInt(pannel::field(value, "now"), 1'767'225'600);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(std::clamp<qint64>(seconds, 0, 32'503'680'000));
    show(value, now);
    for (const Json &element : pannel::field(value, "data")) {
        show(element, now);
    }
    if (pannel::field(value, "data").is_object()) {
        show(pannel::field(value, "data"), now);
    }
    return 0;
}

// libFuzzer target: the account panel's replies. The body is read as JSON
// the way the HTTP layer reads it, then through the three readings of the
// envelope and every record reader (user info, subscription, plans, orders,
// cards, gift cards, guest configuration, dedicated machines), each over the
// data as a whole and over each of its elements. A reader may refuse a value
// with an error; it must not fail any other way.
#include <cstddef>
#include <cstdint>

#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_models.h"
#include "pannel/gift_card_model.h"
#include "pannel/order_model.h"
#include "pannel/panel_json.h"
#include "pannel/recharge_card_model.h"
#include "pannel/user_model.h"

namespace {

using pannel::Json;

template<typename Read>
void attempt(Read read)
{
    try {
        read();
    } catch (const common::Error &) {
    }
}

// A dedicated number stays where the views' sums and scalings cannot
// overflow.
void checkBounded(qint64 value)
{
    if (value > pannel::dedicated::limits::maxReadInteger || value < -pannel::dedicated::limits::maxReadInteger) {
        __builtin_trap();
    }
}

void checkBounded(const std::optional<qint64> &value)
{
    if (value) {
        checkBounded(*value);
    }
}

void readDedicated(const Json &value)
{
    using namespace pannel::dedicated;
    const DedicatedMachine machine = DedicatedMachine::fromJson(value);
    for (const qint64 number : {machine.id, machine.usedBytes, machine.quotaBytes, machine.ipChangeCount,
                                machine.ipChangeLimit, machine.ipChangeCooldown, machine.createdAt}) {
        checkBounded(number);
    }
    checkBounded(machine.quotaResetAt);
    checkBounded(machine.expiredAt);
    checkBounded(machine.ipChangedAt);
    if (machine.provisioningBudgetMinutes > limits::maxBudgetMinutes
        || (machine.provisioning && machine.provisioning->budgetMinutes > limits::maxBudgetMinutes)) {
        __builtin_trap();
    }
    if (machine.provisioning) {
        checkBounded(machine.provisioning->startedAt);
    }
    (void)DedicatedCatalog::fromJson(value);
    (void)DedicatedRefundQuote::fromJson(value);
    (void)DedicatedTerms::fromJson(value);
    (void)DedicatedRegion::tryParse(value);
    (void)parseDedicatedPrices(value);
}

void readRecords(const Json &value)
{
    attempt([&] { (void)pannel::UserInfo::fromJson(value); });
    attempt([&] { (void)pannel::UserSubscribe::fromJson(value); });
    attempt([&] { (void)pannel::GuestConfig::fromJson(value); });
    attempt([&] { (void)pannel::subscribe::Price::fromJson(value); });
    attempt([&] { (void)pannel::subscribe::SubscriptionPlan::fromJson(value); });
    attempt([&] { (void)pannel::store::Order::fromJson(value); });
    attempt([&] { (void)pannel::store::OrderPlan::fromJson(value); });
    attempt([&] {
        // A plan written for the offline plan list reads back equal.
        const pannel::store::Plan plan = pannel::store::Plan::fromJson(value);
        if (!(pannel::store::Plan::fromJson(plan.toJson()) == plan)) {
            __builtin_trap();
        }
    });
    attempt([&] { (void)pannel::GiftCardCheckResult::fromJson(value); });
    attempt([&] { (void)pannel::GiftCardRedeemResult::fromJson(value); });
    attempt([&] { (void)pannel::RechargeCardItem::fromJson(value); });
    attempt([&] { (void)pannel::RechargeCardCreateResult::fromJson(value); });
    attempt([&] { (void)pannel::RechargeCardConfig::fromJson(value); });
    attempt([&] { readDedicated(value); });
    (void)pannel::asIntOrNull(value);
    (void)pannel::readWholeNumber(value);
    (void)pannel::readLenientReal(value);
    (void)pannel::readTruncatedNumber(value);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    const Json envelope = Json::parse(begin, begin + size, nullptr, false);
    if (envelope.is_discarded()) {
        return 0;
    }
    (void)pannel::isSuccess(envelope);
    (void)pannel::envelopeMessage(envelope);
    (void)pannel::presentData(envelope);
    (void)pannel::successData(envelope, pannel::JsonKind::object);
    for (const pannel::JsonKind kind : {pannel::JsonKind::object, pannel::JsonKind::array}) {
        if (const Json *records = pannel::dataOf(envelope, kind)) {
            readRecords(*records);
            if (records->is_array()) {
                for (const Json &element : *records) {
                    readRecords(element);
                }
            }
        }
    }
    readRecords(envelope);
    (void)pannel::jsonText(envelope);
    return 0;
}

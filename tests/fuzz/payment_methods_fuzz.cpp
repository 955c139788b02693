// libFuzzer target: the payment page's readings. The body is read as JSON:
// its "data" as the panel's list of payment methods, and as the account
// record and the user configuration whose balance and gateway minimum the
// balance rule weighs against the order's amount ("amount", in yuan). A
// method kept has an integer id and a text name; the balance rule's figures
// stay within the money bound and add up.
#include <cstddef>
#include <cstdint>

#include "common/checked_number.h"
#include "pannel/payment_service.h"
#include "pannel/store/order_payment_model.h"
#include "pannel/user_model.h"

namespace {

using pannel::Json;

void check(bool promise)
{
    if (!promise) {
        __builtin_trap();
    }
}

void readMethods(const Json &list)
{
    try {
        const std::vector<pannel::PaymentMethod> methods = pannel::readPaymentMethods(list);
        check(methods.size() <= (list.is_array() || list.is_object() ? list.size() : 1));
    } catch (const common::Error &) {
    }
}

bool withinMoney(qint64 cents)
{
    return cents >= -common::maxMoneyCents && cents <= common::maxMoneyCents;
}

void weighBalance(const Json &data, double amountYuan)
{
    std::optional<pannel::UserInfo> account;
    try {
        account = pannel::UserInfo::fromJson(data);
    } catch (const common::Error &) {
    }
    const qint64 minimum = pannel::readTruncatedNumber(pannel::field(data, "payment_min_amount")).value_or(200);
    for (const bool useBalance : {false, true}) {
        const pannel::BalancePayment rule(pannel::yuanToCents(amountYuan), pannel::availableFundsCents(account),
                                          minimum, useBalance, true);
        check(withinMoney(rule.amountCents()) && withinMoney(rule.balanceCents()));
        check(rule.appliedCents() <= rule.amountCents() && rule.appliedCents() <= rule.balanceCents());
        check(rule.remainderCents() == rule.amountCents() - rule.appliedCents());
        check(!rule.canUseBalance() || rule.balanceCents() > 0);
        check(rule.amountDueCents() == (useBalance ? rule.remainderCents() : rule.amountCents()));
        (void)rule.belowMinimum();
        (void)rule.gatewayRequired();
    }
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    const Json body = Json::parse(begin, begin + size, nullptr, false);
    if (body.is_discarded()) {
        return 0;
    }
    const Json &list = pannel::field(body, "data");
    readMethods(list);
    readMethods(body);
    const Json &amount = pannel::field(body, "amount");
    const double yuan = amount.is_number() ? amount.get<double>() : 19.9;
    weighBalance(list, yuan);
    for (const Json &element : list) {
        weighBalance(element, yuan);
    }
    return 0;
}

/*
 * Keeps the choice between shared and dedicated in memory and, as a short name, in the
 * preferences. Creating the notifier starts restore(), which reads the stored name while the
 * default already serves. select() sets the value and writes it back, and its _userChose flag
 * makes a restore() that ends later leave the value alone.
 */
#include "purchase_segment.h"

#include <exception>

#include "common/future_ext.h"
#include "common/preferences.h"

using namespace Qt::StringLiterals;

namespace pannel {

QString purchaseSegmentName(PurchaseSegment segment)
{
    return segment == PurchaseSegment::dedicated ? u"dedicated"_s : u"shared"_s;
}

// The match is exact, case included: "Shared" gives none, and restore() then keeps the current
// value.
std::optional<PurchaseSegment> purchaseSegmentFromName(const QString &name)
{
    if (name == u"shared"_s) {
        return PurchaseSegment::shared;
    }
    if (name == u"dedicated"_s) {
        return PurchaseSegment::dedicated;
    }
    return std::nullopt;
}

QCoro::Task<void> PurchaseSegmentNotifier::restore()
{
    // Held weakly, so a pending read does not keep the notifier alive; it is locked only after the
    // wait.
    const std::weak_ptr<PurchaseSegmentNotifier> weak = weak_from_this();
    std::optional<QString> stored;
    try {
        auto reading = common::preferences().getStringByKey(preferenceKey);
        stored = co_await std::move(reading);
    } catch (const std::exception &) {
        co_return;
    }
    const auto self = weak.lock();
    // _userChose is tested after the wait because select() may have run during it.
    if (!self || self->_userChose || !stored) {
        co_return;
    }
    if (const auto segment = purchaseSegmentFromName(*stored)) {
        self->setValue(*segment);
    }
}

void PurchaseSegmentNotifier::select(PurchaseSegment segment)
{
    _userChose = true;
    setValue(segment);
    common::detach(common::preferences().saveStringByKey(preferenceKey, purchaseSegmentName(segment)));
}

const providers::SliceProvider<PurchaseSegmentNotifier> purchaseSegmentProvider{u"purchaseSegmentProvider"_s,
                                                                                [] {
    // restore() calls weak_from_this(), which yields a usable pointer only once a shared_ptr owns
    // the notifier.
    auto notifier = std::make_shared<PurchaseSegmentNotifier>();
    common::detach(notifier->restore());
    return notifier;
                                                                                },
                                                                                providers::SliceLifetime::container};

void selectPurchaseSegment(PurchaseSegment segment)
{
    providers::notifier(purchaseSegmentProvider)->select(segment);
}

} // namespace pannel

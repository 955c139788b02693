#pragma once

#include <memory>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/payment_seams.h"
#include "providers/slice.h"

namespace pannel {

// The member name ("shared", "dedicated") stored for a segment.
[[nodiscard]] QString purchaseSegmentName(PurchaseSegment segment);
// The segment a stored name stands for; none for any other text.
[[nodiscard]] std::optional<PurchaseSegment> purchaseSegmentFromName(const QString &name);

// The purchase page's segment, process-wide: starts on shared and takes
// the stored choice ("purchase_segment") once it has been read, unless the
// user chose a segment first.
class PurchaseSegmentNotifier final : public providers::Slice<PurchaseSegment>,
                                      public std::enable_shared_from_this<PurchaseSegmentNotifier>
{
public:
    inline static const QString preferenceKey = QStringLiteral("purchase_segment");

    [[nodiscard]] PurchaseSegment build() const override { return _value; }
    void onUpdate(const PurchaseSegment &value) override { _value = value; }

    // Reads the stored choice; applied unless the user chose meanwhile.
    // Never fails.
    QCoro::Task<void> restore();
    // The user's choice: set now, stored without waiting.
    void select(PurchaseSegment segment);
    [[nodiscard]] bool userChose() const { return _userChose; }

private:
    PurchaseSegment _value = PurchaseSegment::shared;
    bool _userChose = false;
};

// Made at first use (which starts the restore), never disposed.
extern const providers::SliceProvider<PurchaseSegmentNotifier> purchaseSegmentProvider;

// PurchaseSegmentNotifier.select on the process-wide notifier: what the
// payment completion selects with.
void selectPurchaseSegment(PurchaseSegment segment);

} // namespace pannel

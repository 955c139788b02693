#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/dedicated/dedicated_models.h"
#include "pannel/dedicated/dedicated_page_context.h"

namespace pannel::dedicated {

// The model of the refund sheet: the quote (loading, failed with Retry,
// denied with its reason, or the breakdown), and the refund itself, after
// which the machine is watched until it is gone and the balance and the
// machine list are reloaded. The sheet closes itself with the refunded
// cents; `context.page` is the sheet's own lifetime.
class DedicatedRefundSheetModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedRefundSheetModel)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ isLoadFailed NOTIFY changed)
    Q_PROPERTY(bool denied READ isDenied NOTIFY changed)
    Q_PROPERTY(QString denyText READ denyText NOTIFY changed)
    Q_PROPERTY(bool quoted READ isQuoted NOTIFY changed)
    Q_PROPERTY(QString paidText READ paidText NOTIFY changed)
    Q_PROPERTY(QString usedLabel READ usedLabel NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString feeText READ feeText NOTIFY changed)
    Q_PROPERTY(QString refundText READ refundText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)

public:
    DedicatedRefundSheetModel(DedicatedMachine machine, QString label, DedicatedPageContext context,
                              QObject *parent = nullptr);
    ~DedicatedRefundSheetModel() override;

    // Loads the quote (the sheet opened).
    void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void confirm();
    // "Not now" and "OK": the sheet closes without a refund (not while
    // the refund runs).
    Q_INVOKABLE void cancel();
    [[nodiscard]] QCoro::Task<void> confirmTask();

    [[nodiscard]] QString label() const { return _label; }
    [[nodiscard]] bool isLoading() const { return _state == State::loading; }
    [[nodiscard]] bool isLoadFailed() const { return _state == State::failed; }
    [[nodiscard]] bool isDenied() const { return _quote && !_quote->refundable; }
    [[nodiscard]] QString denyText() const;
    [[nodiscard]] bool isQuoted() const { return _quote && _quote->refundable; }
    [[nodiscard]] QString paidText() const;
    [[nodiscard]] QString usedLabel() const;
    // "−" + the used amount when it is at least 1 cent, else "".
    [[nodiscard]] QString usedText() const;
    [[nodiscard]] QString feeText() const;
    [[nodiscard]] QString refundText() const;
    [[nodiscard]] QString error() const { return _error.value_or(QString()); }
    [[nodiscard]] bool isBusy() const { return _busy; }
    // The refunded cents the sheet closed with.
    [[nodiscard]] std::optional<qint64> refundedCents() const { return _refunded; }

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    enum class State {
        loading,
        failed,
        loaded
    };
    static QCoro::Task<void> _load(QPointer<DedicatedRefundSheetModel> self, qint64 machineId, int sequence);
    static QCoro::Task<void> _confirm(QPointer<DedicatedRefundSheetModel> self, PageLifetime page, qint64 machineId);

    DedicatedMachine _machine;
    QString _label;
    DedicatedPageContext _context;
    State _state = State::loading;
    int _sequence = 0;
    std::optional<DedicatedRefundQuote> _quote;
    std::optional<QString> _error;
    bool _busy = false;
    std::optional<qint64> _refunded;
};

} // namespace pannel::dedicated

#pragma once

#include <memory>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "analytics/operations_io.h"
#include "common/future_ext.h"
#include "common/scheduler.h"

namespace analytics {

// The usage statistics of this installation: it loads or makes the
// identity, registers it at every start (retrying after 5, 10, 20, 40, 80
// and 160 s), and while a user is signed in sends a heartbeat at once and
// then every 57 to 60 s, with the network observation when a direct path
// was verified. At most one heartbeat runs and one more waits behind it.
// Nothing of it is shown to the user, and no failure leaves it.
class OperationsService
{
public:
    OperationsService(std::shared_ptr<OperationsStore> store, std::shared_ptr<OperationsApi> api,
                      std::shared_ptr<OperationsNetworkProbe> probe, QString version, qint64 buildNumber);
    ~OperationsService();
    OperationsService(const OperationsService &) = delete;
    OperationsService &operator=(const OperationsService &) = delete;

    // The start, shared by every caller; never fails.
    [[nodiscard]] QCoro::Task<void> start();
    void setLoggedIn(bool value);
    void networkChanged();
    void resume();
    void dispose();

    [[nodiscard]] bool isRegistered() const { return _state->registered; }
    // True while a heartbeat is being written, sent or answered.
    [[nodiscard]] bool isSendingHeartbeat() const { return _state->heartbeatInFlight; }
    [[nodiscard]] std::optional<OperationsIdentity> identity() const { return _state->identity; }

private:
    struct State
    {
        std::shared_ptr<OperationsStore> store;
        std::shared_ptr<OperationsApi> api;
        std::shared_ptr<OperationsNetworkProbe> probe;
        QString version;
        qint64 buildNumber = 0;

        std::optional<OperationsIdentity> identity;
        std::optional<OperationsObservation> observation;
        bool signedIn = false;
        bool disposed = false;
        bool registered = false;
        bool registering = false;
        bool heartbeatInFlight = false;
        bool heartbeatPending = false;
        bool observing = false;
        int heartbeatEpoch = 0;
        int observationGeneration = 0;
        int observationFailures = 0;
        std::optional<qint64> nextObservationAtMs;
        int registrationFailures = 0;
        QString pendingReason;
        common::Timer heartbeatTimer;
        common::Timer retryTimer;
        std::optional<common::Completer<common::Unit>> startOperation;
    };
    using Shared = std::shared_ptr<State>;

    static QCoro::Task<void> _runStart(Shared state, common::Completer<common::Unit> done);
    static QCoro::Task<void> _register(Shared state);
    static void _requestRegistrationRetry(Shared state);
    static QCoro::Task<void> _retryFired(Shared state);
    static QCoro::Task<void> _heartbeat(Shared state);
    static void _scheduleHeartbeat(Shared state);
    static QCoro::Task<void> _observe(Shared state);
    static QCoro::Task<void> _heartbeatRound(Shared state);
    static QCoro::Task<void> _replaceIdentity(Shared state);
    static void _networkChanged(const Shared &state);
    [[nodiscard]] static Json _registerBody(const State &state);
    [[nodiscard]] static Json _heartbeatBody(const State &state, qint64 sequence);

    Shared _state;
};

// The root state's creation of the statistics: the identity store, the
// client whose origin is the account panel's (after its discovery), the
// probe over the host's channel and the service with this build's version
// and number; then the sign-in flag and the start. None when the store
// cannot be made; never fails.
[[nodiscard]] QCoro::Task<std::shared_ptr<OperationsService>> initializeOperations(bool signedIn);

// The account panel's origin as an address, once discovery has ended.
[[nodiscard]] QCoro::Task<QUrl> panelOrigin();

} // namespace analytics

#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/api_exception.h"
#include "pannel/user_model.h"
#include "pannel/user_service.h"
#include "providers/slice.h"
#include "qel_export.h"

// The signed-in user's account record and subscription: two slices that
// live for the whole process (they have no mirror, and their operations
// outlive any watcher). Their notifiers load the values from the local
// cache, fetch them from the panel, store each fetched value back and clear
// them at sign-out. A signed-in fetch reads the access token from the
// credential store at the moment it is made.

namespace pannel {

struct UserInfoState
{
    std::optional<UserInfo> userInfo;
    bool isLoading = false;

    bool operator==(const UserInfoState &) const = default;

    // `clearUserInfo` drops the record; otherwise an absent `userInfo` or
    // `isLoading` keeps the old value.
    [[nodiscard]] UserInfoState copyWith(bool clearUserInfo = false, std::optional<bool> loading = std::nullopt,
                                         std::optional<UserInfo> info = std::nullopt) const;
};

struct UserSubscribeState
{
    bool isLoading = false;
    std::optional<UserSubscribe> subscription;

    bool operator==(const UserSubscribeState &) const = default;

    // An absent value keeps the old one: a subscription is removed only by
    // building a new state.
    [[nodiscard]] UserSubscribeState copyWith(std::optional<bool> loading = std::nullopt,
                                              std::optional<UserSubscribe> value = std::nullopt) const;
};

class UserInfoNotifier final : public providers::Slice<UserInfoState>,
                               public std::enable_shared_from_this<UserInfoNotifier>
{
public:
    [[nodiscard]] UserInfoState build() const override { return {}; }
    void onUpdate(const UserInfoState &) override { }

    // Sets the record cached under "user_info", when one is. A cached value
    // that does not read fails the task.
    QCoro::Task<void> loadUserInfo();
    // Fetches the record with the stored access token (nothing without one)
    // and caches it. A fetch started before clearUserInfo drops its result.
    // Never fails: a failure keeps the old record.
    QCoro::Task<void> fetchUserInfo();
    // Drops the record, keeping the loading flag, and makes fetches in
    // flight stale.
    void clearUserInfo();

    [[nodiscard]] int fetchEpoch() const { return _fetchEpoch; }

private:
    UserService _service;
    int _fetchEpoch = 0;
};

class UserSubscribeNotifier final : public providers::Slice<UserSubscribeState>,
                                    public std::enable_shared_from_this<UserSubscribeNotifier>
{
public:
    using Result = common::FetchResult<UserSubscribe>;

    [[nodiscard]] UserSubscribeState build() const override { return {}; }
    void onUpdate(const UserSubscribeState &) override { }

    // Sets the subscription cached under "user_subscribe" when it reads;
    // anything else leaves the state as it is. Never fails.
    QCoro::Task<void> loadSubscription();
    // Fetches the subscription with the stored access token, caches it and
    // reconciles the subscription profile with its plan (not awaited).
    // Without a token: no request, authorisation invalid (401). On a 401 or
    // 403 the subscription is dropped; any other failure keeps it. A fetch
    // that ends after clearSubscription sets nothing, caches nothing and
    // gives a transient result. Never fails.
    QCoro::Task<Result> fetchSubscription();
    // Drops the subscription, keeping the loading flag, and makes fetches in
    // flight stale.
    void clearSubscription();

    [[nodiscard]] int fetchEpoch() const { return _fetchEpoch; }

private:
    static QCoro::Task<Result> _fetch(std::shared_ptr<UserSubscribeNotifier> self);
    // Records the plan, or replaces the profile after a change of plan.
    // Never fails.
    static QCoro::Task<void> _reconcileProfileWithPlan(UserSubscribe subscription);
    void _endLoading();

    UserService _service;
    int _fetchEpoch = 0;
    // Fetches in flight: the loading flag goes off when the last one ends.
    int _inFlight = 0;
};

extern QEL_EXPORT const providers::SliceProvider<UserInfoNotifier> userInfoProvider;
extern QEL_EXPORT const providers::SliceProvider<UserSubscribeNotifier> userSubscribeProvider;

// The account half of the sign-out's session clearing: the record and the
// subscription of the process-wide container.
void clearAccountState();

} // namespace pannel

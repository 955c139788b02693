/*
 * Holds the state behind an account page: texts computed from the user and subscription providers,
 * and the actions the page can start, such as top-up, setting changes, syncing and sign-out.
 * `attach` comes first, since it supplies the dialogs, messages and navigator and starts listening
 * to both providers; a change in either recomputes the texts and emits `changed`. The actions are
 * coroutines, with plain methods that start them detached. Setting changes and top-ups each keep a
 * busy flag and check, after the server's reply, that the model and the page are still there.
 */
#include "account_content_model.h"

#include <cmath>

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include "common/api_exception.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "enum/enum_info.h"
#include "l10n/l10n.h"
#include "pannel/choice_model.h"
#include "pannel/order_service.h"
#include "pannel/panel_json.h"
#include "pannel/pay_order.h"
#include "pannel/payment_order_kind.h"
#include "pannel/recharge_card_model.h"
#include "pannel/subscription_sync.h"
#include "pannel/traffic_text.h"
#include "pannel/user_service.h"
#include "pannel/user_state.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// The smallest top-up, in cents.
constexpr qint64 minimumTopUpCents = 1000;
// Keys that identify a dialog's buttons in its answer. The labels are localised separately, so
// comparing keys works in any language.
const QString signOutKey = u"logout"_s;
const QString cancelKey = u"cancel"_s;
const QString confirmKey = u"confirm"_s;

} // namespace

QString accountExpiryText(std::optional<qint64> seconds, qint64 nowMs)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // A missing time and 0 both mean that the plan does not expire.
    if (!seconds || *seconds == 0) {
        return texts.userCenterNoExpiry();
    }
    // The expiry is in seconds and the clock in milliseconds: 1700000000 is compared as
    // 1700000000000. A time equal to now does not count as expired yet.
    if (*seconds * 1000 < nowMs) {
        return texts.userCenterPlanExpired();
    }
    return QDateTime::fromSecsSinceEpoch(*seconds).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

AccountValues accountValuesOf(const std::optional<UserInfo> &info, const std::optional<UserSubscribe> &subscription,
                              qint64 nowMs)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    AccountValues values;
    const QString email = info ? info->email : QString();
    values.email = email;
    // An email starting with "b" gives "B"; without an email the letter is "U".
    values.avatarLetter = email.isEmpty() ? u"U"_s : email.left(1).toUpper();
    values.planTag = texts.userCenterPlanTag(subscription ? subscription->plan.name : texts.unknown());
    // The user's own expiry counts only without a subscription. A subscription's time is taken
    // even when it is 0, which then reads as no expiry.
    const std::optional<qint64> expiry =
        subscription ? std::optional<qint64>(subscription->expiredAt) : (info ? info->expiredAt : std::nullopt);
    const QString expiryText = accountExpiryText(expiry, nowMs);
    // The case is recognised by comparing the localised text, so an expired plan takes the same
    // wording as a dated one.
    values.expiryTag = expiryText == texts.userCenterNoExpiry() ? texts.userCenterValidUntilTag(expiryText)
                                                                : texts.userCenterExpiryTag(expiryText);
    values.balance = u"¥"_s + common::cenToYuanStr(info ? qint64(info->balance) : 0) + u" / "_s
                     + common::cenToYuanStr(info ? qint64(info->commissionBalance) : 0);
    values.traffic = subscription ? trafficUsageText(subscription->u + subscription->d, subscription->transferEnable)
                                  : texts.loading();
    return values;
}

AccountContentModel::AccountContentModel(QObject *parent) : QObject(parent), _sync(new AccountSync(this))
{
    connect(_sync, &AccountSync::syncingChanged, this, &AccountContentModel::changed);
}

AccountContentModel::~AccountContentModel()
{
    _seams.page.end();
}

void AccountContentModel::attach(PageSeams seams, DeleteProfiles deleteProfiles)
{
    // A repeated call is ignored as a whole, including the seams it brings.
    if (_attached) {
        return;
    }
    _attached = true;
    _seams = std::move(seams);
    _deleteProfiles = std::move(deleteProfiles);
    _infoListener = providers::container().listen(userInfoProvider, [this](const auto &, const auto &) { _refresh(); });
    _subscriptionListener =
        providers::container().listen(userSubscribeProvider, [this](const auto &, const auto &) { _refresh(); });
    // Fills the texts from the present state, without waiting for a provider to change.
    _refresh();
    // Only the model's own sync is armed here; one given through setAccountSync is left to whoever
    // supplied it.
    if (_ownSync && _sync) {
        _sync->arm();
    }
}

void AccountContentModel::setAccountSync(AccountSync *sync)
{
    if (!sync || sync == _sync) {
        return;
    }
    if (_ownSync && _sync) {
        // Its timer goes with it.
        delete _sync;
    } else if (_sync) {
        // Cuts only the former sync's links to this model; it belongs to someone else and lives
        // on.
        disconnect(_sync, nullptr, this, nullptr);
    }
    _ownSync = false;
    _sync = sync;
    connect(_sync, &AccountSync::syncingChanged, this, &AccountContentModel::changed);
    Q_EMIT changed();
}

void AccountContentModel::start()
{
    common::detach(load());
}

QCoro::Task<void> AccountContentModel::load()
{
    // With a sync from outside, the initial load is not started here. Pull to refresh still goes
    // through that sync.
    if (!_ownSync || !_sync) {
        co_return;
    }
    auto load = _sync->loadAndSync();
    co_await std::move(load);
}

void AccountContentModel::_refresh()
{
    _info = providers::notifier(userInfoProvider)->state().userInfo;
    _values = accountValuesOf(_info, providers::notifier(userSubscribeProvider)->state().subscription,
                              common::scheduler().nowMs());
    Q_EMIT changed();
}

bool AccountContentModel::autoRenewal() const
{
    // Without user info this reads as off, as do the two reminders below.
    return _info && _info->autoRenewal;
}

bool AccountContentModel::remindExpire() const
{
    return _info && _info->remindExpire;
}

bool AccountContentModel::remindTraffic() const
{
    return _info && _info->remindTraffic;
}

void AccountContentModel::_tell(const QString &text, MessageTone tone) const
{
    // Drops the message when the page is no longer shown or gave no message seam. This does not
    // cover a destroyed model, so callers test `self` first after a wait.
    if (_seams.page.isShown() && _seams.messages) {
        _seams.messages->showMessage(text, tone);
    }
}

QCoro::Task<void> AccountContentModel::sync()
{
    if (!_sync) {
        co_return;
    }
    auto sync = _sync->sync();
    co_await std::move(sync);
}

void AccountContentModel::pullToRefresh()
{
    common::detach(sync());
}

void AccountContentModel::setSetting(const QString &key, bool on)
{
    common::detach(updateSetting(key, on));
}

QCoro::Task<void> AccountContentModel::updateSetting(QString key, bool on)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const std::optional<QString> token = core::globalState().accessToken();
    // One change at a time: a call made while another is under way, or without a token, ends
    // silently and sends nothing.
    if (!token || _settingsBusy) {
        co_return;
    }
    // Both live in the coroutine's frame, so they can be read after a wait even if the model is
    // gone. `self` has to be tested before any member is used.
    const QPointer<AccountContentModel> self(this);
    const PageLifetime page = _seams.page;
    _settingsBusy = true;
    Q_EMIT changed();
    try {
        const UserService service;
        const Json reply = co_await service.updateInfo(*token, key, on ? 1 : 0);
        if (!self || !page.isShown()) {
            co_return;
        }
        if (isSuccess(reply)) {
            // The model does not flip the switch itself. `_info` changes only in _refresh, from
            // the provider's state, so a refused update leaves the old value showing.
            co_await providers::notifier(userInfoProvider)->fetchUserInfo();
            co_await providers::notifier(userInfoProvider)->loadUserInfo();
        } else {
            const QString message = envelopeMessage(reply).value_or(QString());
            // A blank message from the server is replaced by the general one.
            _tell(message.trimmed().isEmpty() ? texts.userCenterUpdateFailed() : message, MessageTone::error);
        }
    } catch (...) {
        if (self && page.isShown()) {
            _tell(common::errorToMessage(std::current_exception(), texts.userCenterNetworkUpdateFailed()),
                  MessageTone::error);
        }
    }
    // Reached after success, refusal and exception alike, so a failed update does not leave the
    // settings locked on a page still shown.
    if (self && page.isShown()) {
        _settingsBusy = false;
        Q_EMIT changed();
    }
}

void AccountContentModel::startTopUp(const QString &amount)
{
    common::detach(topUp(amount));
}

QCoro::Task<void> AccountContentModel::topUp(QString amount)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Read exactly, in cents: no binary fraction, no overflow.
    const std::optional<qint64> cents = parseYuanToCents(amount);
    // 9.99 yuan is 999 cents and refused; 10 yuan is 1000 and passes. An amount that cannot be
    // read gets the same message.
    if (!cents || *cents < minimumTopUpCents) {
        _tell(texts.userCenterDepositMinError(), MessageTone::error);
        co_return;
    }
    // A second press while an order is being created must not create another. The amount is
    // checked before this, so a bad one is reported even then.
    if (_topUpBusy) {
        co_return;
    }
    const std::optional<QString> token = core::globalState().accessToken();
    if (!token) {
        co_return;
    }
    const QPointer<AccountContentModel> self(this);
    const PageSeams seams = _seams;
    _topUpBusy = true;
    Q_EMIT changed();
    try {
        const Json reply =
            co_await purchaseServiceProvider().createOrder(0, store::depositPeriod, *token, std::nullopt, *cents);
        if (!self || !seams.page.isShown()) {
            co_return;
        }
        const Json *data = reply.contains("data") ? &reply.at("data") : nullptr;
        // Success alone is not enough: `data` must also be a non-empty string, the trade number to
        // pay. The type is tested before get, which would throw on another type.
        if (isSuccess(reply) && data && data->is_string() && !data->get<std::string>().empty()) {
            if (seams.navigator) {
                // The payment page receives yuan, not cents: 1000 becomes 10.0.
                seams.navigator->push(routes::purchasePaymentPage,
                                      {
                                          {routes::tradeNoArgument, QString::fromStdString(data->get<std::string>())},
                                          {routes::amountArgument, double(*cents) / 100.0},
                                          {routes::nameArgument, texts.userCenterDeposit()},
                                          {routes::kindArgument, enumName(PaymentOrderKind::deposit)},
                                      });
            }
            // Emitted even without a navigator, since the order exists by now.
            Q_EMIT topUpOrdered();
        } else {
            _tell(texts.userCenterDepositOrderFailed(), MessageTone::error);
        }
    } catch (...) {
        if (self && seams.page.isShown()) {
            _tell(common::errorToMessage(std::current_exception(), texts.userCenterDepositFailed()),
                  MessageTone::error);
        }
    }
    if (self && seams.page.isShown()) {
        _topUpBusy = false;
        Q_EMIT changed();
    }
}

void AccountContentModel::confirmSignOut()
{
    common::detach(signOut());
}

QCoro::Task<void> AccountContentModel::signOut()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (!_seams.dialogs) {
        co_return;
    }
    // Held by this model while shown, so the dialog can read it.
    auto *question =
        new ChoiceModel(texts.logoutConfirmTitle(), texts.logoutConfirmMessage(), {},
                        {{cancelKey, texts.cancel()}, {signOutKey, texts.logoutConfirmAction(), true}}, this);
    auto asking = askOnce(_seams.dialogs, question);
    const std::optional<QString> answer = co_await std::move(asking);
    // An empty answer equals no key, so it stops here just as cancel does; only the explicit
    // sign-out button goes on.
    if (answer != signOutKey) {
        co_return;
    }
    core::globalState().logout();
    providers::notifier(userInfoProvider)->clearUserInfo();
    // Runs last, once the session and the user info are cleared. The callback is optional.
    if (_deleteProfiles) {
        co_await _deleteProfiles();
    }
}

void AccountContentModel::showAutoRenewHelp()
{
    common::detach(autoRenewHelp());
}

QCoro::Task<void> AccountContentModel::autoRenewHelp()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (!_seams.dialogs) {
        co_return;
    }
    auto *help = new ChoiceModel(texts.userCenterAutoRenewalHelpTitle(), texts.userCenterAutoRenewalHelpBody(), {},
                                 {{confirmKey, texts.confirm()}}, this);
    // There is only one button, so the answer tells nothing and is discarded.
    auto asking = askOnce(_seams.dialogs, help);
    (void)co_await std::move(asking);
}

void AccountContentModel::openPage(const QString &routeName)
{
    // Without a navigator, as before `attach`, the request is dropped.
    if (_seams.navigator) {
        _seams.navigator->push(routeName);
    }
}

} // namespace pannel

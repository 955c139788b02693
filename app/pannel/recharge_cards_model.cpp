/*
 * Runs the recharge card page: it loads the settings and cards, redeems codes, mints cards and
 * reports through the page's seams. The public actions detach a coroutine that first takes a
 * guarded pointer to the model and a copy of the page's shared flag, then tests them after an
 * await before it touches the model again. A busy flag is set before the first await and cleared
 * at the end, which keeps a second redemption or creation from starting. New data reaches the
 * views through the list model's row signals and through `changed`.
 */
#include "recharge_cards_model.h"

#include <algorithm>

#include "common/api_exception.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/choice_model.h"
#include "pannel/gift_card_service.h"
#include "pannel/page_actions.h"
#include "pannel/recharge_card_service.h"
#include "pannel/recharge_card_texts.h"
#include "pannel/share_service.h"
#include "pannel/subscription_sync.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// The ids of the two choices in the gift card preview. The answer is compared with confirmKey
// alone, so cancelling and giving no answer end alike.
const QString confirmKey = u"confirm"_s;
const QString cancelKey = u"cancel"_s;

QString yuan(qint64 cents)
{
    return common::cenToYuanStr(cents);
}

QString statusLabel(RechargeCardStatus status)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (status) {
    case RechargeCardStatus::unused:
        return texts.rechargeCardStatusUnused();
    case RechargeCardStatus::redeemed:
        return texts.rechargeCardStatusRedeemed();
    case RechargeCardStatus::expired:
        return texts.rechargeCardStatusExpired();
    case RechargeCardStatus::refunded:
        return texts.rechargeCardStatusRefunded();
    case RechargeCardStatus::unknown:
        break;
    }
    return u"-"_s;
}

// The panel's message of a refusal, else the one fallback of the page.
QString errorText(const std::exception_ptr &error)
{
    return common::errorToMessage(error, l10n::appLocalizations().redeemFailed());
}

} // namespace

// Changes the rows in place rather than resetting the model, so a view can keep its position. Rows
// are matched by position, not by code: a new card placed above three others changes all three
// held rows and appends a fourth.
void RechargeCardListModel::setCards(const QList<RechargeCardItem> &cards)
{
    const qsizetype common = std::min(cards.size(), _cards.size());
    for (qsizetype row = 0; row < common; ++row) {
        if (_cards.at(row) != cards.at(row)) {
            _cards[row] = cards.at(row);
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
        }
    }
    if (cards.size() > _cards.size()) {
        // Both row numbers are inclusive: going from 3 cards to 5 announces rows 3 to 4. The
        // announcement must come before _cards changes, and the end call after it.
        beginInsertRows({}, int(_cards.size()), int(cards.size() - 1));
        _cards.append(cards.mid(_cards.size()));
        endInsertRows();
    } else if (cards.size() < _cards.size()) {
        // The surplus is always taken from the end, since the rows before it already hold the new
        // cards.
        beginRemoveRows({}, int(cards.size()), int(_cards.size() - 1));
        _cards.resize(cards.size());
        endRemoveRows();
    }
}

int RechargeCardListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, being a card itself, has no rows.
    return parent.isValid() ? 0 : int(_cards.size());
}

QVariant RechargeCardListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index that is invalid, out of range or of another model, so that at() below
    // stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const RechargeCardItem &card = _cards.at(index.row());
    switch (role) {
    case CodeRole:
        return card.code;
    case AmountRole:
        return QString(u"¥"_s + yuan(card.amount));
    case StatusLabelRole:
        return statusLabel(card.status);
    case ToneRole:
        return QVariant::fromValue(RechargeCardsModel::toneOf(card.status));
    case IsUnusedRole:
        return card.status == RechargeCardStatus::unused;
    case ValidUntilRole:
        return l10n::appLocalizations().rechargeCardValidUntil(formatCardTime(card.expiresAt));
    default:
        return {};
    }
}

QHash<int, QByteArray> RechargeCardListModel::roleNames() const
{
    return {
        {CodeRole, "code"}, {AmountRole, "amount"},     {StatusLabelRole, "statusLabel"},
        {ToneRole, "tone"}, {IsUnusedRole, "isUnused"}, {ValidUntilRole, "validUntil"},
    };
}

RechargeCardsModel::RechargeCardsModel(QObject *parent)
    : QObject(parent),
      _cards(new RechargeCardListModel(this)),
      _userInfo(this, &RechargeCardsModel::changed, userInfoProvider)
{ }

RechargeCardsModel::~RechargeCardsModel()
{
    // The flag is shared by its copies, so a coroutine still waiting for a reply sees that the
    // page has gone when it resumes.
    _seams.page.end();
}

void RechargeCardsModel::attach(PageSeams seams)
{
    // Only the first seams count. They must arrive before the first action, because a flag copied
    // earlier is not the one the destructor ends.
    if (_attached) {
        return;
    }
    _attached = true;
    _seams = std::move(seams);
}

RechargeCardsModel::ChipTone RechargeCardsModel::toneOf(RechargeCardStatus status)
{
    // Refunded and unknown cards share the neutral tone after the switch. The list model asks this
    // same function for its rows.
    switch (status) {
    case RechargeCardStatus::unused:
        return ChipTone::Primary;
    case RechargeCardStatus::redeemed:
        return ChipTone::Secondary;
    case RechargeCardStatus::expired:
        return ChipTone::Error;
    case RechargeCardStatus::refunded:
    case RechargeCardStatus::unknown:
        break;
    }
    return ChipTone::Neutral;
}

QString RechargeCardsModel::limitsRule() const
{
    return l10n::appLocalizations().rechargeCardRuleLimits(yuan(_config.min), yuan(_config.max), _config.dailyLimit);
}

QString RechargeCardsModel::expireRule() const
{
    return l10n::appLocalizations().rechargeCardRuleExpire(_config.expireDays);
}

QString RechargeCardsModel::amountHint() const
{
    return l10n::appLocalizations().rechargeCardAmountLabel() + u" "_s + yuan(_config.min) + u" ~ "_s
           + yuan(_config.max);
}

QString RechargeCardsModel::fundsLine() const
{
    const std::optional<UserInfo> &info = _userInfo.value().userInfo;
    if (!info) {
        return {};
    }
    // The conversion drops any fraction of a cent, so 1990.7 is written as 1990 cents.
    return l10n::appLocalizations().rechargeCardAvailableFunds(yuan(qint64(info->balance)),
                                                               yuan(qint64(info->commissionBalance)));
}

QString RechargeCardsModel::createdLine() const
{
    // Empty until createTask stores a card, which it does just before it opens the dialog.
    if (!_created) {
        return {};
    }
    return l10n::appLocalizations().rechargeCardYourCode() + u" · ¥"_s + yuan(_created->amount);
}

void RechargeCardsModel::setAmountText(const QString &text)
{
    // Signalling only a real change keeps a two-way binding with an input field from running in
    // circles.
    if (text != _amountText) {
        _amountText = text;
        Q_EMIT inputsChanged();
    }
}

void RechargeCardsModel::setCodeText(const QString &text)
{
    if (text != _codeText) {
        _codeText = text;
        Q_EMIT inputsChanged();
    }
}

void RechargeCardsModel::_tell(const QString &text, MessageTone tone) const
{
    showPageMessage(_seams, text, tone);
}

void RechargeCardsModel::_copy(const QString &text, const QString &message) const
{
    ShareService::instance().copyText(text);
    _tell(message);
}

void RechargeCardsModel::copyCode(const QString &code) const
{
    _copy(code, l10n::appLocalizations().rechargeCardCodeCopied());
}

void RechargeCardsModel::copyLink(const QString &code) const
{
    // The panel address is read at the moment of copying, so the link follows the address in use
    // then.
    _copy(rechargeShareLink(core::globalState().panelBaseUrl(), code),
          l10n::appLocalizations().rechargeCardLinkCopied());
}

void RechargeCardsModel::start()
{
    common::detach(loadAll());
}

QCoro::Task<void> RechargeCardsModel::loadAll()
{
    // Passes the guarded pointer and the flag as arguments, which the coroutine keeps in its own
    // frame; it can then outlast the model without using `this`.
    return _loadAll(this, _seams.page);
}

QCoro::Task<void> RechargeCardsModel::_loadAll(Self self, PageLifetime page)
{
    const std::optional<QString> token = core::globalState().accessToken();
    // Without a token nothing is requested, and the settings and cards held stay.
    if (!token) {
        co_return;
    }
    // QCoro tasks start when they are called, so both requests are under way before the first
    // await. Each loader catches its own failure, so one cannot keep the other from finishing.
    auto config = _loadConfig(self, page, *token);
    auto cards = _loadCards(self, page, *token);
    co_await std::move(config);
    co_await std::move(cards);
}

QCoro::Task<void> RechargeCardsModel::_loadConfig(Self self, PageLifetime page, QString token)
{
    try {
        const RechargeCardService service;
        const RechargeCardConfig config = co_await service.fetchConfig(token);
        // The model may have been destroyed, or the page closed, while the reply was awaited; the
        // reply is then dropped.
        if (self && page.isShown()) {
            self->_config = config;
            Q_EMIT self->changed();
        }
    } catch (...) {
        // The settings held stay (at first the defaults).
    }
}

QCoro::Task<void> RechargeCardsModel::_loadCards(Self self, PageLifetime page, QString token)
{
    try {
        const RechargeCardService service;
        const QList<RechargeCardItem> cards = co_await service.fetchMyCards(token);
        if (self && page.isShown()) {
            self->_cards->setCards(cards);
            Q_EMIT self->changed();
        }
    } catch (...) {
        // The list held stays.
    }
}

void RechargeCardsModel::refresh()
{
    common::detach(refreshTask());
}

QCoro::Task<void> RechargeCardsModel::refreshTask()
{
    const Self self(this);
    const PageLifetime page = _seams.page;
    _refreshing = true;
    Q_EMIT changed();
    // The page's data and the account's funds are fetched side by side; the refreshing state lasts
    // until the slower of them is done.
    auto load = _loadAll(self, page);
    auto funds = providers::notifier(userInfoProvider)->fetchUserInfo();
    co_await std::move(load);
    co_await std::move(funds);
    if (self && page.isShown()) {
        _refreshing = false;
        Q_EMIT changed();
    }
}

void RechargeCardsModel::redeem()
{
    common::detach(redeemTask());
}

QCoro::Task<void> RechargeCardsModel::redeemTask()
{
    // Taken once at the start, so typing during the request does not change which code is
    // redeemed.
    const QString code = normalizeCardCode(_codeText);
    if (code.isEmpty()) {
        _tell(l10n::appLocalizations().rechargeCardRedeemPlaceholder());
        co_return;
    }
    const std::optional<QString> token = core::globalState().accessToken();
    // No await lies between this test and the setting of the flag, so a second tap cannot slip in
    // between; it ends here without a message.
    if (!token || _redeeming) {
        co_return;
    }
    const Self self(this);
    const PageLifetime page = _seams.page;
    _redeeming = true;
    Q_EMIT changed();
    try {
        // No fallback from one kind of card to the other.
        auto redemption = isRechargeCardCode(code) ? _redeemRechargeCard(self, page, *token, code)
                                                   : _redeemGiftCard(self, page, *token, code);
        // Awaited inside the try, so a failure of either kind of card reaches the one catch below.
        co_await std::move(redemption);
    } catch (...) {
        if (self) {
            self->_tell(errorText(std::current_exception()), MessageTone::error);
        }
    }
    // The early returns of the two redeem coroutines also lead here, so a cancelled or refused
    // card frees the button just as a redeemed one does.
    if (self && page.isShown()) {
        _redeeming = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> RechargeCardsModel::_redeemRechargeCard(Self self, PageLifetime page, QString token, QString code)
{
    const RechargeCardService service;
    const qint64 cents = co_await service.redeem(token, code);
    if (!self || !page.isShown()) {
        co_return;
    }
    // Emptied only after the panel has accepted the code; after a failure the text stays for the
    // user to correct.
    self->setCodeText({});
    auto funds = providers::notifier(userInfoProvider)->fetchUserInfo();
    // The success message waits for this fetch, so it does not appear before the funds have been
    // asked for again.
    co_await std::move(funds);
    if (self) {
        self->_tell(l10n::appLocalizations().rechargeCardRedeemSuccess(yuan(cents)));
    }
}

QCoro::Task<void> RechargeCardsModel::_redeemGiftCard(Self self, PageLifetime page, QString token, QString code)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const GiftCardService service;
    // Checking comes before redeeming: the reply supplies the preview, and the card is not
    // redeemed until the user confirms it.
    const GiftCardCheckResult check = co_await service.check(token, code);
    if (!self || !page.isShown()) {
        co_return;
    }
    if (!check.canRedeem) {
        // A refusal found by the check is an ordinary result, not an exception, so its message is
        // shown here, with the page's general text when no reason came.
        self->_tell(check.reason.value_or(texts.redeemFailed()), MessageTone::error);
        co_return;
    }
    const QString title = check.name.isEmpty() ? texts.giftCardConfirmRedeem() : check.name;
    // Held by the page while it is asked; a tap outside is no answer.
    auto *preview = new ChoiceModel(title, check.description, describeRewards(check.rewardPreview),
                                    {{cancelKey, texts.cancel()}, {confirmKey, texts.confirm()}}, self);
    auto question = askOnce(self->_seams.dialogs, preview, giftCardPreviewDialog);
    const std::optional<QString> answer = co_await std::move(question);
    // An empty answer also differs from confirmKey, so a dialog closed without a choice redeems
    // nothing.
    if (answer != confirmKey || !self || !page.isShown()) {
        co_return;
    }
    const GiftCardRedeemResult result = co_await service.redeem(token, code);
    if (!self || !page.isShown()) {
        co_return;
    }
    self->setCodeText({});
    // A gift card can change the plan, days and traffic as well as the balance, so the
    // subscription is fetched along with the funds.
    auto funds = providers::notifier(userInfoProvider)->fetchUserInfo();
    auto subscription = providers::notifier(userSubscribeProvider)->fetchSubscription();
    co_await std::move(funds);
    (void)co_await std::move(subscription);
    if (!self || !page.isShown()) {
        co_return;
    }
    // Reads the subscription from the notifier after the fetch above has ended; taken earlier, it
    // would be the one from before the redemption.
    auto ensure = ensureSubscriptionProfile(providers::notifier(userSubscribeProvider)->state().subscription);
    co_await std::move(ensure);
    const QStringList rewards = describeRewards(result.rewards);
    if (self) {
        // The reward lines are joined into one message; a result without any reward line is named
        // by its template instead.
        self->_tell(texts.giftCardRedeemSuccess(rewards.isEmpty() ? result.templateName : rewards.join(u" · "_s)));
    }
}

void RechargeCardsModel::create()
{
    common::detach(createTask());
}

QCoro::Task<void> RechargeCardsModel::createTask()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Tests the settings held at this moment, which are the defaults, and so enabled, until the
    // panel's have been loaded.
    if (!_config.enabled) {
        _tell(texts.rechargeCardDisabled(), MessageTone::error);
        co_return;
    }
    // The panel, not the client, holds the face value to its limits.
    const std::optional<qint64> cents = parseYuanToCents(_amountText);
    // Text such as "12.5" goes on as 1250 cents; text that is no amount, or zero, ends here before
    // any request.
    if (!cents) {
        _tell(texts.rechargeCardInvalidAmount(), MessageTone::error);
        co_return;
    }
    const std::optional<QString> token = core::globalState().accessToken();
    // As in redeemTask, the test and the setting of the flag have no await between them, so a
    // double tap mints one card.
    if (!token || _creating) {
        co_return;
    }
    const Self self(this);
    const PageLifetime page = _seams.page;
    _creating = true;
    Q_EMIT changed();
    try {
        const RechargeCardService service;
        const RechargeCardCreateResult created = co_await service.create(*token, *cents);
        if (!self || !page.isShown()) {
            // Leaves _creating as it is: the model may no longer exist, and no page is left to
            // show the flag.
            co_return;
        }
        // Members can be used directly up to the next await because the test above has just
        // passed; after the two awaits below it is made again.
        setAmountText({});
        // The new card belongs in the list and its face value came out of the balance, so both are
        // loaded again.
        auto cards = _loadCards(self, page, *token);
        auto funds = providers::notifier(userInfoProvider)->fetchUserInfo();
        co_await std::move(cards);
        co_await std::move(funds);
        if (self && page.isShown()) {
            // Stored before the dialog opens, because the dialog gets this model and createdLine
            // reads the card from it.
            _created = created;
            Q_EMIT changed();
            // Not waited for: its copy actions keep it open.
            if (_seams.dialogs) {
                (void)_seams.dialogs->showModal(rechargeCardCreatedDialog, this);
            }
        }
    } catch (...) {
        if (self) {
            self->_tell(errorText(std::current_exception()), MessageTone::error);
        }
    }
    // Cleared after the reloads rather than right after the creation, so another card cannot be
    // minted until the list and funds have been fetched.
    if (self && page.isShown()) {
        _creating = false;
        Q_EMIT changed();
    }
}

} // namespace pannel

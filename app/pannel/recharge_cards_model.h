#pragma once

#include <optional>

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include "pannel/page_seams.h"
#include "pannel/recharge_card_model.h"
#include "pannel/user_state.h"
#include "providers/property_value.h"

namespace pannel {

// The cards the signed-in user created, in the panel's order. Roles:
// `code`, `amount` ("¥" and yuan), `statusLabel`, `tone` (a
// RechargeCardsModel::ChipTone), `isUnused` (the only status with a
// validity line and copy actions) and `validUntil`.
// Not final: its QML registration derives from it.
class RechargeCardListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RechargeCardListModel)

public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        AmountRole,
        StatusLabelRole,
        ToneRole,
        IsUnusedRole,
        ValidUntilRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    // Changes only the rows that differ.
    void setCards(const QList<RechargeCardItem> &cards);
    [[nodiscard]] const QList<RechargeCardItem> &cards() const { return _cards; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<RechargeCardItem> _cards;
};

// The recharge card page: the panel's card settings (the defaults until
// they arrive), the user's cards, minting a card from the funds and
// redeeming a recharge or gift card code. One redemption and one creation
// at a time; every result that comes after the page went is dropped.
class RechargeCardsModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RechargeCardsModel)
    Q_PROPERTY(bool cardsEnabled READ cardsEnabled NOTIFY changed)
    Q_PROPERTY(QString limitsRule READ limitsRule NOTIFY changed)
    Q_PROPERTY(QString expireRule READ expireRule NOTIFY changed)
    Q_PROPERTY(QString amountHint READ amountHint NOTIFY changed)
    // Empty while no user information is held.
    Q_PROPERTY(QString fundsLine READ fundsLine NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY inputsChanged)
    Q_PROPERTY(QString codeText READ codeText WRITE setCodeText NOTIFY inputsChanged)
    Q_PROPERTY(bool creating READ isCreating NOTIFY changed)
    Q_PROPERTY(bool redeeming READ isRedeeming NOTIFY changed)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(bool hasCards READ hasCards NOTIFY changed)
    Q_PROPERTY(pannel::RechargeCardListModel *cards READ cards CONSTANT)
    // The card of the last creation, for its dialog.
    Q_PROPERTY(QString createdCode READ createdCode NOTIFY changed)
    Q_PROPERTY(QString createdLine READ createdLine NOTIFY changed)

public:
    enum class ChipTone {
        Primary,
        Secondary,
        Error,
        Neutral
    };
    Q_ENUM(ChipTone)

    explicit RechargeCardsModel(QObject *parent = nullptr);
    ~RechargeCardsModel() override;

    // Once, when the page is made.
    void attach(PageSeams seams);
    // The first load, not awaited.
    Q_INVOKABLE void start();
    // The settings and the cards together; nothing without a token.
    [[nodiscard]] QCoro::Task<void> loadAll();
    // Pull-to-refresh: the load and the user information together.
    Q_INVOKABLE void refresh();
    [[nodiscard]] QCoro::Task<void> refreshTask();
    Q_INVOKABLE void redeem();
    [[nodiscard]] QCoro::Task<void> redeemTask();
    Q_INVOKABLE void create();
    [[nodiscard]] QCoro::Task<void> createTask();

    Q_INVOKABLE void copyCode(const QString &code) const;
    Q_INVOKABLE void copyLink(const QString &code) const;

    [[nodiscard]] const RechargeCardConfig &config() const { return _config; }
    [[nodiscard]] bool cardsEnabled() const { return _config.enabled; }
    [[nodiscard]] QString limitsRule() const;
    [[nodiscard]] QString expireRule() const;
    [[nodiscard]] QString amountHint() const;
    [[nodiscard]] QString fundsLine() const;
    [[nodiscard]] QString amountText() const { return _amountText; }
    void setAmountText(const QString &text);
    [[nodiscard]] QString codeText() const { return _codeText; }
    void setCodeText(const QString &text);
    [[nodiscard]] bool isCreating() const { return _creating; }
    [[nodiscard]] bool isRedeeming() const { return _redeeming; }
    [[nodiscard]] bool isRefreshing() const { return _refreshing; }
    [[nodiscard]] bool hasCards() const { return _cards->rowCount() > 0; }
    [[nodiscard]] RechargeCardListModel *cards() const { return _cards; }
    [[nodiscard]] QString createdCode() const { return _created ? _created->code : QString(); }
    [[nodiscard]] QString createdLine() const;

    [[nodiscard]] static ChipTone toneOf(RechargeCardStatus status);

Q_SIGNALS:
    void changed();
    void inputsChanged();

private:
    using Self = QPointer<RechargeCardsModel>;

    static QCoro::Task<void> _loadAll(Self self, PageLifetime page);
    static QCoro::Task<void> _loadConfig(Self self, PageLifetime page, QString token);
    static QCoro::Task<void> _loadCards(Self self, PageLifetime page, QString token);
    static QCoro::Task<void> _redeemRechargeCard(Self self, PageLifetime page, QString token, QString code);
    static QCoro::Task<void> _redeemGiftCard(Self self, PageLifetime page, QString token, QString code);
    void _tell(const QString &text, MessageTone tone = MessageTone::normal) const;
    void _copy(const QString &text, const QString &message) const;

    PageSeams _seams;
    bool _attached = false;
    RechargeCardConfig _config;
    RechargeCardListModel *_cards;
    QString _amountText;
    QString _codeText;
    bool _creating = false;
    bool _redeeming = false;
    bool _refreshing = false;
    std::optional<RechargeCardCreateResult> _created;
    providers::PropertyValue<UserInfoState> _userInfo;
};

// The dialogs the page opens.
inline const QString giftCardPreviewDialog = QStringLiteral("GiftCardPreviewDialog");
inline const QString rechargeCardCreatedDialog = QStringLiteral("RechargeCardCreatedDialog");

} // namespace pannel

// The recharge card page's model: what it loads, the redemption of both
// kinds of code (the gift card after its preview), the creation with its
// dialog, and the card list's rows.
#include <QtTest/QAbstractItemModelTester>

#include "account_entry_fixture.h"
#include "common/constants.h"
#include "common/process_instance.h"
#include "page_seams_fakes.h"
#include "pannel/choice_model.h"
#include "pannel/recharge_cards_model.h"
#include "pannel/share_service.h"

using namespace Qt::StringLiterals;

// Named: the test programs build as unity files.
namespace recharge_card_page_test {

using pannel::RechargeCardsModel;
using Tone = pannel::MessageTone;

constexpr char redeemPath[] = "/api/v1/user/recharge-card/redeem";
constexpr char createPath[] = "/api/v1/user/recharge-card/create";
constexpr char checkPath[] = "/api/v1/user/gift-card/check";
constexpr char giftRedeemPath[] = "/api/v1/user/gift-card/redeem";
constexpr char infoPath[] = "/api/v1/user/info";
constexpr char subscribePath[] = "/api/v1/user/getSubscribe";

// Takes the place of the share service and keeps each copied text in call order. File and text
// shares are dropped, because the tests here look only at what copyCode and copyLink put on the
// clipboard.
class RecordingShare final : public pannel::ShareService
{
public:
    void copyText(const QString &text) override { copied.append(text); }
    void shareFile(const QString &, const QString &) override { }
    void shareText(const QString &, const QString &) override { }

    QStringList copied;
};

class RechargeCardPageTest : public pannel_testing::AccountEntryTest
{
protected:
    RechargeCardPageTest()
    {
        // The token goes into the stored preferences as well as the live session, so both agree on
        // who is signed in before the model is attached.
        store(common::preference_keys::accessToken, u"access-1"_s);
        state.login(u"access-1"_s);
        auto pageSeams = seams();
        // The scripted dialogs replace the fixture's own before attach, so that a dialog the model
        // opens is recorded in `dialogs` and answered by its onShow handler.
        pageSeams.dialogs = dialogs;
        model.attach(pageSeams);
    }

    // Answers the next dialogs with `key` (none: dismissed), recording the
    // preview each showed.
    void answerPreviewWith(const QString &key)
    {
        // The handler runs later, when the model opens its dialog, so `key` is captured by value.
        // It notes title, text and lines as "title | text | line; line", makes the choice if there
        // is one, and only then closes. With an empty key it closes without a choice, which the
        // model sees as a dismissal.
        dialogs->onShow = [this, key](const QString &, QObject *shown, testing_support::FakeDialogHandle &handle) {
            auto *preview = qobject_cast<pannel::ChoiceModel *>(shown);
            ASSERT_TRUE(preview);
            previews.append(preview->title() + u" | "_s + preview->text() + u" | "_s + preview->lines().join(u"; "_s));
            if (!key.isEmpty()) {
                preview->choose(key);
            }
            handle.close();
        };
    }

    // With no message shown the index is -1, for which QList::value gives a default-made Message.
    // A test that expects a text then fails on the comparison instead of reading outside the list.
    Message last() const { return messages().value(messages().size() - 1); }

    RecordingShare share;
    // The order of these members matters: `share` exists before it is installed, and it is
    // installed before `model` is built. Destruction runs the other way, so the model goes first
    // and the share object last.
    common::ScopedInstance<pannel::ShareService> shareInstalled{share};
    std::shared_ptr<testing_support::ScriptedDialogs> dialogs = std::make_shared<testing_support::ScriptedDialogs>();
    RechargeCardsModel model;
    // Checks the card list's row counts, indexes and change signals on each change the tests
    // cause, and aborts the program on a broken one. It is declared after `model` because it
    // observes the list that model owns.
    QAbstractItemModelTester tester{model.cards(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QStringList previews;
};

TEST_F(RechargeCardPageTest, aRechargeCodeIsNormalisedAndReportsTheCreditedAmount)
{
    // An empty field and one of spaces only are treated alike: a hint in the normal tone rather
    // than an error, and no request to either the recharge or the gift card endpoint.
    for (const QString &blank : {u""_s, u"   "_s}) {
        model.setCodeText(blank);
        run(model.redeemTask());
        EXPECT_EQ(last(), (Message{u"Enter a code"_s, Tone::normal}));
    }
    EXPECT_TRUE(panel.requestsTo(redeemPath).isEmpty());
    EXPECT_TRUE(panel.requestsTo(checkPath).isEmpty());

    // Amounts travel in hundredths: 1050 becomes ¥10.5 in the message below, with the trailing
    // zero dropped.
    panel.serveData("POST", redeemPath, R"({"amount":1050})");
    model.setCodeText(u"  rcabcdefgh23456789 "_s);
    // The task starts running when it is called, so the busy flag is already set before run()
    // takes it to its end. The flag must be down again afterwards, whether the redemption worked
    // or was refused.
    auto redemption = model.redeemTask();
    EXPECT_TRUE(model.isRedeeming());
    run(std::move(redemption));
    EXPECT_FALSE(model.isRedeeming());
    EXPECT_EQ(panel.requestsTo(redeemPath).value(0).body, R"({"code":"RCABCDEFGH23456789"})");
    EXPECT_TRUE(panel.requestsTo(checkPath).isEmpty()) << "no fallback to a gift card";
    EXPECT_EQ(last(), (Message{u"Redeemed — ¥10.5 added to your balance"_s, Tone::normal}));
    EXPECT_EQ(model.codeText(), QString());
    EXPECT_EQ(panel.requestsTo(infoPath).size(), 1) << "the funds are fetched again";
    EXPECT_TRUE(panel.requestsTo("/api/v1/user/recharge-card/list").isEmpty()) << "a redemption keeps the list";

    // Typed in groups: still a recharge code.
    model.setCodeText(u"rc6u dues bqmz sar7ak"_s);
    // Inner spaces are taken out as well as outer ones, and the letters are raised, so the five
    // groups arrive as one code. This is the second request to this path, hence index 1.
    run(model.redeemTask());
    EXPECT_EQ(panel.requestsTo(redeemPath).value(1).body, R"({"code":"RC6UDUESBQMZSAR7AK"})");
    EXPECT_TRUE(panel.requestsTo(checkPath).isEmpty()) << "no fallback to a gift card";

    // On a refusal the panel's own words appear in the error tone and the typed code stays in the
    // field, so the user can correct it or try again. Only a success empties the field.
    panel.refuse("POST", redeemPath, "This card has already been used");
    model.setCodeText(u"RCABCDEFGH23456789"_s);
    run(model.redeemTask());
    EXPECT_EQ(last(), (Message{u"This card has already been used"_s, Tone::error}));
    EXPECT_EQ(model.codeText(), u"RCABCDEFGH23456789"_s);
    EXPECT_FALSE(model.isRedeeming());
}

TEST_F(RechargeCardPageTest, aGiftCardIsRedeemedOnlyOnceItsPreviewIsConfirmed)
{
    // Refused at the check: its reason, or the fallback; no preview.
    const std::pair<QByteArray, QString> refusals[] = {
        {R"({"can_redeem":false,"reason":"Already used"})", u"Already used"_s},
        {R"({"can_redeem":false})", u"Redeem failed, please try again later"_s},
    };
    // A code of this shape goes to the gift card check first. A `can_redeem` of false ends the
    // redemption there: the first row shows the panel's reason, the second has none and gets the
    // general text.
    for (const auto &[data, expected] : refusals) {
        panel.serveData("POST", checkPath, data);
        model.setCodeText(u"gift-1"_s);
        run(model.redeemTask());
        EXPECT_EQ(last(), (Message{expected, Tone::error}));
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());

    panel.serveFixture("POST", checkPath, u"gift_card_check.json"_s);
    // Cancelled, then dismissed: nothing sent, the code stays.
    for (const QString &answer : {u"cancel"_s, QString()}) {
        // The field still holds gift-1 from the loop above, so no pass types it again. The first
        // pass picks the "cancel" choice and the second closes the dialog without any; the model
        // must treat both as a no.
        answerPreviewWith(answer);
        run(model.redeemTask());
        EXPECT_EQ(model.codeText(), u"gift-1"_s);
    }
    EXPECT_EQ(dialogs->shown, (QStringList{u"GiftCardPreviewDialog"_s, u"GiftCardPreviewDialog"_s}));
    EXPECT_EQ(previews.value(0), u"Spring gift | 30 days and 10 GB | Subscription +30 days; Traffic +10 GB; "
                                 "New plan (30 days)"_s);
    EXPECT_TRUE(panel.requestsTo(giftRedeemPath).isEmpty());
    // The check is sent with the code in capitals, GIFT-1, while the field goes on showing gift-1
    // as it was typed.
    EXPECT_EQ(panel.requestsTo(checkPath).last().body, R"({"code":"GIFT-1"})");

    // The same code is now confirmed, which gives the first request to the redeem path. Each
    // attempt runs the check and its preview again; an earlier answer is not reused.
    answerPreviewWith(u"confirm"_s);
    run(model.redeemTask());
    EXPECT_EQ(panel.requestsTo(giftRedeemPath).value(0).body, R"({"code":"GIFT-1"})");
    EXPECT_EQ(last(), (Message{u"Redeemed: Balance +¥10 · Subscription +30 days · Traffic +10 GB · Device limit +1 · "
                               "Monthly traffic reset · New plan (30 days)"_s,
                               Tone::normal}));
    EXPECT_EQ(model.codeText(), QString());
    // A gift can change the balance and the plan, so both the user information and the
    // subscription are fetched. A count of exactly one also shows that the refused and cancelled
    // attempts above fetched neither.
    EXPECT_EQ(panel.requestsTo(infoPath).size(), 1);
    EXPECT_EQ(panel.requestsTo(subscribePath).size(), 1);

    // No rewards: the template's name.
    panel.serveData("POST", giftRedeemPath, R"({"template_name":"Spring gift","rewards":{}})");
    // The confirming handler and the fixture's check reply are still in force, so only the redeem
    // reply differs here. With an empty `rewards` object there is nothing to list after
    // "Redeemed:".
    model.setCodeText(u"gift-2"_s);
    run(model.redeemTask());
    EXPECT_EQ(last().text, u"Redeemed: Spring gift"_s);
    // A nameless card asks its question as the title.
    panel.serveData("POST", checkPath, R"({"can_redeem":true})");
    model.setCodeText(u"gift-3"_s);
    run(model.redeemTask());
    // Text and lines are empty too, so only the separators of the recorded form follow the title.
    EXPECT_EQ(previews.last(), u"Redeem this gift card? |  | "_s);
}

TEST_F(RechargeCardPageTest, aCreationNeedsAFaceValueAndShowsTheCardOnceListed)
{
    // Zero, a negative number, a value finer than a hundredth, letters and an empty field are all
    // turned down before anything is sent. The text is the same for each, so the typed value is
    // printed to tell the rows apart.
    for (const QString &typed : {u"0"_s, u"-1"_s, u"1.234"_s, u"abc"_s, u""_s}) {
        model.setAmountText(typed);
        run(model.createTask());
        EXPECT_EQ(last(), (Message{u"Please enter a valid face value"_s, Tone::error})) << typed.toStdString();
    }
    EXPECT_TRUE(panel.requestsTo(createPath).isEmpty());

    // -1 means that no dialog has opened yet. The handler stores the row count at the moment the
    // dialog appears, which a check made after the creation could not tell from a list that was
    // filled later.
    int listedAtDialog = -1;
    dialogs->onShow = [&](const QString &, QObject *, testing_support::FakeDialogHandle &) {
        listedAtDialog = model.cards()->rowCount();
    };
    // Outside the configured range: sent all the same, the panel decides.
    model.setAmountText(u"500"_s);
    auto creation = model.createTask();
    // 500 lies above the default upper limit of 350, yet the creation has started. It goes out in
    // hundredths, as 50000.
    EXPECT_TRUE(model.isCreating());
    run(std::move(creation));
    settle([&] { return listedAtDialog >= 0; });
    EXPECT_EQ(panel.requestsTo(createPath).value(0).body, R"({"amount":50000})");
    EXPECT_EQ(dialogs->shown, QStringList{u"RechargeCardCreatedDialog"_s});
    EXPECT_EQ(listedAtDialog, 3) << "the new card is listed before its dialog";
    EXPECT_EQ(model.amountText(), QString());
    EXPECT_FALSE(model.isCreating());
    EXPECT_EQ(panel.requestsTo(infoPath).size(), 1);
    // The panel's answer, not the typed value.
    EXPECT_EQ(model.createdCode(), u"RCABCDEFGH23456789"_s);
    EXPECT_EQ(model.createdLine(), u"Your redeem code · ¥50"_s);

    // The code is copied bare, while the link puts it behind the panel's own origin as the
    // `redeem` parameter. Each copy confirms with its own message, so the last two messages belong
    // to these two calls.
    model.copyCode(model.createdCode());
    model.copyLink(model.createdCode());
    EXPECT_EQ(share.copied,
              (QStringList{u"RCABCDEFGH23456789"_s, panel.origin() + u"/#/recharge-card?redeem=RCABCDEFGH23456789"_s}));
    EXPECT_EQ(messages().mid(messages().size() - 2),
              (QList<Message>{{u"Code copied"_s, Tone::normal}, {u"Share link copied"_s, Tone::normal}}));

    // A refused creation keeps the typed amount, where the successful one above cleared it, and
    // lowers the busy flag so that another try is possible.
    panel.refuse("POST", createPath, "Daily limit reached");
    model.setAmountText(u"1"_s);
    run(model.createTask());
    EXPECT_EQ(last(), (Message{u"Daily limit reached"_s, Tone::error}));
    EXPECT_EQ(model.amountText(), u"1"_s);
    EXPECT_FALSE(model.isCreating());
}

TEST_F(RechargeCardPageTest, theDefaultsShowUntilThePanelsSettingsAndCardsArrive)
{
    // Nothing has been loaded yet, so the range 1 ~ 350 in the hint comes from a default-made
    // RechargeCardConfig.
    EXPECT_EQ(model.config(), pannel::RechargeCardConfig{});
    EXPECT_EQ(model.amountHint(), u"Face value (CNY) 1 ~ 350"_s);
    EXPECT_FALSE(model.hasCards());
    EXPECT_EQ(model.fundsLine(), QString()) << "no user information held";

    // The limits are in hundredths like the amounts: 500 and 10000 read as 5 and 100 in the rule
    // below. `enable` is false to show that the rules are still filled in while the feature is
    // off.
    panel.serveData("GET", "/api/v1/user/recharge-card/config",
                    R"({"enable":false,"min":500,"max":10000,"daily_limit":5,"expire_days":7})");
    // Each row has its own case: an unused card whose expiry is 0, a status the model does not
    // know, and an expired card.
    panel.serveData("GET", "/api/v1/user/recharge-card/list",
                    R"([{"code":"RC1","amount":1050,"status":"unused","expires_at":0},
                        {"code":"RC2","amount":100,"status":"gone"},
                        {"code":"RC3","amount":100,"status":"expired"}])");
    run(model.loadAll());
    EXPECT_FALSE(model.cardsEnabled());
    EXPECT_EQ(model.limitsRule(), u"Face value 5 – 100 CNY each, up to 5 per day"_s);
    EXPECT_EQ(model.expireRule(), u"Auto-refunded to you if not redeemed within 7 days"_s);

    using Role = pannel::RechargeCardListModel::Role;
    const auto cell = [this](int row, Role role) { return model.cards()->index(row).data(role); };
    EXPECT_EQ(cell(0, Role::AmountRole).toString(), u"¥10.5"_s);
    EXPECT_TRUE(cell(0, Role::IsUnusedRole).toBool());
    // An expiry of 0 stands for no date and shows as a dash, not as the first day of the epoch.
    EXPECT_EQ(cell(0, Role::ValidUntilRole).toString(), u"Valid until -"_s);
    // An unknown status does not drop the row. It gets a dash and the neutral tone, and it does
    // not count as unused.
    EXPECT_EQ(cell(1, Role::StatusLabelRole).toString(), u"-"_s);
    EXPECT_EQ(cell(1, Role::ToneRole).value<RechargeCardsModel::ChipTone>(), RechargeCardsModel::ChipTone::Neutral);
    EXPECT_FALSE(cell(1, Role::IsUnusedRole).toBool());
    EXPECT_EQ(cell(2, Role::ToneRole).value<RechargeCardsModel::ChipTone>(), RechargeCardsModel::ChipTone::Error);

    // Disabled: no creation, but a redemption still goes out.
    model.setAmountText(u"10"_s);
    // 10 lies inside the range of 5 to 100, so it is the disabled feature and not the amount that
    // stops the creation before any request.
    run(model.createTask());
    EXPECT_EQ(last(), (Message{u"The recharge card feature is not enabled"_s, Tone::error}));
    EXPECT_TRUE(panel.requestsTo(createPath).isEmpty());
    model.setCodeText(u"RCABCDEFGH23456789"_s);
    run(model.redeemTask());
    EXPECT_EQ(panel.requestsTo(redeemPath).size(), 1);

    // A failed reload keeps what is held.
    panel.refuse("GET", "/api/v1/user/recharge-card/list", "busy");
    // The two requests fail in different ways, one with a refusal and one with a page that is no
    // JSON. Either way the three cards and the disabled setting from the first load stay, and the
    // refreshing flag comes down.
    panel.failWithHtml("GET", "/api/v1/user/recharge-card/config");
    run(model.refreshTask());
    EXPECT_EQ(model.cards()->rowCount(), 3);
    EXPECT_FALSE(model.cardsEnabled());
    EXPECT_FALSE(model.isRefreshing());
    EXPECT_EQ(model.fundsLine(), u"Balance ¥12.5 · Commission ¥3"_s);
}

TEST_F(RechargeCardPageTest, withoutATokenOrAfterThePageWentNothingIsShown)
{
    state.logout();
    // Signed out, all three tasks end without a request and without a message, even though the
    // code and the amount typed here would pass their own checks.
    run(model.loadAll());
    model.setCodeText(u"gift-1"_s);
    run(model.redeemTask());
    model.setAmountText(u"10"_s);
    run(model.createTask());
    EXPECT_TRUE(panel.server().requests().isEmpty());
    EXPECT_TRUE(messages().isEmpty());

    state.login(u"access-1"_s);
    panel.stall("GET", "/api/v1/user/recharge-card/list");
    // The load is started without waiting for its end, since the list request gets no answer. The
    // test goes on once that request has reached the panel, so the page ends in the middle of a
    // load.
    auto load = testing_support::watch(model.loadAll());
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return !panel.requestsTo("/api/v1/user/recharge-card/list").isEmpty(); }));
    // The page ends while the model lives on. The redemption below still runs to its end, and its
    // outcome must not reach the message bar.
    page.end();
    panel.serveFixture("GET", "/api/v1/user/recharge-card/config", u"recharge_card_config.json"_s);
    model.setCodeText(u"RCABCDEFGH23456789"_s);
    run(model.redeemTask());
    EXPECT_TRUE(messages().isEmpty()) << "a result after the page went shows nothing";
}

} // namespace recharge_card_page_test

/*
 * Checks how a locale tag picks a message table and how texts are then read from it: by member, by
 * key name and by value name. Loading goes through the static AppLocalizations::load, which acts
 * on the installed LocalizationRuntime, and reading goes through appLocalizations(), so a runtime
 * must be installed before either. The fixture installs one per test; tests that need a clean or
 * specially built runtime install another over it for a scope. Where no table matches or a key is
 * absent, members answer in English, while value names come back unchanged.
 */
#include "l10n/l10n.h"

#include <array>
#include <memory>

#include <QtCore/QStringList>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "common/process_instance.h"
#include "l10n/deep_link_confirmation.h"
#include "l10n/generated/messages_all.h"
#include "l10n/locale_names.h"
#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"

using namespace Qt::StringLiterals;
using namespace l10n;

namespace {

// A fresh runtime for one test: no locale loaded, no table registered.
class L10nTest : public ::testing::Test
{
protected:
    // Static because it needs nothing from the fixture object: the load reaches whichever runtime
    // is installed at the time, which may be a local one that a test put over _runtime.
    static void loadName(const QString &tag) { AppLocalizations::load(LocaleTag::fromString(tag)); }
    [[nodiscard]] QString tableName() const
    {
        // The pointer is null when the loaded locale matched no table; the text "(none)" lets the
        // tests compare that case as an ordinary name.
        const MessageTable *table = _runtime.currentTable();
        return table ? table->name.toString() : u"(none)"_s;
    }

    // Must stay declared before the ScopedInstance that refers to it. Members are destroyed in
    // reverse order, so the installation ends before the runtime does.
    LocalizationRuntime _runtime;
    common::ScopedInstance<LocalizationRuntime> _runtimeInstalled{_runtime};
};

// Before a load, current() is null but appLocalizations() still returns a usable object, so
// callers that may run early have to use the latter.
TEST_F(L10nTest, everyMemberAnswersEnglishBeforeTheFirstLoad)
{
    EXPECT_EQ(_runtime.currentLocaleName(), u"en_US");
    EXPECT_EQ(AppLocalizations::current(), nullptr);
    EXPECT_EQ(appLocalizations().tip(), u"tip");
    EXPECT_EQ(appLocalizations().appTrafficUsedOfTotal(u"1.5"_s, u"∞"_s), u"Used 1.5 GB / ∞ GB");
    EXPECT_EQ(appLocalizations().minutesAgo(1), u"1 minute ago");
    // A lookup by value name has no default of its own.
    EXPECT_EQ(appLocalizations().valueName(u"purchase"_s), u"purchase");
}

// The locale name and the table are checked apart, because the name is kept even when nothing
// matches: fr_FR stays the current name while its texts are English. A country can be dropped to
// find a table (ja_JP finds ja), but none is added (zh doesn't find zh_CN).
TEST_F(L10nTest, localeNamesChooseTheirTable)
{
    struct Row
    {
        QString tag;
        QString currentName;
        QString table;
        QString rule;
        QString expiry;
    };
    const Row rows[] = {
        {u"ja_JP"_s, u"ja_JP"_s, u"ja"_s, u"ルール"_s, u"有効期限：x"_s},
        {u"fr_FR"_s, u"fr_FR"_s, u"(none)"_s, u"Smart"_s, u"Expires: x"_s},
        {u"zh"_s, u"zh"_s, u"(none)"_s, u"Smart"_s, u"Expires: x"_s},
        {u"zh_CN"_s, u"zh_CN"_s, u"zh_CN"_s, u"智能"_s, u"到期时间：x"_s},
        {u"ru_RU"_s, u"ru_RU"_s, u"ru"_s, u"Правило"_s, u"Истекает: x"_s},
        {u"iw"_s, u"iw"_s, u"(none)"_s, u"Smart"_s, u"Expires: x"_s},
        {u"C"_s, u"en_ISO"_s, u"en"_s, u"Smart"_s, u"Expires: x"_s},
        {u""_s, u""_s, u"(none)"_s, u"Smart"_s, u"Expires: x"_s},
        {u"en_us"_s, u"en_US"_s, u"en"_s, u"Smart"_s, u"Expires: x"_s},
    };
    for (const Row &row : rows) {
        // A new runtime for each row covers the fixture's one, so a table that an earlier row
        // loaded can't affect the result of a later row.
        LocalizationRuntime runtime;
        const common::ScopedInstance runtimeInstalled{runtime};
        loadName(row.tag);
        SCOPED_TRACE(row.tag.toStdString());
        EXPECT_EQ(runtime.currentLocaleName(), row.currentName);
        const MessageTable *table = runtime.currentTable();
        EXPECT_EQ(table ? table->name.toString() : u"(none)"_s, row.table);
        EXPECT_EQ(appLocalizations().rule(), row.rule);
        EXPECT_EQ(appLocalizations().appExpiryTime(u"x"_s), row.expiry);
        // Even an empty or unmatched tag leaves a current object behind. Null therefore means that
        // nothing has been loaded yet, not that the locale is unknown.
        ASSERT_NE(AppLocalizations::current(), nullptr);
    }
}

TEST_F(L10nTest, aLocaleWithoutCountryLoadsUnderItsLanguage)
{
    // With no country the script is left out of the name as well: the result is "ja", not
    // "ja_Jpan".
    AppLocalizations::load(LocaleTag{u"ja"_s, u"Jpan"_s, {}});
    EXPECT_EQ(_runtime.currentLocaleName(), u"ja");
    EXPECT_EQ(tableName(), u"ja");
    // The stored form of Simplified Chinese finds its table; with a script it does not.
    loadName(u"zh_CN"_s);
    EXPECT_EQ(tableName(), u"zh_CN");
    // The script stays in the name here, since a country follows it. Neither zh_Hans_CN nor its
    // language-only form zh is the name of a table, so English is shown.
    loadName(u"zh_Hans_CN"_s);
    EXPECT_EQ(tableName(), u"(none)");
}

TEST_F(L10nTest, anotherLoadSwitchesEveryAccessorAndLaterLoadsOfUnknownLocalesFallBackToEnglish)
{
    loadName(u"ja"_s);
    // A copy, not a reference: the check below proves that an AppLocalizations object holds no
    // texts of its own. After the switch to Russian the older copy answers in Russian too, so
    // objects kept by callers don't go stale.
    const AppLocalizations earlier = *AppLocalizations::current();
    EXPECT_EQ(earlier.rule(), u"ルール");
    loadName(u"ru"_s);
    EXPECT_EQ(earlier.rule(), u"Правило");
    EXPECT_EQ(appLocalizations().rule(), u"Правило");
    // Tables stay registered, but a locale that matches none shows English.
    loadName(u"fr_FR"_s);
    EXPECT_EQ(appLocalizations().rule(), u"Smart");
    // The member above falls back to the English "Smart", but a value name has no such default, so
    // the name itself comes back.
    EXPECT_EQ(appLocalizations().valueName(u"rule"_s), u"rule");
    loadName(u"ja_JP"_s);
    EXPECT_EQ(appLocalizations().rule(), u"ルール");
}

TEST_F(L10nTest, aKeyMissingFromTheTableGivesTheEnglishDefault)
{
    // A Chinese table that lacks every key but `rule`.
    MessageTable partial{u"zh_CN", {}};
    // The empty braces leave every function pointer null, and this fills the single slot whose
    // index is the key's enumerator value.
    partial.functions[static_cast<std::size_t>(MessageKey::rule)] = messagesZhCN().function(MessageKey::rule);
    // The partial table and this array are declared before the runtime and so outlive it, which
    // matters because the runtime is given pointers to tables.
    const std::array<const MessageTable *, 2> tables{&messagesEn(), &partial};
    LocalizationRuntime runtime(tables);
    const common::ScopedInstance runtimeInstalled{runtime};
    loadName(u"zh_CN"_s);
    EXPECT_EQ(appLocalizations().rule(), u"智能");
    EXPECT_EQ(appLocalizations().cancel(), u"Cancel");
    EXPECT_EQ(appLocalizations().orderNumber(u"42"_s), u"Order No.: 42");
    // The key exists in English as "Global", yet the name is returned: a value name is read from
    // the current table only.
    EXPECT_EQ(appLocalizations().valueName(u"global"_s), u"global");
}

// Runs each key of each table through the lookup, so a key added without a text in some language
// fails here with the names of both.
TEST_F(L10nTest, everyTableHoldsEveryKeyWithAText)
{
    for (const MessageTable *table : allMessageTables()) {
        LocalizationRuntime runtime;
        const common::ScopedInstance runtimeInstalled{runtime};
        loadName(table->name.toString());
        for (std::size_t index = 0; index < kMessageKeyCount; ++index) {
            const auto key = static_cast<MessageKey>(index);
            const MessageKeyInfo &info = messageKeyInfo(key);
            // Checked on the table itself because the lookup below would hide a gap: a key the
            // table lacks is answered with the English default, which is neither empty nor left
            // with a brace.
            ASSERT_NE(table->function(key), nullptr)
                << table->name.toString().toStdString() << " lacks " << info.name.toString().toStdString();
            QVariantList args;
            for (int arg = 0; arg < info.argumentCount; ++arg) {
                // The number 2 is passed for every argument, so that one list serves counts and
                // text placeholders alike.
                args << 2;
            }
            const QString text = appLocalizations().lookup(info.name, args);
            EXPECT_FALSE(text.trimmed().isEmpty()) << info.name.toString().toStdString();
            // A brace left in the result means that a placeholder was not filled in.
            EXPECT_FALSE(text.contains(u'{')) << info.name.toString().toStdString() << ": " << text.toStdString();
        }
    }
}

// The Russian counts are picked around the exceptions: 21 ends in 1 and takes the singular, while
// 11 and 111 also end in 1 but take the form for many. Likewise 22 and 3 take the form for few,
// and 14 does not.
TEST_F(L10nTest, pluralFormsFollowTheLocaleRule)
{
    loadName(u"ru_RU"_s);
    const std::pair<qint64, QString> russian[] = {
        {1, u"1 минута назад"_s},  {2, u"2 минуты назад"_s},   {5, u"5 минут назад"_s},
        {11, u"11 минут назад"_s}, {21, u"21 минута назад"_s}, {22, u"22 минуты назад"_s},
        {3, u"3 минуты назад"_s},  {14, u"14 минут назад"_s},  {111, u"111 минут назад"_s},
    };
    for (const auto &[count, text] : russian) {
        EXPECT_EQ(appLocalizations().minutesAgo(count), text) << count;
        // The member and the lookup by key name must choose the same plural form, since C++ code
        // uses the first and QML the second.
        EXPECT_EQ(appLocalizations().lookup(u"minutesAgo", count), text) << count;
    }
    EXPECT_EQ(appLocalizations().yearsAgo(5), u"5 лет назад");
    // A fraction from QML takes the other form.
    EXPECT_EQ(appLocalizations().lookup(u"daysAgo", QVariantList{2.0}), u"2 дня назад");

    loadName(u"en"_s);
    EXPECT_EQ(appLocalizations().minutesAgo(1), u"1 minute ago");
    EXPECT_EQ(appLocalizations().minutesAgo(0), u"0 minutes ago");
    // English looks at the whole number, not its last digit, so 21 is plural here although it is
    // singular in Russian.
    EXPECT_EQ(appLocalizations().hoursAgo(21), u"21 hours ago");
    EXPECT_EQ(appLocalizations().lookup(u"monthsAgo", 1), u"1 month ago");

    for (const QString &tag : {u"ja"_s, u"zh_CN"_s}) {
        loadName(tag);
        const QString one = appLocalizations().minutesAgo(1);
        const QString many = appLocalizations().minutesAgo(5);
        EXPECT_TRUE(one.contains(u'1')) << one.toStdString();
        // These languages have one form for all counts, so the texts for 1 and 5 may differ in the
        // digit alone. The replacement works on a copy because QString::replace changes its
        // object, and `many` is still needed for the failure message.
        EXPECT_EQ(QString(many).replace(u'5', u'1'), one) << many.toStdString();
    }
}

// Whole numbers go by their last digits: 101 leaves 1 and is `one`, 112 leaves 12 and is `many`,
// and 0 is `many`. The Russian rule puts the fraction 1.5 in `other`, but a double that is whole,
// such as 1.0, counts as an integer. The rule for a locale follows from its language, so ru_RU
// gives the Russian one.
TEST_F(L10nTest, pluralRulesByCategory)
{
    EXPECT_EQ(pluralCategory(PluralRule::russian, 1.5), PluralCategory::other);
    EXPECT_EQ(pluralCategory(PluralRule::russian, 101), PluralCategory::one);
    EXPECT_EQ(pluralCategory(PluralRule::russian, 112), PluralCategory::many);
    EXPECT_EQ(pluralCategory(PluralRule::russian, 0), PluralCategory::many);
    EXPECT_EQ(pluralCategory(PluralRule::english, 1.0), PluralCategory::one);
    EXPECT_EQ(pluralCategory(PluralRule::none, 1), PluralCategory::other);
    EXPECT_EQ(pluralRuleForLocale(u"ru_RU"), PluralRule::russian);
    EXPECT_EQ(pluralRuleForLocale(u"en_US"), PluralRule::english);
    EXPECT_EQ(pluralRuleForLocale(u"ja"), PluralRule::none);
}

TEST_F(L10nTest, valueNamesReadTheCurrentTable)
{
    loadName(u"en"_s);
    // Names and texts often differ (expand shows "Standard", tools shows "Setting"), so a name
    // can't be shown in place of its text. The last two rows have no message and must return
    // unchanged.
    const std::pair<QString, QString> english[] = {
        {u"rule"_s, u"Smart"_s},
        {u"global"_s, u"Global"_s},
        {u"expand"_s, u"Standard"_s},
        {u"shrink"_s, u"Shrink"_s},
        {u"min"_s, u"Min"_s},
        {u"tab"_s, u"Tab"_s},
        {u"list"_s, u"List"_s},
        {u"dashboard"_s, u"Dashboard"_s},
        {u"purchase"_s, u"Store"_s},
        {u"referer"_s, u"Refer & Earn"_s},
        {u"userInfo"_s, u"My"_s},
        {u"tools"_s, u"Setting"_s},
        {u"zh_CN"_s, u"Simplified Chinese"_s},
        {u"ja"_s, u"Japanese"_s},
        {u"defaultText"_s, u"Default"_s},
        {u"tonalSpotScheme"_s, u"TonalSpot"_s},
        {u"fruitSaladScheme"_s, u"FruitSalad"_s},
        {u"direct"_s, u"direct"_s},
        {u"noSuchScheme"_s, u"noSuchScheme"_s},
    };
    for (const auto &[name, text] : english) {
        EXPECT_EQ(appLocalizations().valueName(name), text) << name.toStdString();
        EXPECT_EQ(appLocalizations().lookup(name), text) << name.toStdString();
    }
    loadName(u"zh_CN"_s);
    EXPECT_EQ(appLocalizations().valueName(u"purchase"_s), u"套餐");
    EXPECT_EQ(appLocalizations().valueName(u"referer"_s), u"推荐");
    EXPECT_EQ(appLocalizations().valueName(u"rule"_s), u"智能");
}

TEST_F(L10nTest, lookupByKeyNameActsLikeTheMember)
{
    loadName(u"en"_s);
    const AppLocalizations &t = appLocalizations();
    EXPECT_EQ(t.lookup(u"orderNumber", {u"42"_s}), u"Order No.: 42");
    // A number and its string give the same text, so QML may pass either.
    EXPECT_EQ(t.lookup(u"orderNumber", {42}), u"Order No.: 42");
    EXPECT_EQ(t.lookup(u"orderNumber", {u"--"_s}), u"Order No.: --");
    EXPECT_EQ(t.lookup(u"registerPasswordTooShort"), u"Password must be at least 8 characters");
    EXPECT_EQ(t.forgetPwdPasswordTooShort(), u"Password must be at least 6 characters");
    EXPECT_EQ(t.userCenterDepositMinError(), u"Top-up amount must be at least 10 CNY");
    EXPECT_EQ(t.lookup(u"rechargeCardRuleLimits", {u"10"_s, u"500"_s, 3}),
              u"Face value 10 – 500 CNY each, up to 3 per day");
    EXPECT_EQ(t.lookup(u"planDetailOrderDescription", {u"Pro"_s}), u"Plan purchase: Pro");
    // The number is printed without digit grouping, as an order number has to be.
    EXPECT_EQ(t.paymentOrderNo(20240101), u"Order No.: 20240101");
    // `auto` is a reserved word in C++, so the member is called autoText while the key keeps the
    // name auto. The lookup knows the key alone and returns the member's name as an unknown one.
    EXPECT_EQ(t.lookup(u"autoText"), u"autoText");
    EXPECT_EQ(t.lookup(u"auto"), u"Auto");
    EXPECT_EQ(t.autoText(), u"Auto");
    EXPECT_EQ(t.lookup(u"noSuchKey"), u"noSuchKey");
    // Missing arguments read as empty.
    EXPECT_EQ(t.lookup(u"dedicatedReasonQuota"),
              u"This period's traffic is used up and the node is stopped. It resumes automatically on .");
    // The leading space belongs to the text, so a caller can append it directly to a number.
    EXPECT_EQ(t.lookup(u"entries"), u" entries");
    // nullTip takes a label that is already translated, not a key name.
    EXPECT_EQ(t.nullTip(t.proxies()), u"No Proxies yet");
}

TEST_F(L10nTest, fixedNumbersAndRepeatedArgumentsInEveryLocale)
{
    for (const QString &tag : {u"en"_s, u"ja"_s, u"ru"_s, u"zh_CN"_s}) {
        loadName(tag);
        SCOPED_TRACE(tag.toStdString());
        const AppLocalizations &t = appLocalizations();
        EXPECT_TRUE(t.registerPasswordTooShort().contains(u'8'));
        EXPECT_TRUE(t.forgetPwdPasswordTooShort().contains(u'6'));
        EXPECT_TRUE(t.userCenterDepositMinError().contains(u"10"));
        // The name occurs twice in this message, so filling in must replace each occurrence, not
        // just the first.
        EXPECT_EQ(t.proxyBrowserRestartDescription(u"Edgy"_s).count(u"Edgy"), 2);
        // The 3 is the argument, while the 6 is a fixed part of the message.
        EXPECT_TRUE(t.paymentSyncing(3).contains(u"3/6"));
        EXPECT_TRUE(t.appTrafficUsedOfTotal(u"2.0"_s, u"∞"_s).contains(u"∞"));
    }
}

// The question is split around the address, and word order decides which parts are filled:
// Japanese puts the address first, so its leading part is empty. Joining the three parts must give
// the full sentence again.
TEST_F(L10nTest, deepLinkConfirmationReadsAsAQuestionInEveryLocale)
{
    struct Row
    {
        QString tag;
        QString title;
        QString before;
        QString after;
    };
    const Row rows[] = {
        {u"en"_s, u"Add profile"_s, u"Create a profile from "_s, u"?"_s},
        {u"ja"_s, u"プロファイルを追加"_s, QString(), u" からプロファイルを作成しますか？"_s},
        {u"ru"_s, u"Добавить профиль"_s, u"Создать профиль по ссылке "_s, u"?"_s},
        {u"zh_CN"_s, u"添加配置"_s, u"是否通过 "_s, u" 创建配置？"_s},
    };
    // The address has a question mark of its own, so a split at the wrong one would show in
    // English and Russian, where the closing part is just "?".
    const QString address = u"https://sub.example/config?token=abc"_s;
    for (const Row &row : rows) {
        loadName(row.tag);
        SCOPED_TRACE(row.tag.toStdString());
        const DeepLinkConfirmation confirmation = deepLinkConfirmation(appLocalizations(), address);
        EXPECT_EQ(confirmation.title, row.title);
        EXPECT_EQ(confirmation.textBefore, row.before);
        EXPECT_EQ(confirmation.address, address);
        EXPECT_EQ(confirmation.textAfter, row.after);
        EXPECT_EQ(confirmation.text(), row.before + address + row.after);
    }
}

TEST_F(L10nTest, aFutureExpiryReadsApartFromAPastOneInEveryLocale)
{
    for (const MessageTable *table : allMessageTables()) {
        loadName(table->name.toString());
        SCOPED_TRACE(table->name.toString().toStdString());
        const QString date = u"2026-05-01"_s;
        // Both calls get the same date, so the wording alone has to tell the two cases apart.
        EXPECT_NE(appLocalizations().dedicatedExpiresOn(date), appLocalizations().dedicatedExpiredOn(date));
    }
}

TEST_F(L10nTest, invitationTextFillsItsTenLines)
{
    // The links belong to the runtime and are not arguments of the message. Set once, they appear
    // in the English text and again after the switch to Chinese.
    _runtime.setInvitationLinks(u"https://dl.example"_s, u"https://alt.example"_s);
    loadName(u"en"_s);
    // QString::split keeps empty parts by default, so the four blank lines count towards the ten
    // and the indexes below stay valid.
    const QStringList lines = appLocalizations().invitationText(u"AB12"_s).split(u'\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], u"Most reliable VPN service,");
    for (const int empty : {1, 3, 6, 8}) {
        EXPECT_TRUE(lines[empty].isEmpty()) << empty;
    }
    EXPECT_EQ(lines[2], u"protecting Internet freedom around the world.");
    EXPECT_EQ(lines[4], u"Download link: https://dl.example");
    EXPECT_EQ(lines[5], u"Download link (alternate): https://alt.example");
    EXPECT_EQ(lines[7], u"Enter my ID: AB12 after the installation!");
    EXPECT_EQ(lines[9], u"Invite a friend will get a 30% bonus");
    // Joining the parts with the same separator restores the full text, which the lookup by key
    // name must give as well.
    EXPECT_EQ(appLocalizations().lookup(u"invitationText", {u"AB12"_s}), lines.join(u'\n'));

    loadName(u"zh_CN"_s);
    const QString chinese = appLocalizations().invitationText(u"AB12"_s);
    EXPECT_TRUE(chinese.contains(u"下载链接：https://dl.example\n下载链接(备用): https://alt.example"));
    EXPECT_TRUE(chinese.contains(u"注册时输入我的邀请码：AB12"));
}

// Only the language is compared, so ja with country BR is supported. Support doesn't promise a
// table: plain zh counts as supported, yet loading it shows English.
TEST_F(L10nTest, supportedLocalesCompareTheLanguageOnly)
{
    const AppLocalizationDelegate delegate;
    const std::pair<LocaleTag, bool> rows[] = {
        {{u"ja"_s, {}, u"JP"_s}, true},  {{u"ja"_s, {}, u"BR"_s}, true},
        {{u"zh"_s, {}, {}}, true},       {{u"zh"_s, {}, u"TW"_s}, true},
        {{u"en"_s, {}, u"US"_s}, true},  {{u"ru"_s, {}, {}}, true},
        {{u"pt"_s, {}, u"BR"_s}, false}, {{u"iw"_s, {}, {}}, false},
        {{u"in"_s, {}, {}}, false},      {{}, false},
    };
    for (const auto &[locale, supported] : rows) {
        EXPECT_EQ(delegate.isSupported(locale), supported) << locale.toString().toStdString();
    }
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));
    // Withdrawn language codes are mapped to their replacements, and a code that has none comes
    // back as it is.
    EXPECT_EQ(preferredLanguageSubtag(u"iw"_s), u"he");
    EXPECT_EQ(preferredLanguageSubtag(u"yuu"_s), u"yug");
    EXPECT_EQ(preferredLanguageSubtag(u"en"_s), u"en");
    // The language setting's options in their fixed order.
    QStringList names;
    for (const LocaleTag &locale : supportedLocales()) {
        names << locale.toString();
    }
    // Compared as a list, so the order is checked along with the content.
    EXPECT_EQ(names, (QStringList{u"en"_s, u"ja"_s, u"ru"_s, u"zh_CN"_s}));
}

// The three functions treat odd names differently. The canonical form turns en-us into en_US but
// leaves EN alone, while the language-only form lowers EN to en and cuts "invalid" to "in", yet
// keeps "Latin" whole. The alternate form swaps an old language code for its newer one, or the
// reverse, and otherwise returns its input.
TEST_F(L10nTest, localeNameForms)
{
    struct Row
    {
        QString name, canonical, languageOnly, alternate;
    };
    const Row rows[] = {
        {u"C"_s, u"en_ISO"_s, u"C"_s, u"C"_s},
        {u"en-us"_s, u"en_US"_s, u"en"_s, u"en-us"_s},
        {u"ja_JP"_s, u"ja_JP"_s, u"ja"_s, u"ja_JP"_s},
        {u"zh_Hans_CN"_s, u"zh_Hans_CN"_s, u"zh"_s, u"zh_Hans_CN"_s},
        {u"fil_ph"_s, u"fil_PH"_s, u"fil"_s, u"fil_ph"_s},
        {u"iw"_s, u"iw"_s, u"iw"_s, u"he"_s},
        {u"tl"_s, u"tl"_s, u"tl"_s, u"fil"_s},
        {u"invalid"_s, u"invalid"_s, u"in"_s, u"invalid"_s},
        {u"EN"_s, u"EN"_s, u"en"_s, u"EN"_s},
        {u"Latin"_s, u"Latin"_s, u"Latin"_s, u"Latin"_s},
        {u"x"_s, u"x"_s, u"x"_s, u"x"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(canonicalLocaleName(row.name), row.canonical);
        EXPECT_EQ(languageOnlyLocaleName(row.name), row.languageOnly);
        EXPECT_EQ(alternateLocaleCode(row.name), row.alternate);
    }
    const auto onlyHe = [](const QString &candidate) { return candidate == u"he"; };
    // The result is the candidate that the predicate accepted, not the name asked for: iw_IL is
    // reduced to iw, whose alternate code is he.
    EXPECT_EQ(matchLocaleName(u"iw_IL"_s, onlyHe), u"he"_s);
    EXPECT_EQ(matchLocaleName(u"fr_FR"_s, onlyHe), std::nullopt);
    const auto onlyFallback = [](const QString &candidate) { return candidate == u"fallback"; };
    // The literal name "fallback" is offered as a candidate too, so a predicate that accepts it
    // gets a match for an otherwise unknown locale.
    EXPECT_EQ(matchLocaleName(u"fr_FR"_s, onlyFallback), u"fallback"_s);
}

TEST_F(L10nTest, qmlLookupFollowsTheLocale)
{
    LocalizationLookup lookup(_runtime);
    QSignalSpy changed(&lookup, &LocalizationLookup::localeNameChanged);
    lookup.load(u"ru"_s);
    // One load must announce itself once; a second signal would make QML bindings evaluate their
    // texts again for nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(lookup.localeName(), u"ru");
    EXPECT_EQ(lookup.tr(u"minutesAgo"_s, {21}), u"21 минута назад");
    EXPECT_EQ(lookup.tr(u"deleteTip"_s, {u"скрипт"_s}), u"Вы уверены, что хотите удалить текущий скрипт?");
    lookup.load(u"ja_JP"_s);
    EXPECT_EQ(lookup.valueName(u"rule"_s), u"ルール");
    EXPECT_EQ(lookup.tr(u"noSuchKey"_s), u"noSuchKey");
}

} // namespace

// The application root's dialog seam: one dialog at a time, later ones wait,
// and the reminder's "Buy now" opens the purchase page.
#include "root_view.h"

#include <QtQuick/QQuickItem>

#include <gtest/gtest.h>

#include "common/process_instance.h"
#include "common/theme/theme_colors.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "l10n/localization_lookup.h"
#include "manager/status_manager_state.h"
#include "providers/profile_download.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "quick_dialog_service.h"
#include "subscription_reminder.h"
#include "task_runner.h"

using namespace Qt::StringLiterals;

namespace {

// Members are built in the order declared and destroyed in reverse: the global state and the
// container exist before the root is made, and the root goes first, while the colours, lookup and
// messages handed to it still stand. Keep the root last.
class RootViewTest : public ::testing::Test
{
protected:
    core::GlobalState state;
    // Installed before the root below reads the slices' mirrors.
    common::ScopedInstance<core::GlobalState> stateInstalled{state};
    providers::ScopedContainer container;
    theme::ThemeColors colors;
    l10n::LocalizationLookup lookup;
    manager::StatusManagerState messages;
    app::RootView root{colors, lookup, messages};
};

TEST_F(RootViewTest, theReminderShowsFirstAndTheQuestionAfterItWaits)
{
    // The titles and labels below are compared with English literals, so the language is loaded
    // before the texts are built from it.
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
    app::SubscriptionSnapshot subscription;
    // The LL suffix makes the product 64-bit: 90 * 1073741824 = 96636764160 would overflow a
    // 32-bit int.
    subscription.u = 90LL * 1073741824;
    subscription.transferEnable = 100LL * 1073741824;
    const auto texts =
        app::subscriptionReminderTexts(subscription, app::ReminderCase::packLow, l10n::appLocalizations());
    // Both requests are made before either is answered, so the reminder takes the screen and the
    // question has to queue behind it.
    auto reminder = testing_support::watch(root.showSubscriptionReminder(texts));
    auto question = testing_support::watch(
        root.askMessage(app::MessageRequest{.title = u"AddProfile"_s, .emphasised = u"https://s.test/a"_s}));

    ASSERT_TRUE(root.dialogOpen());
    EXPECT_EQ(root.dialogTitle(), u"Plan reminder"_s);
    EXPECT_EQ(root.dialogHeading(), u"Data pack running low"_s);
    EXPECT_EQ(root.dialogLines(), (QStringList{texts.trafficLine, texts.expiryLine, texts.advice}));
    EXPECT_EQ(root.dialogConfirmLabel(), u"Buy now"_s);
    EXPECT_TRUE(root.dialogWarning());

    // One answer does three things that the checks read directly afterwards: it completes the
    // reminder, switches the current page to purchase and brings up the waiting question.
    root.answerDialog(true);
    EXPECT_TRUE(reminder.done());
    EXPECT_EQ(providers::read(providers::currentPageLabelProvider), PageLabel::purchase);
    ASSERT_TRUE(root.dialogOpen());
    EXPECT_EQ(root.dialogTitle(), u"AddProfile"_s);
    EXPECT_EQ(root.dialogEmphasised(), u"https://s.test/a"_s);
    EXPECT_FALSE(question.done());

    root.dismissDialog();
    ASSERT_TRUE(question.done());
    // The outer optional is filled, since the task finished, while the inner one is empty: a
    // dismissal is neither yes nor no.
    EXPECT_EQ(question.outcome().value, std::optional<std::optional<bool>>(std::optional<bool>()));
    EXPECT_FALSE(root.dialogOpen());
}

TEST_F(RootViewTest, anotherHostsTurnWaitsOnTheSameQueueAndHearsWhenTheRootGoes)
{
    // The callbacks below hold this list by reference, and the fixture's root outlives it. Both
    // turns taken on that root are therefore ended within the test, or their "dropped" would write
    // to a list already gone.
    QStringList events;
    auto question = testing_support::watch(root.askMessage(app::MessageRequest{.title = u"First"_s}));
    const auto turn = [&events](const QString &name) {
        // The name is captured by value because the callbacks run long after this helper has
        // returned.
        return app::RootView::DialogTurn{.begin = [&events, name] { events.append(name + u" begins"_s); },
                                         .dropped = [&events, name] { events.append(name + u" dropped"_s); }};
    };
    // The returned number is what ends the turn later. With the requests below, the queue is
    // "First" on screen, then page, left and "After".
    const quint64 page = root.requestDialogTurn(turn(u"page"_s));
    const quint64 left = root.requestDialogTurn(turn(u"left"_s));
    auto after = testing_support::watch(root.askMessage(app::MessageRequest{.title = u"After"_s}));
    EXPECT_TRUE(events.isEmpty());

    // A waiting turn leaves the queue; the page's turn comes after the
    // root's dialog and hides it.
    root.endDialogTurn(left);
    root.answerDialog(true);
    // The list holds just this entry: the left turn, withdrawn while waiting, heard neither
    // "begins" nor "dropped".
    EXPECT_EQ(events, QStringList{u"page begins"_s});
    EXPECT_FALSE(root.dialogOpen());
    EXPECT_FALSE(after.done());

    root.endDialogTurn(page);
    ASSERT_TRUE(root.dialogOpen());
    EXPECT_EQ(root.dialogTitle(), u"After"_s);
    root.dismissDialog();
    EXPECT_TRUE(after.done());

    // A turn shown or waiting when the root goes hears it.
    auto dying = std::make_unique<app::RootView>(colors, lookup, messages);
    // A new root has no dialog up, so this first turn begins at once and the second one waits.
    dying->requestDialogTurn(turn(u"shown"_s));
    dying->requestDialogTurn(turn(u"waiting"_s));
    dying.reset();
    // The shown turn is dropped before the waiting one, which hears "dropped" without ever having
    // begun.
    EXPECT_EQ(events, (QStringList{u"page begins"_s, u"shown begins"_s, u"shown dropped"_s, u"waiting dropped"_s}));
    EXPECT_TRUE(question.done());
}

TEST_F(RootViewTest, aPageDialogThatCannotShowReleasesItsTurnForTheNext)
{
    // The dialog service below is given only the page, so the root is installed as the process's
    // instance. Declared before the service, the installation also outlasts it.
    common::ScopedInstance<app::RootView> installed{root};
    // A page in no window: its dialog's turn begins at once and ends
    // without a view.
    QQuickItem page;
    QObject model;
    app::QuickDialogService dialogs(&page);
    auto closed = testing_support::watch(dialogs.showModal(u"ChoiceDialog"_s, &model)->closed());
    EXPECT_TRUE(closed.done());

    // This is the proof of the release: a turn still held would keep "Next" waiting and no dialog
    // would open.
    auto next = testing_support::watch(root.askMessage(app::MessageRequest{.title = u"Next"_s}));
    ASSERT_TRUE(root.dialogOpen());
    EXPECT_EQ(root.dialogTitle(), u"Next"_s);
    root.dismissDialog();
    EXPECT_TRUE(next.done());
}

TEST_F(RootViewTest, theTitleStripShowsOnNarrowWindowsOfNewerSystemsAndTheBusyCardOnlyThere)
{
    struct Row
    {
        qint64 version;
        double width;
        bool strip;
    };
    // The rows sit on both sides of each limit: 600 wide still has the strip and 601 does not; at
    // 380 wide, version 11 has it and version 10 does not.
    for (const Row &row : {Row{14, 600, true}, Row{14, 601, false}, Row{11, 380, true}, Row{10, 380, false}}) {
        providers::notifier(providers::versionProvider)->setValue(row.version);
        providers::notifier(providers::viewSizeProvider)->setValue(QSizeF(row.width, 500));
        EXPECT_EQ(root.showsWindowHeader(), row.strip) << row.version << " " << row.width;
    }
    // The last row left the strip hidden, yet its height still reads 28.
    EXPECT_EQ(root.windowHeaderHeight(), 28);

    // The version is still 10 from the last row, so the busy card checked here depends on the
    // width and the loading state, not on the strip being shown.
    providers::notifier(providers::viewSizeProvider)->setValue(QSizeF(500, 500));
    EXPECT_FALSE(root.showsLoadingCard());
    providers::notifier(providers::loadingProvider)->setValue(true);
    EXPECT_TRUE(root.showsLoadingCard());
    // Loading stays true, so the width alone hides the card.
    providers::notifier(providers::viewSizeProvider)->setValue(QSizeF(900, 500));
    EXPECT_FALSE(root.showsLoadingCard());
}

// A profile's download shows in either layout while it runs: the bytes
// received of the size announced and the part received; a piece too small to
// change what is shown tells the view nothing.
TEST_F(RootViewTest, aProfileDownloadShowsItsSizesWhileItRuns)
{
    int changes = 0;
    QObject::connect(&root, &app::RootView::profileDownloadChanged, &root, [&changes] { ++changes; });
    EXPECT_FALSE(root.showsProfileDownload());
    struct Row
    {
        const char *name;
        qint64 received;
        // -1 means no size was announced; the text then gives only the bytes received and the
        // fraction is -1 too.
        qint64 total;
        QString text;
        double fraction;
    };
    // 25.5 MB of 51 MB gives 0.5, and 60 MB of 51 MB is capped at 1.0 while the text keeps the
    // real figures. 1536 bytes of 51 MB is about 0.00003, yet exactly 0.0 is expected, so the
    // fraction is rounded before it is compared.
    const Row rows[] = {
        {"started", 0, -1, u"0 B"_s, -1},
        {"a size announced", 1536, 51 * 1024 * 1024, u"1.5 KB / 51 MB"_s, 0.0},
        {"halfway", 25 * 1024 * 1024 + 512 * 1024, 51 * 1024 * 1024, u"25.5 MB / 51 MB"_s, 0.5},
        {"no size announced", 3 * 1024 * 1024, -1, u"3 MB"_s, -1},
        {"more than announced", 60 * 1024 * 1024, 51 * 1024 * 1024, u"60 MB / 51 MB"_s, 1.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        providers::notifier(providers::profileDownloadProvider)
            ->setValue(providers::ProfileDownloadProgress{.received = row.received, .total = row.total});
        EXPECT_TRUE(root.showsProfileDownload());
        EXPECT_EQ(root.profileDownloadText(), row.text);
        EXPECT_DOUBLE_EQ(root.profileDownloadFraction(), row.fraction);
    }
    // Shown in the wide layout too, where the busy card never shows.
    providers::notifier(providers::viewSizeProvider)->setValue(QSizeF(900, 500));
    EXPECT_TRUE(root.showsProfileDownload());

    // Taken after the resize, so that a signal caused by the new width would not count. Ten bytes
    // more still read "60 MB / 51 MB" at 1.0.
    const int before = changes;
    providers::notifier(providers::profileDownloadProvider)
        ->setValue(providers::ProfileDownloadProgress{.received = 60 * 1024 * 1024 + 10, .total = 51 * 1024 * 1024});
    EXPECT_EQ(changes, before);

    // An empty value ends the download, and the view is told exactly once.
    providers::notifier(providers::profileDownloadProvider)->setValue(std::nullopt);
    EXPECT_FALSE(root.showsProfileDownload());
    EXPECT_EQ(changes, before + 1);
}

} // namespace

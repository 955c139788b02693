// The support chat's list models under QAbstractItemModelTester: an
// arriving message inserts one row, an upload's progress tick changes one,
// a sent pending message becomes its delivered message. The chat's file
// panels and where they start.
#include <memory>
#include <tuple>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "desktop_services.h"
#include "views/support/support_drafts_model.h"
#include "views/support/support_file_dialogs.h"
#include "views/support/support_timeline_model.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

namespace {

namespace support = pannel::support;

// The creation time grows with the id (id 3 gives 1,700,000,003), so messages listed by id are
// also in the order of their times.
support::TimelineItem messageItem(qint64 id, const QString &text, bool isMe = false)
{
    support::SupportMessage message;
    message.id = id;
    message.ticketId = 1;
    message.isMe = isMe;
    message.message = text;
    message.createdAt = 1'700'000'000 + id;
    return support::MessageItem{message};
}

// Gives a shared pointer, so a test can move the progress on afterwards and everything holding the
// draft sees it. No file is created at the path.
support::PendingAttachmentPtr draft(const QString &localId, double progress)
{
    auto attachment = std::make_shared<support::PendingAttachment>();
    attachment->localId = localId;
    attachment->path = u"/tmp/"_s + localId + u".png"_s;
    attachment->name = localId + u".png"_s;
    attachment->mimeType = u"image/png"_s;
    attachment->progress = progress;
    return attachment;
}

// The item holds a pointer to the message, so copies of the item in several timelines share one
// state and one list of attachments.
support::TimelineItem pendingItem(const QString &localId, QList<support::PendingAttachmentPtr> attachments)
{
    auto pending = std::make_shared<support::PendingMessage>();
    pending->localId = localId;
    pending->text = u"with a picture"_s;
    pending->attachments = std::move(attachments);
    pending->state = support::PendingState::uploading;
    return support::PendingItem{pending};
}

// Records what a model signals from the moment this is built, so tests build it after the first
// fill. The spies are not cleared between steps: later counts include earlier ones.
struct Changes
{
    explicit Changes(QAbstractItemModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          changed(&model, &QAbstractItemModel::dataChanged),
          reset(&model, &QAbstractItemModel::modelReset),
          moved(&model, &QAbstractItemModel::rowsMoved)
    { }

    // The rows of the first rowsInserted or rowsRemoved signal.
    static std::pair<int, int> rowsOf(const QSignalSpy &spy)
    {
        // The arguments are the parent, the first row and the last row, the last included: (5, 6)
        // means two rows. Reading the first signal needs one to be there, so tests assert the
        // count before.
        return {spy.at(0).at(1).toInt(), spy.at(0).at(2).toInt()};
    }
    // The rows of the first dataChanged signal.
    static std::pair<int, int> changedRows(const QSignalSpy &spy)
    {
        // dataChanged carries the top left and the bottom right index instead of row numbers.
        return {spy.at(0).at(0).value<QModelIndex>().row(), spy.at(0).at(1).value<QModelIndex>().row()};
    }

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy reset;
    QSignalSpy moved;
};

TEST(SupportTimelineModel, anArrivingMessageInsertsOneRowAtTheNewestEnd)
{
    app::SupportTimelineModel model;
    // Attached while the model is still empty, so it follows every change from the first fill on,
    // and declared after the model, so it goes before it. Fatal ends the run at the first breach
    // of the model's contract.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<support::TimelineItem> timeline = {messageItem(1, u"Hello"_s, true), messageItem(2, u"Hi there"_s)};
    model.publish(timeline);
    // publish only hands the timeline over; flush applies it now, without waiting for a frame.
    model.flush();
    const int rows = model.rowCount();

    Changes changes(model);
    timeline.push_back(messageItem(3, u"How can we help?"_s));
    model.publish(timeline);
    model.flush();
    ASSERT_EQ(changes.inserted.size(), 1);
    EXPECT_EQ(Changes::rowsOf(changes.inserted), std::make_pair(0, 0)); // newest first
    EXPECT_EQ(changes.removed.size(), 0);
    EXPECT_EQ(changes.changed.size(), 0);
    EXPECT_EQ(changes.reset.size(), 0);
    EXPECT_EQ(model.rowCount(), rows + 1);
    // A delivered message's key is "m-" and its id, so row 0 is known to be the new message and
    // not a shifted old one.
    EXPECT_EQ(model.data(model.index(0), app::SupportTimelineModel::KeyRole).toString(), u"m-3"_s);
    EXPECT_EQ(model.data(model.index(0), app::SupportTimelineModel::TextRole).toString(), u"How can we help?"_s);
}

TEST(SupportTimelineModel, olderHistoryInsertsAtTheOldestEndAndAChangeInTheMiddleChangesItsRowOnly)
{
    app::SupportTimelineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<support::TimelineItem> timeline;
    for (qint64 id = 10; id < 15; ++id) {
        timeline.push_back(messageItem(id, u"text %1"_s.arg(id)));
    }
    model.publish(timeline);
    model.flush();

    Changes changes(model);
    // The timeline runs oldest first and the rows newest first. Five messages fill rows 0 to 4, so
    // the two put in front take the rows after them: message 9 row 5 and message 8 row 6.
    timeline.insert(timeline.begin(), {messageItem(8, u"older"_s), messageItem(9, u"old"_s)});
    model.publish(timeline);
    model.flush();
    ASSERT_EQ(changes.inserted.size(), 1);
    EXPECT_EQ(Changes::rowsOf(changes.inserted), std::make_pair(5, 6)); // the far (oldest) end
    EXPECT_EQ(model.data(model.index(6), app::SupportTimelineModel::KeyRole).toString(), u"m-8"_s);

    // Index 3 of the seven messages 8 to 14 is message 11, and counted from the newest end it is
    // row 7 - 1 - 3 = 3.
    std::get<support::MessageItem>(timeline[3]).message.message = u"corrected"_s; // message 11
    model.publish(timeline);
    model.flush();
    // Still the one insertion of the older history: the correction has added none.
    EXPECT_EQ(changes.inserted.size(), 1);
    EXPECT_EQ(changes.removed.size(), 0);
    EXPECT_EQ(changes.reset.size(), 0);
    ASSERT_EQ(changes.changed.size(), 1);
    EXPECT_EQ(Changes::changedRows(changes.changed), std::make_pair(3, 3));
    EXPECT_EQ(model.data(model.index(3), app::SupportTimelineModel::TextRole).toString(), u"corrected"_s);

    // A message that goes from the middle removes its row alone.
    timeline.erase(timeline.begin() + 4); // message 12
    model.publish(timeline);
    model.flush();
    ASSERT_EQ(changes.removed.size(), 1);
    // Index 4 of seven was row 7 - 1 - 4 = 2, which leaves six rows.
    EXPECT_EQ(Changes::rowsOf(changes.removed), std::make_pair(2, 2));
    EXPECT_EQ(model.rowCount(), 6);
}

TEST(SupportTimelineModel, publishesCoalesceAndAProgressTickChangesOnlyItsRow)
{
    app::SupportTimelineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Kept by the test as well as by the pending message, so a tick needs no new timeline.
    const auto picture = draft(u"a1"_s, 0.1);
    std::vector<support::TimelineItem> timeline = {messageItem(1, u"Hello"_s, true), messageItem(2, u"Hi"_s),
                                                   pendingItem(u"l1"_s, {picture})};
    model.publish(timeline);
    model.flush();
    const int rows = model.rowCount();

    Changes changes(model);
    // Three ticks before the frame: one change.
    for (const double progress : {0.2, 0.3, 0.4}) {
        // The tick changes the very object the model was given before. The model can notice it
        // only by comparing with what it last showed, since the old and the new timeline point to
        // the same attachment.
        picture->progress = progress;
        model.publish(timeline);
    }
    model.flush();
    EXPECT_EQ(changes.inserted.size(), 0);
    EXPECT_EQ(changes.removed.size(), 0);
    EXPECT_EQ(changes.reset.size(), 0);
    ASSERT_EQ(changes.changed.size(), 1);
    // The pending message is the last of the timeline and so row 0; the two delivered messages
    // above it in age stay untouched.
    EXPECT_EQ(Changes::changedRows(changes.changed), std::make_pair(0, 0));
    EXPECT_EQ(model.rowCount(), rows);
    const auto previews = model.data(model.index(0), app::SupportTimelineModel::PreviewsRole).toList();
    ASSERT_EQ(previews.size(), 1);
    // The one change carries the last of the three ticks, not the first.
    EXPECT_DOUBLE_EQ(previews.at(0).value<app::SupportDraftItem>().progress, 0.4);

    // The same timeline again: nothing.
    model.publish(timeline);
    model.flush();
    EXPECT_EQ(changes.changed.size(), 1);

    // Delivered: the pending row goes and the message arrives.
    timeline.back() = messageItem(3, u"with a picture"_s, true);
    // The count stays the same because one item takes the other's place, while the key at row 0
    // goes from the pending message's to "m-3". Which signals bring that about is left open here.
    model.publish(timeline);
    model.flush();
    EXPECT_EQ(model.rowCount(), rows);
    EXPECT_EQ(model.data(model.index(0), app::SupportTimelineModel::KeyRole).toString(), u"m-3"_s);
}

// A second page over the same timeline shows what the first made of it,
// but a pending message changed in place since shows as it is now.
TEST(SupportTimelineModel, aSecondModelOverASharedTimelineShowsItAsItIsNow)
{
    // One string per row, the key and the pending state with a space between, so two models can be
    // compared as lists.
    const auto rowsOf = [](const app::SupportTimelineModel &model) {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            rows.append(model.data(index, app::SupportTimelineModel::KeyRole).toString() + u' '
                        + model.data(index, app::SupportTimelineModel::PendingStateRole).toString());
        }
        return rows;
    };
    // Publishes the shared timeline itself, not a copy of its items, so both models are given the
    // same object.
    const auto publish =
        [](app::SupportTimelineModel &model, const std::shared_ptr<const support::SharedTimeline> &timeline) {
        model.publish(timeline);
        model.flush();
    };
    const auto plain = std::make_shared<const support::SharedTimeline>(
        support::SharedTimeline{{messageItem(1, u"Hello"_s, true), messageItem(2, u"Hi"_s)}, {}});
    // The item is const but the message behind its pointer is not: the copy placed in the timeline
    // below follows each state set through this one.
    const support::TimelineItem pending = pendingItem(u"l1"_s, {});
    const auto withPending = std::make_shared<const support::SharedTimeline>(
        support::SharedTimeline{{messageItem(1, u"Hello"_s, true), pending}, {}});

    for (const auto &timeline : {plain, withPending}) {
        // The round before left the message failed, so each round starts by setting it back.
        std::get<support::PendingItem>(pending).pending->state = support::PendingState::uploading;
        app::SupportTimelineModel first;
        publish(first, timeline);
        const QStringList shown = rowsOf(first);
        ASSERT_EQ(shown.size(), 2);

        // Changed after the first model has shown the timeline and before the second sees it.
        // Anything kept from the first showing is now out of date for this message; the plain
        // timeline does not hold it and stays as it was.
        std::get<support::PendingItem>(pending).pending->state = support::PendingState::failed;
        app::SupportTimelineModel second;
        QAbstractItemModelTester tester(&second, QAbstractItemModelTester::FailureReportingMode::Fatal);
        publish(second, timeline);
        if (timeline == plain) {
            EXPECT_EQ(rowsOf(second), shown);
        } else {
            // The pending message is the newest, so it is the first row, and its state is the one
            // set last, not the uploading the first model showed.
            EXPECT_EQ(rowsOf(second).first(), u"p-l1 %1"_s.arg(int(app::SupportTimelineModel::Failed)));
        }
    }
}

// The text widths the rows are laid out to are measured again when the
// type scale changes: every row's width changes, and nothing else.
TEST(SupportTimelineModel, aNewTypeScaleChangesEveryRowsTextWidthOnly)
{
    // The order matters: the kit points to the typography, and the model is made once the kit is
    // installed. They go in reverse, so the model never outlives the type scale it listens to.
    widgets::Typography typography;
    widgets::KitServices kit{.typography = &typography};
    const common::ScopedInstance installed(kit);
    app::SupportTimelineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.publish({messageItem(1, u"Hello"_s, true), messageItem(2, u"Hi there"_s)});
    model.flush();

    Changes changes(model);
    // The change arrives within this call; unlike a timeline it needs no publish or flush.
    typography.setTextScale(1.5);
    ASSERT_EQ(changes.changed.size(), 1);
    // One signal spans all rows, from 0 to the last, instead of one signal for each row.
    EXPECT_EQ(Changes::changedRows(changes.changed), std::make_pair(0, model.rowCount() - 1));
    // The list names the width's role alone, so a view has no cause to read the texts or keys
    // again.
    EXPECT_EQ(changes.changed.at(0).at(2).value<QList<int>>(), QList<int>{app::SupportTimelineModel::TextWidthRole});
    EXPECT_EQ(changes.inserted.size() + changes.removed.size() + changes.reset.size(), 0);
}

TEST(SupportDraftsModel, aProgressTickChangesOneRowAndAddingInsertsOne)
{
    app::SupportDraftsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto first = draft(u"d1"_s, 0.0);
    const auto second = draft(u"d2"_s, 0.0);
    QList<support::PendingAttachmentPtr> drafts = {first, second};
    // This model applies a list at once, so no flush follows, and it keeps the order given: the
    // second draft is row 1.
    model.setDrafts(drafts);
    ASSERT_EQ(model.count(), 2);

    Changes changes(model);
    // Changed in place, as in the timeline's test: the list passed next holds the same two
    // pointers as before.
    second->progress = 0.5;
    model.setDrafts(drafts);
    ASSERT_EQ(changes.changed.size(), 1);
    EXPECT_EQ(Changes::changedRows(changes.changed), std::make_pair(1, 1));
    EXPECT_EQ(changes.inserted.size() + changes.removed.size() + changes.reset.size(), 0);
    EXPECT_DOUBLE_EQ(
        model.data(model.index(1), app::SupportDraftsModel::DraftRole).value<app::SupportDraftItem>().progress, 0.5);

    drafts.append(draft(u"d3"_s, 0.0));
    model.setDrafts(drafts);
    ASSERT_EQ(changes.inserted.size(), 1);
    EXPECT_EQ(Changes::rowsOf(changes.inserted), std::make_pair(2, 2));

    drafts.removeFirst();
    model.setDrafts(drafts);
    ASSERT_EQ(changes.removed.size(), 1);
    // With the first draft gone the second moves up to row 0, which shows that the right row was
    // removed.
    EXPECT_EQ(model.data(model.index(0), app::SupportDraftsModel::LocalIdRole).toString(), u"d2"_s);
    // Covers all three steps, as the spy has been counting since before the tick.
    EXPECT_EQ(changes.reset.size(), 0);
}

} // namespace

// The file panels start in the user's folder for what they hold (pictures
// to attach, downloads to save into) when it is there, else at home; a save
// answers with the name the file was saved under.
TEST(SupportFilePanels, startInTheUsersFolderOrAtHomeAndASaveNamesItsFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // On Linux Qt looks up the names of the user's folders under this path. Inside the temporary
    // home there are no such settings, so those of the machine that runs the test play no part.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    // A guard and not code at the end, since a failed ASSERT returns early and the changed
    // variables would reach later tests.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    // The panels below capture these three by reference, so they are declared first and outlive
    // them. `target` is read when a panel opens: empty, as now, it stands for a cancelled save.
    QStringList opened;
    QStringList suggested;
    QString target;
    const app::ScopedFilePanels panels(app::FilePanels{
        .openFiles = [&](QString folder) -> QCoro::Task<QStringList> {
            opened.append(folder);
            co_return QStringList();
        },
        .saveFile = [&](QString path) -> QCoro::Task<std::optional<QString>> {
            suggested.append(path);
            co_return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
        },
    });
    QFile source(home.filePath(u"cached.pdf"_s));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("%PDF");
    source.close();

    // No such folders: home.
    EXPECT_TRUE(QCoro::waitFor(app::pickSupportAttachments(app::SupportPickSource::file)).isEmpty());
    EXPECT_EQ(QCoro::waitFor(app::saveSupportFileAs(source.fileName(), u"report.pdf"_s)), std::nullopt);
    // The open panel is given a folder, the save panel a full path with the proposed name.
    EXPECT_EQ(opened.value(0), home.path());
    EXPECT_EQ(suggested.value(0), home.filePath(u"report.pdf"_s));

    // The folders are made only now, so one temporary home serves both cases; the lookup has to
    // happen at each call for this to show.
    ASSERT_TRUE(QDir(home.path()).mkpath(u"Pictures"_s));
    ASSERT_TRUE(QDir(home.path()).mkpath(u"Downloads"_s));
    // Differs from the proposed report.pdf, as when the user types another name, so the answer
    // checked below can only come from the panel's choice.
    target = home.filePath(u"Downloads/report (1).pdf"_s);
    std::ignore = QCoro::waitFor(app::pickSupportAttachments(app::SupportPickSource::file));
    EXPECT_EQ(QCoro::waitFor(app::saveSupportFileAs(source.fileName(), u"report.pdf"_s)),
              std::optional<QString>(u"report (1).pdf"_s));
    // Index 1 is the second call of each panel. value() gives an empty string when there was none,
    // which fails the comparison without ending the run.
    EXPECT_EQ(opened.value(1), home.filePath(u"Pictures"_s));
    EXPECT_EQ(suggested.value(1), home.filePath(u"Downloads/report.pdf"_s));
    // The answer alone would not show that the bytes were written.
    EXPECT_TRUE(QFile::exists(target));
}

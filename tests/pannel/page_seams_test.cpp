// The page seams' logic: a page's message bar on virtual time (one at a
// time, each for 4 s, dropped with the page) and the generic choice asked
// through the dialog service.
#include <memory>

#include <QtTest/QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "page_seams_fakes.h"
#include "pannel/choice_model.h"
#include "pannel/page_messages.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pannel::ChoiceModel;
using pannel::MessageTone;
using pannel::PageMessages;

namespace {

// Drives two page helpers without a real page or real waiting. Texts go in through a MessageSink
// and come out as the current message of PageMessages, while virtual time moves only where a test
// advances it. For the choice, a scripted dialog service receives a ChoiceModel, presses the keys
// of one table row and closes its handle, and the task from askChoice then ends with the answer.
// The last test reads the same model as a list, through its roles.
TEST(PageMessagesTest, showsOneMessageAtATimeForFourSecondsInTheOrderGiven)
{
    testing_support::ScopedVirtualTime time;
    PageMessages messages;
    const std::shared_ptr<pannel::MessageSink> sink = messages.sink();
    // An empty text is neither shown nor queued; otherwise "Saved" would have to wait and the
    // count below would be 2.
    sink->showMessage(QString(), MessageTone::normal);
    EXPECT_FALSE(messages.hasMessage());

    sink->showMessage(u"Saved"_s, MessageTone::normal);
    sink->showMessage(u"Registration failed"_s, MessageTone::error);
    EXPECT_EQ(messages.currentText(), u"Saved"_s);
    EXPECT_FALSE(messages.currentIsError());
    EXPECT_EQ(messages.waitingCount(), 1U);

    // The two steps pin the limit exactly: at 3999 ms the first message still stands, at 4000 ms
    // the next replaces it.
    time->advance(3999ms);
    EXPECT_EQ(messages.currentText(), u"Saved"_s);
    time->advance(1ms);
    EXPECT_EQ(messages.currentText(), u"Registration failed"_s);
    EXPECT_TRUE(messages.currentIsError());
    // The second message gets its own full 4 s, counted from when it appeared, so the bar empties
    // 8000 ms after both were given.
    time->advance(4000ms);
    EXPECT_FALSE(messages.hasMessage());
    EXPECT_EQ(messages.currentText(), QString());
}

TEST(PageMessagesTest, aSinkOutlivingItsPageDropsWhatItIsGiven)
{
    testing_support::ScopedVirtualTime time;
    std::shared_ptr<pannel::MessageSink> sink;
    {
        PageMessages messages;
        sink = messages.sink();
        sink->showMessage(u"Saved"_s, MessageTone::normal);
    }
    // The shared pointer keeps the sink alive but not the page, so this call must not reach the
    // destroyed PageMessages. There is nothing to compare: the test passes by running to its end.
    sink->showMessage(u"Signed in successfully!"_s, MessageTone::normal);
    // Long enough for the time of "Saved", still running when the page went, to fall due as well.
    time->advance(8000ms);
}

struct ChoiceRow
{
    const char *name;
    // What the dialog does once shown: choose these keys in order, then close.
    QStringList chosen;
    bool destroyModel = false;
    std::optional<QString> answer;
};

TEST(AskChoiceTest, endsWithTheFirstKnownKeyChosenOrNoneOnceTheDialogClosed)
{
    const ChoiceRow rows[] = {
        {"pressedAction", {u"goPay"_s}, false, u"goPay"_s},
        {"firstAnswerCounts", {u"cancelContinue"_s, u"goPay"_s}, false, u"cancelContinue"_s},
        {"unknownKeyIsNoAnswer", {u"delete"_s}, false, std::nullopt},
        {"dismissed", {}, false, std::nullopt},
        {"modelGone", {u"goPay"_s}, true, std::nullopt},
    };
    for (const ChoiceRow &row : rows) {
        auto dialogs = std::make_shared<testing_support::ScriptedDialogs>();
        auto *model = new ChoiceModel(u"Unpaid order"_s, u"Deal with it first."_s, {},
                                      {{u"cancel"_s, u"Cancel"_s, false},
                                       {u"cancelContinue"_s, u"Cancel that order"_s, true},
                                       {u"goPay"_s, u"Pay now"_s, false}});
        dialogs->onShow = [&row](const QString &, QObject *shown, testing_support::FakeDialogHandle &handle) {
            auto *choice = qobject_cast<ChoiceModel *>(shown);
            for (const QString &key : row.chosen) {
                choice->choose(key);
            }
            // Runs after the keys were chosen, so the modelGone row expects no answer although
            // goPay had been pressed.
            if (row.destroyModel) {
                delete choice;
            }
            handle.close();
        };
        auto asked = testing_support::watch(pannel::askChoice(dialogs, model));
        EXPECT_EQ(dialogs->shown, QStringList{pannel::choiceDialog}) << row.name;
        EXPECT_FALSE(asked.done()) << row.name;
        ASSERT_TRUE(testing_support::waitUntil([&asked] { return asked.done(); })) << row.name;
        // The outer optional tells whether the task gave a value, the inner one whether a key was
        // chosen; a dismissed dialog is a value holding none.
        EXPECT_EQ(asked.outcome().value, std::optional<std::optional<QString>>(row.answer)) << row.name;
        // The model still belongs to the test after the answer, except where the script has
        // already deleted it.
        if (!row.destroyModel) {
            delete model;
        }
    }
}

TEST(AskChoiceTest, listsItsActionsAsRows)
{
    ChoiceModel model(u"Title"_s, u"Text"_s, {u"Line"_s},
                      {{u"cancel"_s, u"Cancel"_s, false}, {u"cancelContinue"_s, u"Cancel that order"_s, true}});
    // Checks the model's contract on construction and on its signals; in Fatal mode a breach ends
    // the program instead of only being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex second = model.index(1);
    EXPECT_EQ(model.data(second, ChoiceModel::KeyRole).toString(), u"cancelContinue"_s);
    EXPECT_EQ(model.data(second, ChoiceModel::LabelRole).toString(), u"Cancel that order"_s);
    EXPECT_TRUE(model.data(second, ChoiceModel::IsErrorRole).toBool());
    EXPECT_EQ(model.roleNames().value(ChoiceModel::IsErrorRole), QByteArray("isError"));
}

} // namespace

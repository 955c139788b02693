/*
 * Runs a file picker against a scripted panel in place of a real dialog. The picker asks the panel
 * for a path, starting in the downloads directory, and then loads the chosen file. A cancelled
 * panel gives an empty result, and a file that cannot be read ends the task with an error.
 */
#include "common/picker.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include "foundation_fixture.h"
#include "task_runner.h"

using foundation_testing::ScopedFoundationPaths;
using testing_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// The file panel as a script: it records where it opened and answers the
// path the test chose (none: cancelled).
struct ScriptedPanel
{
    std::optional<QString> answer;
    QStringList openedIn;

    // The function keeps a pointer to this object, which must outlive the picker. It reads answer
    // when it runs, so a test can change the reply between two picks.
    common::FileOpenPanel panel()
    {
        return [this](QString start) -> QCoro::Task<std::optional<QString>> {
            openedIn.append(start);
            co_return answer;
        };
    }
};

} // namespace

TEST(PickerTest, opensInTheDownloadsAndLoadsThePickedFile)
{
    ScopedFoundationPaths paths;
    const QString downloads = paths.root() + u"/downloads"_s;
    QDir().mkpath(downloads);
    const QString path = downloads + u"/profile.yaml"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("proxies: []\n");
    file.close();

    ScriptedPanel panel{.answer = path};
    const common::Picker picker(panel.panel());
    const auto picked = runTask(picker.pickerFile());
    // The outer optional says that the task ended with a result, the inner one that a file was
    // chosen.
    ASSERT_TRUE(picked.value && *picked.value) << picked.errorText().toStdString();
    const common::LoadedFile &chosen = **picked.value;
    EXPECT_EQ(chosen.name, u"profile.yaml"_s);
    EXPECT_EQ(chosen.path, path);
    EXPECT_EQ(chosen.size, 12);
    EXPECT_EQ(chosen.bytes, QByteArray("proxies: []\n"));
    EXPECT_EQ(panel.openedIn, QStringList{downloads});
}

TEST(PickerTest, cancelGivesNothingAndAnUnreadableFileFails)
{
    ScopedFoundationPaths paths;
    ScriptedPanel panel;
    const common::Picker picker(panel.panel());
    const auto cancelled = runTask(picker.pickerFile());
    ASSERT_TRUE(cancelled.value);
    EXPECT_FALSE(cancelled.value->has_value());

    panel.answer = paths.root() + u"/missing.yaml"_s;
    const auto unreadable = runTask(picker.pickerFile());
    EXPECT_TRUE(unreadable.errorText().contains(u"missing.yaml"_s)) << unreadable.errorText().toStdString();
}

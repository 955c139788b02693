// The system commands around the core executable: the ownership check and
// the administrator prompt, run against recording stand-ins of `stat`,
// `osascript`, `chown` and `chmod`.
#include "system.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "command_standins.h"
#include "common/command_runner.h"
#include "task_runner.h"

using namespace Qt::StringLiterals;
using testing_support::CommandStandins;
using testing_support::runTask;

namespace {

// The format prints owner, group and symbolic mode, as in "root:admin -rwsr-x---"; the path
// follows as the last argument.
const QStringList statArguments = {u"-f"_s, u"%Su:%Sg %Sp"_s};

// The shell command inside the AppleScript string literal of the prompt.
QString shellCommandOf(const QString &script)
{
    // Takes off the fixed AppleScript text around the literal and then undoes its escapes, giving
    // the command as the shell would receive it. A script of another shape gives an empty string,
    // which the caller has to check before running anything.
    const QString head = u"do shell script \""_s;
    const QString tail = u"\" with administrator privileges"_s;
    if (!script.startsWith(head) || !script.endsWith(tail)) {
        return {};
    }
    const QString literal = script.mid(head.size(), script.size() - head.size() - tail.size());
    QString command;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] == u'\\' && i + 1 < literal.size()) {
            ++i;
        } else if (literal[i] == u'"') {
            return {}; // an unescaped quote would end the literal early
        }
        command += literal[i];
    }
    return command;
}

} // namespace

TEST(SystemStat, onlyRootAdminWithTheOwnersSetUidBitCounts)
{
    // In the symbolic mode a small s in the owner's execute place means set-uid with execute, a
    // capital S set-uid without it. An s in the group's place is set-gid and must not be mistaken
    // for it. The first row ends in a newline, as real command output does.
    const struct
    {
        const char *name;
        QString output;
        bool authorised;
    } cases[] = {
        {"root admin set-uid", u"root:admin -rwsr-x---\n"_s, true},
        {"root admin set-uid, all execute", u"root:admin -rwsr-xr-x"_s, true},
        {"group wheel", u"root:wheel -rwsr-xr-x"_s, false},
        {"no set-uid", u"root:admin -rwxr-xr-x"_s, false},
        {"set-uid without execute", u"root:admin -rwSr-xr-x"_s, false},
        {"set-gid with group write only", u"root:admin -rwxrwsr-x"_s, false},
        {"a longer group name", u"root:admins -rwsr-x---"_s, false},
        {"another owner", u"kim:admin -rwsr-x---"_s, false},
        {"stat's error text", u"stat: cannot read file system information"_s, false},
        {"empty", QString(), false},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(app::System::isAuthorizedStat(row.output), row.authorised) << row.name;
    }
}

class SystemTest : public ::testing::Test
{
protected:
    CommandStandins commands{{u"stat"_s, u"osascript"_s}};
    QString corePath = u"/Applications/Qel it's \"here\"/Contents/MacOS/KestrixCore"_s;
    app::System system{[this] { return corePath; }};
};

TEST_F(SystemTest, anAuthorisedCoreAsksNothing)
{
    commands.script(u"stat"_s, "root:admin -rwsr-x---\n");
    // Each of these two calls makes its own stat call, hence the two records below; the second
    // finds the core authorised and returns none without prompting.
    EXPECT_EQ(runTask(system.checkIsAdmin()).value, true);
    EXPECT_EQ(runTask(system.authorizeCore()).value, AuthorizeCode::none);

    EXPECT_TRUE(commands.callsOf(u"osascript"_s).isEmpty());
    const auto stats = commands.callsOf(u"stat"_s);
    ASSERT_EQ(stats.size(), 2);
    // The path is one argument, exactly as it is, for every check.
    EXPECT_EQ(stats[0].arguments, statArguments + QStringList{corePath});
}

TEST_F(SystemTest, aGrantedPromptCountsOnlyWhenTheCoreIsAuthorisedAfterwards)
{
    // Granted, and the file changed: success, checked again after the prompt.
    commands.script(u"stat"_s, "kim:staff -rwxr-xr-x\n", 0, 1);
    // The last number is the call that this answer belongs to: the first stat finds an ordinary
    // file, the second, after the prompt, the changed one.
    commands.script(u"stat"_s, "root:admin -rwsr-x---\n", 0, 2);
    EXPECT_EQ(runTask(system.authorizeCore()).value, AuthorizeCode::success);
    EXPECT_EQ(commands.callsOf(u"stat"_s).size(), 2);
    const auto prompts = commands.callsOf(u"osascript"_s);
    ASSERT_EQ(prompts.size(), 1);
    ASSERT_EQ(prompts[0].arguments.size(), 2);
    EXPECT_EQ(prompts[0].arguments[0], u"-e"_s);
    EXPECT_EQ(prompts[0].arguments[1], app::System::authorizeScript(corePath));

    // The prompt reports success but the file did not change: an error.
    commands.script(u"stat"_s, "kim:staff -rwxr-xr-x\n", 0, 3);
    // Calls are counted through the whole test, so the second round uses the answers for calls 3
    // and 4.
    commands.script(u"stat"_s, "kim:staff -rwxr-xr-x\n", 0, 4);
    EXPECT_EQ(runTask(system.authorizeCore()).value, AuthorizeCode::error);
    EXPECT_EQ(commands.callsOf(u"stat"_s).size(), 4);
}

TEST_F(SystemTest, aRefusedPromptIsAnErrorWithoutAnotherCheck)
{
    commands.script(u"stat"_s, "kim:staff -rwxr-xr-x\n");
    // Exit code 1 with this error text is how osascript reports a cancelled prompt. The single
    // stat call afterwards shows that the failure ends the request.
    commands.script(u"osascript"_s, {}, 1, 0, "User canceled. (-128)\n");
    EXPECT_EQ(runTask(system.authorizeCore()).value, AuthorizeCode::error);
    EXPECT_EQ(commands.callsOf(u"stat"_s).size(), 1);

    // A failing stat counts as not authorised.
    commands.script(u"stat"_s, {}, 1);
    EXPECT_EQ(runTask(system.checkIsAdmin()).value, false);
}

TEST_F(SystemTest, concurrentRequestsShareOnePrompt)
{
    commands.script(u"stat"_s, "kim:staff -rwxr-xr-x\n", 0, 1);
    commands.script(u"stat"_s, "root:admin -rwsr-x---\n", 0, 2);
    // Both requests are started before either is waited for, so the second arrives while the first
    // is still under way. Both must then report the outcome of the one prompt.
    auto first = testing_support::watch(system.authorizeCore());
    auto second = testing_support::watch(system.authorizeCore());
    ASSERT_TRUE(testing_support::waitUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(first.outcome().value, AuthorizeCode::success);
    EXPECT_EQ(second.outcome().value, AuthorizeCode::success);
    EXPECT_EQ(commands.callsOf(u"osascript"_s).size(), 1);
}

TEST(SystemPrompt, theShellChangesExactlyTheCoreWhateverItsPathHolds)
{
    CommandStandins tools{{u"chown"_s, u"chmod"_s}};
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.path();
    // The paths hold characters that mean something to AppleScript, to the shell or to both. Had
    // the shell run any part of the last two, a file named pwned would appear in the scratch
    // directory.
    const QStringList paths = {
        u"/Applications/Qel App/Contents/MacOS/KestrixCore"_s,
        base + u"/it's a \"core\"/KestrixCore"_s,
        base + u"/back\\slash\\\"/Kestrix Core"_s,
        base + u"/$(touch "_s + base + u"/pwned)/`touch "_s + base + u"/pwned`;core"_s,
        base + u"/'; touch "_s + base + u"/pwned; '/core"_s,
    };
    common::ProcessCommandRunner runner;
    for (const QString &path : paths) {
        // The path is quoted twice, for the shell and then for AppleScript. The helper takes off
        // the outer layer and a real /bin/sh the inner one, so a mistake in either shows up in the
        // recorded arguments.
        const QString command = shellCommandOf(app::System::authorizeScript(path));
        ASSERT_FALSE(command.isEmpty()) << path.toStdString();
        const auto result = runTask(runner.run(u"/bin/sh"_s, {u"-c"_s, command})).value;
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isSuccess()) << path.toStdString();
    }
    const auto owners = tools.callsOf(u"chown"_s);
    const auto modes = tools.callsOf(u"chmod"_s);
    ASSERT_EQ(owners.size(), paths.size());
    ASSERT_EQ(modes.size(), paths.size());
    // The commands ran one after the other, so record i belongs to path i. Mode 4750 reads back as
    // -rwsr-x---, which the ownership check accepts.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(owners[i].arguments, (QStringList{u"root:admin"_s, paths[i]}));
        // Execute for the owner and the admin group only, and the set-uid bit.
        EXPECT_EQ(modes[i].arguments, (QStringList{u"4750"_s, paths[i]}));
    }
    EXPECT_FALSE(QFileInfo::exists(base + u"/pwned"_s));
}

TEST(SystemPrompt, theModeIsNotSetWhenTheOwnerCannotBeChanged)
{
    CommandStandins tools{{u"chown"_s, u"chmod"_s}};
    // With chown failing, chmod must not run: the set-uid bit would otherwise go to a file that
    // still has its old owner. The shell's own exit code has to report the failure as well, since
    // that is what the prompt passes on.
    tools.script(u"chown"_s, {}, 1);
    const QString command = shellCommandOf(app::System::authorizeScript(u"/opt/core"_s));
    common::ProcessCommandRunner runner;
    const auto result = runTask(runner.run(u"/bin/sh"_s, {u"-c"_s, command})).value;
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isSuccess());
    EXPECT_TRUE(tools.callsOf(u"chmod"_s).isEmpty());
}

// The rules of opening a browser on the local SOCKS port.
#include "browser_policy.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using runner::ProxyBrowserLaunchDecision;
using runner::ProxyBrowserOwned;
using runner::ProxyBrowserRoot;
namespace policy = runner::ProxyBrowserPolicy;

namespace {

// Matching is exact: case is not folded and spaces are not trimmed, so a near miss such as
// "Chrome" gives nullopt just like an empty string.
TEST(BrowserPolicy, KindsComeFromTheExactRawValue)
{
    EXPECT_EQ(runner::proxyBrowserKind(u"chrome"_s), runner::ProxyBrowserKind::chrome);
    EXPECT_EQ(runner::proxyBrowserKind(u"edge"_s), runner::ProxyBrowserKind::edge);
    for (const QString &other : {u"Chrome"_s, u" edge"_s, u""_s, u"firefox"_s}) {
        EXPECT_EQ(runner::proxyBrowserKind(other), std::nullopt) << other.toStdString();
    }
}

TEST(BrowserPolicy, LaunchArguments)
{
    const QStringList arguments = policy::arguments(1);
    // An assertion that stops the test, since the lines below index into the list and would read
    // past the end of a shorter one.
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments[0], u"--proxy-server=socks5://127.0.0.1:1"_s);
    // Ports 1 and 65535 are the two ends of the valid range; both appear in the address as plain
    // decimal.
    EXPECT_EQ(policy::arguments(65535)[0], u"--proxy-server=socks5://127.0.0.1:65535"_s);
    EXPECT_EQ(arguments.mid(2), (QStringList{u"--no-default-browser-check"_s, u"--disable-quic"_s, u"--new-window"_s}));

    // The bypass list is one argument of 111 entries: the nine fixed ones,
    // then pairs d, *.d.
    ASSERT_TRUE(arguments[1].startsWith(u"--proxy-bypass-list="_s));
    // 20 is the length of "--proxy-bypass-list=", so the split starts at the first entry.
    const QStringList entries = arguments[1].mid(20).split(u';');
    // 111 less the 9 fixed entries leaves 102, or 51 pairs. The even remainder keeps entries[i +
    // 1] in range: the last i is 109 and its partner is 110.
    ASSERT_EQ(entries.size(), 111);
    EXPECT_EQ(entries.mid(0, 9),
              (QStringList{u"localhost"_s, u"127.0.0.1"_s, u"[::1]"_s, u"10.0.0.0/8"_s, u"172.16.0.0/12"_s,
                           u"192.168.0.0/16"_s, u"fc00::/7"_s, u"fe80::/10"_s, u"*.cn"_s}));
    for (qsizetype i = 9; i < entries.size(); i += 2) {
        EXPECT_FALSE(entries[i].isEmpty());
        EXPECT_FALSE(entries[i].contains(u' '));
        EXPECT_EQ(entries[i + 1], u"*."_s + entries[i]);
    }
    EXPECT_FALSE(policy::isProtected(arguments));
}

// The value may follow "=" or be the next argument, which is taken even when it looks like a flag
// itself. The first occurrence wins, and the name must match whole and in the same case.
TEST(BrowserPolicy, FlagValues)
{
    const QString flag = u"--user-data-dir"_s;
    const struct
    {
        QStringList arguments;
        // Nullopt means the flag is absent; an empty string means it is present without a value,
        // as when it is the last argument.
        std::optional<QString> value;
    } cases[] = {
        {{u"--user-data-dir=/tmp/p"_s}, u"/tmp/p"_s},
        {{u"--user-data-dir"_s, u"/tmp/p"_s}, u"/tmp/p"_s},
        {{u"b"_s, u"--user-data-dir"_s}, u""_s},
        {{u"--user-data-dir="_s}, u""_s},
        {{u"--user-data-directory=/x"_s}, std::nullopt},
        {{u"--user-data-dir"_s, u"--new-window"_s}, u"--new-window"_s},
        {{u"--user-data-dir=/a"_s, u"--user-data-dir=/b"_s}, u"/a"_s},
        {{u"--USER-DATA-DIR=/a"_s}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(policy::value(flag, c.arguments), c.value) << c.arguments.join(u' ').toStdString();
    }
}

// One listed flag anywhere in the arguments is enough, with or without a value. Names match whole,
// so "--headless=new" counts and "--headlessx" does not; "--user-data-dir" alone does not protect.
TEST(BrowserPolicy, ProtectedCommandLines)
{
    const struct
    {
        QStringList arguments;
        bool isProtected;
    } cases[] = {
        {{u"b"_s, u"--remote-debugging-port=0"_s}, true},
        {{u"--enable-automation"_s, u"b"_s}, true},
        {{u"--headless"_s}, true},
        {{u"--headless=new"_s}, true},
        {{u"--headlessx"_s}, false},
        {{u"--profile-directory"_s, u"Default"_s}, true},
        {{u"--remote-debugging-pipe"_s}, true},
        {{u"--user-data-dir=/tmp/p"_s}, false},
        {{u"b"_s, u"--new-window"_s}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(policy::isProtected(c.arguments), c.isProtected) << c.arguments.join(u' ').toStdString();
    }
}

TEST(BrowserPolicy, LaunchDecisions)
{
    // Pid, a second number that tells a reused pid apart, and the port. A root with pid 100 but
    // 5001 in place of 5000 is not the owned instance.
    const ProxyBrowserOwned owned{100, 5000, 7890};
    // Of the flag pairs tried on the owned pid, true then false is the one that allows reuse;
    // false, true and true, true both block.
    const ProxyBrowserRoot ownRoot{100, 5000, true, false};
    const ProxyBrowserRoot otherRoot{200, 6000, true, false};
    const struct
    {
        const char *name;
        QList<ProxyBrowserRoot> roots;
        std::optional<ProxyBrowserOwned> owned;
        int port;
        ProxyBrowserLaunchDecision decision;
    } cases[] = {
        {"nothing runs", {}, std::nullopt, 7890, ProxyBrowserLaunchDecision::startNew},
        {"nothing runs, owned on another port", {}, owned, 1, ProxyBrowserLaunchDecision::startNew},
        {"own instance on the port", {ownRoot}, owned, 7890, ProxyBrowserLaunchDecision::reuseOwned},
        {"own instance on another port", {ownRoot}, owned, 7891, ProxyBrowserLaunchDecision::blocked},
        {"unknown arguments of the own pid",
         {ProxyBrowserRoot{100, 5000, false, true}},
         owned,
         7890,
         ProxyBrowserLaunchDecision::blocked},
        {"own instance with a protected profile",
         {ProxyBrowserRoot{100, 5000, true, true}},
         owned,
         7890,
         ProxyBrowserLaunchDecision::blocked},
        {"pid reused by another process",
         {ProxyBrowserRoot{100, 5001, true, false}},
         owned,
         7890,
         ProxyBrowserLaunchDecision::blocked},
        {"one root, nothing owned", {ownRoot}, std::nullopt, 7890, ProxyBrowserLaunchDecision::blocked},
        {"another instance", {otherRoot}, owned, 7890, ProxyBrowserLaunchDecision::blocked},
        {"two roots, one owned", {ownRoot, otherRoot}, owned, 7890, ProxyBrowserLaunchDecision::blocked},
    };
    // With no roots the answer is startNew, even if something is owned on another port. Reuse
    // needs a single root that matches the owned record and the same port: 7890 reuses, 7891 is
    // blocked, and a second root blocks even beside the owned one.
    for (const auto &c : cases) {
        EXPECT_EQ(policy::launch(c.roots, c.owned, c.port), c.decision) << c.name;
    }
}

} // namespace

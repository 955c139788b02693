// Deep links: which links reach the listener, how they are logged, and the
// hand-over from a second instance over the local socket.
#include "core/link_manager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>

#include <gtest/gtest.h>

#include "task_runner.h"

using namespace Qt::StringLiterals;

namespace {

TEST(LinkManager, onlyInstallConfigLinksToHttpAddressesGiveAnAddress)
{
    struct Case
    {
        QString link;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {u"qel://install-config?url=https%3A%2F%2Fsub.test%2Fa%3Ftoken%3Dx"_s, u"https://sub.test/a?token=x"_s},
        {u"anything://install-config?url=http://127.0.0.1:8080/p.yaml"_s, u"http://127.0.0.1:8080/p.yaml"_s},
        {u"qel://install-config"_s, std::nullopt},
        {u"qel://install-config?other=1"_s, std::nullopt},
        {u"qel://other-host?url=https://sub.test/a"_s, std::nullopt},
        {u"qel://install-config?url=file:///etc/passwd"_s, std::nullopt},
        {u"qel://install-config?url=javascript:alert(1)"_s, std::nullopt},
        {u"qel://install-config?url=https://"_s, std::nullopt},
        {u"not a link"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(core::installConfigUrl(c.link), c.url);
    }
}

TEST(LinkManager, theLogShowsNoQueryNorCredentials)
{
    EXPECT_EQ(core::redactLink(u"qel://install-config?url=https%3A%2F%2Fs.test%2F%3Ftoken%3Dsecret"_s),
              u"qel://install-config?<redacted>"_s);
    EXPECT_EQ(core::redactLink(u"https://user:pw@s.test/p#frag"_s), u"https://s.test/p#<redacted>"_s);
}

TEST(LinkManager, linksWaitForTheListenerAndOnlyTheNewestFewAreKept)
{
    core::LinkManager links;
    for (int index = 0; index < 6; ++index) {
        links.handleLink(u"qel://install-config?url=https://s.test/"_s + QString::number(index));
    }
    links.handleLink(u"qel://elsewhere?url=https://s.test/x"_s);
    QStringList heard;
    links.initAppLinksListen([&](const QString &url) { heard.append(url); });
    EXPECT_EQ(heard, (QStringList{u"https://s.test/2"_s, u"https://s.test/3"_s, u"https://s.test/4"_s,
                                  u"https://s.test/5"_s}));
    links.handleLink(u"qel://install-config?url=https://s.test/6"_s);
    EXPECT_EQ(heard.last(), u"https://s.test/6"_s);
    links.destroy();
    links.handleLink(u"qel://install-config?url=https://s.test/7"_s);
    EXPECT_EQ(heard.size(), 5);
}

TEST(LinkManager, aSecondInstanceHandsItsLinkOverTheSocket)
{
    QTemporaryDir directory;
    const QString path = core::LinkManager::socketPathFor(directory.path(), u"/home/a/.local/share/Qel"_s);
    EXPECT_NE(path, core::LinkManager::socketPathFor(directory.path(), u"/home/b/.local/share/Qel"_s));
    EXPECT_FALSE(core::LinkManager::forward(path, u"qel://install-config?url=https://s.test/a"_s));

    core::LinkManager links;
    ASSERT_TRUE(links.listen(path));
    QStringList heard;
    int forwarded = 0;
    links.setOnForwarded([&] { ++forwarded; });
    links.initAppLinksListen([&](const QString &url) { heard.append(url); });
    ASSERT_TRUE(core::LinkManager::forward(path, u"qel://install-config?url=https://s.test/a"_s));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{u"https://s.test/a"_s});
    EXPECT_EQ(forwarded, 1);

    // A second instance started without a link only asks the window forward.
    ASSERT_TRUE(core::LinkManager::forward(path, QString()));
    ASSERT_TRUE(testing_support::waitUntil([&] { return forwarded == 2; }));
    EXPECT_EQ(heard.size(), 1);
}

} // namespace

namespace {

// A first instance serving its socket in a temporary directory, and what its
// listeners heard.
class ServedLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(links.listen(path));
        links.setOnForwarded([this] { ++forwarded; });
        links.initAppLinksListen([this](const QString &url) { heard.append(url); });
    }

    // Sends `line` as any peer could, and waits until the first instance drops the connection.
    void sendRaw(const QByteArray &line)
    {
        QLocalSocket raw;
        raw.connectToServer(path);
        ASSERT_TRUE(raw.waitForConnected(3000));
        raw.write(line);
        ASSERT_TRUE(raw.waitForBytesWritten(3000));
        ASSERT_TRUE(testing_support::waitUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
    }

    QTemporaryDir directory;
    const QString path = core::LinkManager::socketPathFor(directory.path(), u"/home/a/.local/share/Qel"_s);
    core::LinkManager links;
    QStringList heard;
    int forwarded = 0;
};

TEST_F(ServedLinks, aLinkBeyondTheLimitIsNeitherCutNorHandled)
{
    const QString prefix = u"qel://install-config?url=https://s.test/"_s;
    // "é" is two bytes: a cut at the limit would fall inside it.
    const QString atLimit = prefix + QString(core::LinkManager::maxLinkBytes - prefix.size(), u'a');
    const QString beyond = prefix + QString((core::LinkManager::maxLinkBytes - prefix.size()) / 2 + 1, u'\u00e9');
    ASSERT_EQ(atLimit.toUtf8().size(), core::LinkManager::maxLinkBytes);
    ASSERT_GT(beyond.toUtf8().size(), core::LinkManager::maxLinkBytes);

    // The second instance refuses to send it.
    EXPECT_TRUE(core::LinkManager::isTooLong(beyond));
    EXPECT_FALSE(core::LinkManager::isTooLong(atLimit));
    EXPECT_FALSE(core::LinkManager::forward(path, beyond));

    // The reader drops a line that reaches past the limit, sent by anyone.
    for (const QString &link : QStringList{beyond, prefix + QString(core::LinkManager::maxLinkBytes, u'b')}) {
        sendRaw(link.toUtf8() + "\n");
    }
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(forwarded, 0);

    // One at the limit goes through whole.
    ASSERT_TRUE(core::LinkManager::forward(path, atLimit));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{atLimit.mid(prefix.size() - u"https://s.test/"_s.size())});
}

// A link over the limit is refused wherever it comes from, and each refusal
// reaches the refusal listener once (one from before it waits for it), so
// that the user hears of it; nothing of it reaches the link listener.
TEST_F(ServedLinks, everyRefusedLinkIsReportedOnce)
{
    const QString tooLong =
        u"qel://install-config?url=https://s.test/"_s + QString(core::LinkManager::maxLinkBytes, u'a');

    // The start argument, before anyone listens for refusals.
    links.handleLink(tooLong);
    int refused = 0;
    links.setOnRefused([&] { ++refused; });
    EXPECT_EQ(refused, 1);
    links.setOnRefused([&] { ++refused; });
    EXPECT_EQ(refused, 1);

    // A second instance's notice: the window comes forward and the refusal is told.
    ASSERT_TRUE(core::LinkManager::forwardRefusal(path));
    ASSERT_TRUE(testing_support::waitUntil([&] { return refused == 2; }));
    EXPECT_EQ(forwarded, 1);

    // An over-long line sent by anyone.
    sendRaw(tooLong.toUtf8() + "\n");
    ASSERT_TRUE(testing_support::waitUntil([&] { return refused == 3; }));
    EXPECT_TRUE(heard.isEmpty());
}

} // namespace

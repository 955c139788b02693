// The referral page's model: the cached copy, then the panel (asked once
// to make a code), the failure view, the refresh timer, and the QR image
// it saves and shares.
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include "common/app_path.h"
#include "common/constants.h"
#include "common/process_instance.h"
#include "pannel/qr_code.h"
#include "pannel/referral_model.h"
#include "pannel/share_service.h"
#include "pannel_fixture.h"

using namespace Qt::StringLiterals;

namespace {

using pannel::ReferralModel;

constexpr const char *fetchPath = "/api/v1/user/invite/fetch";
constexpr const char *savePath = "/api/v1/user/invite/save";

// Records all three ways of sharing with their arguments. It claims to share through the
// clipboard, and that answer decides which message the model shows after the QR image is shared.
class RecordingShare final : public pannel::ShareService
{
public:
    void copyText(const QString &text) override { copied.append(text); }
    void shareFile(const QString &path, const QString &text) override { files.append({path, text}); }
    void shareText(const QString &text, const QString &subject) override { texts.append({text, subject}); }
    [[nodiscard]] bool sharesThroughClipboard() const override { return true; }

    QStringList copied;
    QList<std::pair<QString, QString>> files;
    QList<std::pair<QString, QString>> texts;
};

// Keeps the texts in order and leaves out the tone, so the tests below cannot tell an error from a
// plain message.
class RecordingMessages final : public pannel::MessageSink
{
public:
    void showMessage(const QString &text, pannel::MessageTone) override { shown.append(text); }
    QStringList shown;
};

class RefererPageTest : public pannel_testing::PanelTest
{
protected:
    RefererPageTest()
    {
        state.login(u"access-1"_s);
        // Only the message sink is given. Attaching does not load anything, so each test begins on
        // the loading screen and chooses when to call load().
        model.attach({.messages = messages});
    }

    void load() { run(model.load()); }

    RecordingShare share;
    common::ScopedInstance<pannel::ShareService> shareInstalled{share};
    std::shared_ptr<RecordingMessages> messages = std::make_shared<RecordingMessages>();
    ReferralModel model;
};

TEST_F(RefererPageTest, theFirstAnswerFillsThePageAndTheCache)
{
    EXPECT_EQ(model.screen(), ReferralModel::Screen::Loading);
    load();
    EXPECT_EQ(model.screen(), ReferralModel::Screen::Content);
    EXPECT_EQ(model.code(), u"AB12"_s);
    // The link is built from the fixed website address and the code, not from the address of the
    // panel that answered.
    EXPECT_EQ(model.inviteLink(), pannel::site::website + u"/#/register?code=AB12"_s);
    EXPECT_EQ(model.invitedCount(), u"5"_s);
    EXPECT_EQ(model.totalCommission(), u"¥123.45"_s);
    // The panel already had a code, so the request that makes one must not go out.
    EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
    const std::optional<QString> cached = stored(common::preference_keys::userInvite);
    // The answer is cached as JSON text in which `codes` is still a list of objects. The cache
    // test below stores a text of the same form by hand.
    ASSERT_TRUE(cached);
    EXPECT_EQ(pannel::Json::parse(cached->toStdString())["codes"][0]["code"], "AB12");

    model.copyLink();
    model.copyCode();
    EXPECT_EQ(share.copied, (QStringList{model.inviteLink(), u"AB12"_s}));
    EXPECT_EQ(messages->shown, (QStringList{u"Invite link copied"_s, u"Invite code copied"_s}));
}

TEST_F(RefererPageTest, withoutCodesItAsksForOneOnceThenShowsTheFailure)
{
    // An empty list and a missing `codes` key both mean that there is no code yet. The path is
    // fetch, save, fetch: one save and two fetches for each row. The second fetch brings no code
    // either, and the model then stops instead of asking again.
    for (const char *data : {R"({"codes":[],"stat":[0,0,0,0,0]})", R"({"stat":[0,0,0,0,0]})"}) {
        panel.serveData("GET", fetchPath, data);
        // The panel keeps counting across the rows, so each row notes where it starts and compares
        // the difference.
        const qsizetype saves = panel.requestsTo(savePath).size();
        const qsizetype fetches = panel.requestsTo(fetchPath).size();
        ReferralModel page;
        page.attach({});
        run(page.load());
        EXPECT_EQ(panel.requestsTo(savePath).size(), saves + 1) << data;
        EXPECT_EQ(panel.requestsTo(fetchPath).size(), fetches + 2) << data;
        EXPECT_EQ(page.screen(), ReferralModel::Screen::Failed) << data;
    }
    // An answer without a code must not be cached, or the next opening would begin with an empty
    // copy.
    EXPECT_FALSE(stored(common::preference_keys::userInvite));

    // A retry that finds a code shows it.
    panel.serveFixture("GET", fetchPath, u"invite_fetch.json"_s);
    ReferralModel page;
    page.attach({});
    run(page.load());
    ASSERT_EQ(page.screen(), ReferralModel::Screen::Content);
}

TEST_F(RefererPageTest, unusableAnswersFailWithoutAskingForACode)
{
    // Four broken shapes: an empty list at the top, a list of codes at the top, a code entry
    // without its other fields, and four `stat` numbers where five are needed. They are errors and
    // not an account without a code, so no code may be asked for.
    for (const char *data : {"[]", R"([{"code":"AB12"}])", R"({"codes":[{"code":"AB12"}],"stat":[1,2,3,4,5]})",
                             R"({"codes":[{"user_id":1,"code":"A","pv":1,"status":0,"created_at":5,"updated_at":6}],)"
                             R"("stat":[1,2,3,4]})"}) {
        panel.serveData("GET", fetchPath, data);
        ReferralModel page;
        page.attach({});
        run(page.load());
        EXPECT_EQ(page.screen(), ReferralModel::Screen::Failed) << data;
    }
    EXPECT_EQ(panel.requestsTo(savePath).size(), 0);
    EXPECT_FALSE(stored(common::preference_keys::userInvite));
}

TEST_F(RefererPageTest, theCacheShowsFirstAndStaysWhenThePanelFails)
{
    // The stored text has spaces around the brackets, and it still must not pass for a copy. With
    // the panel failing as well, there is nothing left to show.
    store(common::preference_keys::userInvite, u" [] "_s);
    panel.failWithHtml("GET", fetchPath);
    {
        ReferralModel page;
        page.attach({});
        run(page.load());
        EXPECT_EQ(page.screen(), ReferralModel::Screen::Failed) << "a cached [] is no copy";
    }

    // The panel still fails, so all that the page shows comes from this text. The second `stat`
    // number is the commission in hundredths: 1000 becomes ¥10.
    store(common::preference_keys::userInvite,
          uR"({"codes":[{"user_id":1,"code":"CACHED","pv":1,"status":0,"created_at":5,"updated_at":6}],)"
          uR"("stat":[1,1000,0,0,0]})"_s);
    ReferralModel page;
    page.attach({});
    run(page.load());
    EXPECT_EQ(page.screen(), ReferralModel::Screen::Content);
    EXPECT_EQ(page.code(), u"CACHED"_s);
    EXPECT_EQ(page.totalCommission(), u"¥10"_s);

    // The refresh timer asks again every 7200 s; a good answer replaces it.
    panel.serveFixture("GET", fetchPath, u"invite_fetch.json"_s);
    const qsizetype fetches = panel.requestsTo(fetchPath).size();
    // One second short of the interval nothing may be sent; the last second then sets the timer
    // off.
    time->advance(ReferralModel::refreshInterval - std::chrono::seconds(1));
    EXPECT_EQ(panel.requestsTo(fetchPath).size(), fetches);
    time->advance(std::chrono::seconds(1));
    // The update is run to its end so that the new answer is in place before the code is read. It
    // may fetch on its own beside the timer, which is why the count below is a lower bound and not
    // an exact number.
    run(page.update());
    EXPECT_GE(panel.requestsTo(fetchPath).size(), fetches + 1);
    EXPECT_EQ(page.code(), u"AB12"_s);
}

// The saved image, read at the centre of each module, is the code's own
// matrix on white.
void expectQrImage(const QString &path, const QString &text)
{
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    const std::optional<pannel::QrMatrix> matrix = pannel::encodeQr(text);
    ASSERT_TRUE(matrix);
    // The image is drawn at twice the logical size, so the margin is doubled too before the module
    // width is worked out.
    ASSERT_EQ(image.width(), 2 * pannel::qrLogicalSize);
    const qreal margin = 2 * pannel::qrLogicalMargin;
    const qreal module = (image.width() - 2 * margin) / matrix->size;
    for (int y = 0; y < matrix->size; ++y) {
        for (int x = 0; x < matrix->size; ++x) {
            // The width of a module can be a fraction of a pixel more than a whole number. Reading
            // at x + 0.5 modules stays away from the edges, where rounding could hit the neighbour
            // and give the wrong colour.
            const QColor colour = image.pixelColor(int(margin + (x + 0.5) * module), int(margin + (y + 0.5) * module));
            ASSERT_EQ(colour, matrix->isDark(x, y) ? QColor(Qt::black) : QColor(Qt::white)) << x << "," << y;
        }
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << "the margin is white";
}

TEST_F(RefererPageTest, theQrImageGoesToTheDesktopElseDocumentsAndToTheShare)
{
    load();
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    // HOME points to an empty directory while the folders are looked up, so the images do not land
    // in the real user's folders. XDG_CONFIG_HOME is removed as well, because the desktop's folder
    // settings found there could name other places. HOME is put back at the end.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");

    // No Desktop: Documents, made when missing.
    std::optional<QString> path = model.saveQrCodeNow();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->startsWith(home.path() + u"/Documents/qr_code_"_s)) << path->toStdString();
    EXPECT_TRUE(path->endsWith(u".png"_s));
    expectQrImage(*path, model.inviteLink());
    EXPECT_EQ(messages->shown.last(), u"QR code saved to: "_s + *path);

    // Once a Desktop folder exists it is preferred, even though Documents was made by the first
    // save.
    ASSERT_TRUE(QDir(home.path()).mkdir(u"Desktop"_s));
    path = model.saveQrCodeNow();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->startsWith(home.path() + u"/Desktop/qr_code_"_s)) << path->toStdString();

    // The application's home and temporary directories are moved into the temporary home before
    // the image is shared, and the override ends with this test.
    common::AppPath paths{common::AppPathOverrides{.homeDir = home.path(), .tempDir = home.path() + u"/tmp"_s}};
    common::ScopedInstance<common::AppPath> pathsInstalled{paths};
    path = model.shareQrCodeNow();
    ASSERT_TRUE(path);
    ASSERT_EQ(share.files.size(), 1);
    // The share receives the path that the call returned together with a fixed text. The file must
    // still hold the full image at that point, which is read back below.
    EXPECT_EQ(share.files.first(), std::make_pair(*path, u"My invitation QR code"_s));
    expectQrImage(*path, model.inviteLink());
    EXPECT_EQ(messages->shown.last(), u"Copied to the clipboard, ready to paste"_s);
    qputenv("HOME", previousHome);
}

TEST_F(RefererPageTest, withoutALinkNothingIsCaptured)
{
    // The model was never loaded, so there is no link to encode. Both calls return no path and
    // report the same failure, which gives two equal messages, and the share service is not
    // reached.
    EXPECT_FALSE(model.saveQrCodeNow());
    EXPECT_FALSE(model.shareQrCodeNow());
    EXPECT_TRUE(share.files.isEmpty());
    EXPECT_EQ(messages->shown,
              (QStringList{u"Failed to capture the QR code image"_s, u"Failed to capture the QR code image"_s}));
}

} // namespace

// The rules the controller consults during the update flow: the prompt's
// options, retry or abort after a failed download, and which installer
// results stop automatic retries.
#include <gtest/gtest.h>

#include "updater/update_progress_dialog.h"
#include "updater/update_prompt_options.h"
#include "updater/update_retry.h"
#include "updater/updater_failure_policy.h"

using namespace Qt::StringLiterals;
using updater::AppUpdateInfo;
using updater::RetryRefreshOutcome;
using updater::UpdateDecision;
using updater::UpdateDecisionKind;
using updater::UpdatePromptOptions;

// Checks the small rules that steer the update flow: what the prompt offers, whether a failed
// download may be tried again, and which installer result ends automatic retries. These are plain
// functions, so the tests feed them values and compare whole results. The last test drives the
// progress dialog's model through a flow by setting one state after another and watching its bar,
// its text and its close signal.
TEST(UpdatePromptOptions, manualLinkAndHowThePromptMayClose)
{
    struct Row
    {
        const char *name;
        QString fallback;
        bool mandatory;
        QString packageUrl;
        // The first flag is the opposite of mandatory, the third tells whether there is a manual
        // link, and the fourth value is that link. The second is false just for a mandatory update
        // that has a link.
        UpdatePromptOptions expected;
    };
    // An empty fallback gives way to the package address. A fallback that is set but isn't http or
    // https does not: the file row ends without a link although its package address would do.
    const Row rows[] = {
        {"optional, package url trimmed",
         {},
         false,
         u"  https://cdn.test/App.zip "_s,
         {true, true, true, u"https://cdn.test/App.zip"_s}},
        {"mandatory with a fallback",
         u" https://dl.test/page "_s,
         true,
         u"https://cdn.test/App.zip"_s,
         {false, false, true, u"https://dl.test/page"_s}},
        {"mandatory without any url", u"  "_s, true, {}, {false, true, false, {}}},
        {"fallback that is no web link",
         u"file:///etc/passwd"_s,
         true,
         u"https://cdn.test/App.zip"_s,
         {false, true, false, {}}},
        {"custom scheme", u"javascript:alert(1)"_s, false, {}, {true, true, false, {}}},
        {"http counts", u"http://dl.test/x"_s, false, {}, {true, true, true, u"http://dl.test/x"_s}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(updater::updatePromptOptions(row.fallback, row.mandatory, row.packageUrl), row.expected) << row.name;
    }
}

TEST(UpdateRetry, retryKeepsTheBuildOrAbortsWhenTheOfferChanged)
{
    AppUpdateInfo failed;
    failed.build = 200;
    failed.package.url = u"https://old.test/App.zip"_s;
    // The same build at a new address, as a fresh check may return it.
    AppUpdateInfo refreshed = failed;
    refreshed.package.url = u"https://new.test/App.zip"_s;
    AppUpdateInfo other = failed;
    other.build = 201;

    using Kind = RetryRefreshOutcome::Kind;
    // A default decision stands for a check that failed.
    const UpdateDecision error;
    const UpdateDecision upToDate{UpdateDecisionKind::upToDate, std::nullopt, false, {}};
    const UpdateDecision sameBuild{UpdateDecisionKind::available, refreshed, false, {}};
    const UpdateDecision newerBuild{UpdateDecisionKind::available, other, false, {}};
    const UpdateDecision heldSame{UpdateDecisionKind::heldByRollout, refreshed, false, {}};

    // Without a usable new decision the retry goes ahead with the release that failed, old address
    // included, and no decision is handed on.
    EXPECT_EQ(updater::retryRefreshOutcome(failed, std::nullopt),
              (RetryRefreshOutcome{Kind::retryWithUpdate, failed, std::nullopt}));
    EXPECT_EQ(updater::retryRefreshOutcome(failed, error),
              (RetryRefreshOutcome{Kind::retryWithUpdate, failed, std::nullopt}));
    // An abort carries the new decision, so the caller can act on it without checking again.
    EXPECT_EQ(updater::retryRefreshOutcome(failed, upToDate),
              (RetryRefreshOutcome{Kind::abortRetry, std::nullopt, upToDate}));
    EXPECT_EQ(updater::retryRefreshOutcome(failed, newerBuild),
              (RetryRefreshOutcome{Kind::abortRetry, std::nullopt, newerBuild}));
    // The build matches, so the retry takes the refreshed release with its new address.
    EXPECT_EQ(updater::retryRefreshOutcome(failed, sameBuild),
              (RetryRefreshOutcome{Kind::retryWithUpdate, refreshed, sameBuild}));
    // The build decides here, not the kind: a download already begun goes on even if the rollout
    // now holds the release back.
    EXPECT_EQ(updater::retryRefreshOutcome(failed, heldSame),
              (RetryRefreshOutcome{Kind::retryWithUpdate, refreshed, heldSame}));
}

TEST(UpdaterFailurePolicy, onlyAnUnhealthyRollbackStopsAutomaticRetries)
{
    EXPECT_TRUE(updater::stopsAutoRetry(u"unhealthy_rolled_back"_s));
    // An empty status counts as no reason to stop.
    for (const QString &status : {u"install_timeout"_s, u"verify_failed"_s, u"already_installed"_s, QString()}) {
        EXPECT_FALSE(updater::stopsAutoRetry(status)) << status.toStdString();
    }
}

TEST(UpdateProgressModel, barAndStatusFollowTheFlowAndCloseOnce)
{
    using namespace updater;
    UpdateProgressModel model(u"2.0 (200)"_s);
    int closes = 0;
    // Counts the signal, so a second close request would show up in the last check.
    QObject::connect(&model, &UpdateProgressModel::closeRequested, [&] { ++closes; });

    EXPECT_TRUE(model.indeterminate());
    EXPECT_EQ(model.statusText(), u"Preparing download…"_s);

    // 5242880 bytes are 5 times 1024 times 1024. A total of 0 means that the size is unknown, so
    // there is no fraction to show and the text gives the received amount alone.
    model.setState(UpdateFlowDownloading{5242880, 0});
    EXPECT_TRUE(model.indeterminate());
    EXPECT_EQ(model.statusText(), u"5 MB"_s);

    // 1536 of 3072 bytes is one half. Units step by 1024, and a zero decimal is dropped: 1.5 KB
    // but 3 KB.
    model.setState(UpdateFlowDownloading{1536, 3072});
    EXPECT_FALSE(model.indeterminate());
    EXPECT_DOUBLE_EQ(model.progress(), 0.5);
    EXPECT_EQ(model.statusText(), u"1.5 KB / 3 KB"_s);

    // More bytes than announced would give about 1.63, so the progress is capped at 1.
    model.setState(UpdateFlowDownloading{5000, 3072});
    EXPECT_DOUBLE_EQ(model.progress(), 1.0);

    model.setState(UpdateFlowVerifying{});
    EXPECT_TRUE(model.indeterminate());
    EXPECT_EQ(model.statusText(), u"Verifying update package"_s);

    // The failure closes the dialog. The ready state that follows must neither replace it nor ask
    // for a second close.
    model.setState(UpdateFlowFailed{UpdateFailReason::cancelled});
    model.setState(UpdateFlowReady{u"/x"_s});
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(std::holds_alternative<UpdateFlowFailed>(model.state())) << "a closed dialog ignores later states";
}

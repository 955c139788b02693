// The proxied-browser button's launch sequence against a scripted browser
// service: each launch, quit and discovery answers from a queue, and the
// restart question and the messages are recorded.
#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/future_ext.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "views/dashboard/proxy_browser_button_model.h"

using namespace Qt::StringLiterals;

namespace {

using Result = ProxyBrowserLaunchResult;

// Answers at once unless a pending completer is set, so a press normally runs to its end within
// open(). Setting a completer holds the call back until the test completes it.
class FakeBrowserService final : public plugins::ProxyBrowserService
{
public:
    QCoro::Task<std::optional<plugins::ProxyBrowser>> discover() override
    {
        ++discoveries;
        if (!pendingDiscovery) {
            co_return browser;
        }
        // The waiting call keeps its own copy, which shares its answer with the test's completer.
        // The test can then clear pendingDiscovery for the next call without disturbing this one.
        common::Completer<std::optional<plugins::ProxyBrowser>> answer = *pendingDiscovery;
        co_return co_await answer.future();
    }

    QCoro::Task<ProxyBrowserLaunchResult> launch(plugins::ProxyBrowser launched, int port) override
    {
        // Recorded before any outcome, so launches that throw or are still waiting count too.
        // Throwing comes first, then a pending answer, then the queue; an empty queue means
        // launched.
        launches.push_back({launched.name, port});
        if (throwOnLaunch) {
            throw std::runtime_error("launcher gone");
        }
        if (pendingLaunch) {
            common::Completer<Result> answer = *pendingLaunch;
            co_return co_await answer.future();
        }
        const Result result = results.empty() ? Result::launched : results.front();
        if (!results.empty()) {
            results.pop_front();
        }
        co_return result;
    }

    QCoro::Task<bool> quit(plugins::ProxyBrowser) override
    {
        ++quits;
        co_return quitAnswer;
    }

    std::optional<plugins::ProxyBrowser> browser = plugins::ProxyBrowser::chrome();
    std::optional<common::Completer<std::optional<plugins::ProxyBrowser>>> pendingDiscovery;
    std::optional<common::Completer<Result>> pendingLaunch;
    std::deque<Result> results;
    std::vector<std::pair<QString, int>> launches;
    bool quitAnswer = true;
    bool throwOnLaunch = false;
    int discoveries = 0;
    int quits = 0;
};

class ProxyBrowserButtonTest : public ::testing::Test
{
protected:
    // The tests compare whole message texts, so the English ones must be loaded before a model
    // shows any.
    ProxyBrowserButtonTest() { l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s)); }

    std::unique_ptr<app::ProxyBrowserButtonModel> make()
    {
        // The links capture the fixture and write to its records, so a model must not outlive it.
        // Each test holds its model in a local variable, which ends first.
        return std::make_unique<app::ProxyBrowserButtonModel>(
            service, app::ProxyBrowserButtonLinks{
                         .confirmRestart = [this](QString name) -> QCoro::Task<bool> {
                             asked.push_back(name);
                             co_return confirm;
                         },
                         .message = [this](const QString &text) { messages.push_back(text); },
                         .port = [this] { return port++; },
                     });
    }

    FakeBrowserService service;
    std::vector<QString> asked;
    std::vector<QString> messages;
    bool confirm = true;
    // Goes up by one with each read, so the recorded launches show whether the port was read anew:
    // 7890 for the first, 7891 for the second.
    qint64 port = 7890;
};

TEST_F(ProxyBrowserButtonTest, launchSequencesEndAsTheirResultSays)
{
    const QString quitFailed =
        u"Google Chrome is still running. Choose “Exit” or “Quit” from the browser menu (rather "
        u"than just closing its windows), then try again. Qel will not force the browser to quit."_s;
    // A first needsRestart asks the question, and a yes launches again. A second one calls quit,
    // and only if that succeeds comes a third launch. In stillRunningThenQuit this makes 3
    // launches and 1 quit; in refusesToQuit the failed quit ends it after 2. A third needsRestart
    // shows the message without another quit.
    const struct
    {
        const char *name;
        std::deque<Result> results;
        bool confirm;
        bool quitAnswer;
        int launches;
        int quits;
        bool asked;
        QString message;
    } rows[] = {
        {"launched", {Result::launched}, true, true, 1, 0, false, {}},
        {"restartConfirmed", {Result::needsRestart, Result::launched}, true, true, 2, 0, true, {}},
        {"stillRunningThenQuit",
         {Result::needsRestart, Result::needsRestart, Result::launched},
         true,
         true,
         3,
         1,
         true,
         {}},
        {"refusesToQuit", {Result::needsRestart, Result::needsRestart}, true, false, 2, 1, true, quitFailed},
        {"restartCancelled", {Result::needsRestart}, false, true, 1, 0, true, {}},
        {"proxyDown",
         {Result::proxyUnavailable},
         true,
         true,
         1,
         0,
         false,
         u"Connect Qel first, or wait for the local proxy to be ready, then try again."_s},
        {"proxyWantsPassword",
         {Result::proxyAuthenticationRequired},
         true,
         true,
         1,
         0,
         false,
         u"The local proxy requires authentication. This browser shortcut does not support proxy authentication."_s},
        {"quitThenStillNeedsRestart",
         {Result::needsRestart, Result::needsRestart, Result::needsRestart},
         true,
         true,
         3,
         1,
         true,
         quitFailed},
    };
    for (const auto &row : rows) {
        // A new service clears the counters and the queue of the row before. This has to come
        // before make(), because the model looks for a browser as soon as it is built.
        service = FakeBrowserService();
        service.results = row.results;
        service.quitAnswer = row.quitAnswer;
        confirm = row.confirm;
        asked.clear();
        messages.clear();
        port = 7890;
        auto model = make();
        ASSERT_TRUE(model->hasBrowser()) << row.name;
        model->open();
        EXPECT_EQ(static_cast<int>(service.launches.size()), row.launches) << row.name;
        EXPECT_EQ(service.quits, row.quits) << row.name;
        // Checks only whether the question was asked, not how often.
        EXPECT_EQ(!asked.empty(), row.asked) << row.name;
        EXPECT_EQ(messages, row.message.isEmpty() ? std::vector<QString>() : std::vector<QString>{row.message})
            << row.name;
        EXPECT_FALSE(model->busy()) << row.name;
        // The port is read for every launch.
        for (std::size_t index = 0; index < service.launches.size(); ++index) {
            EXPECT_EQ(service.launches[index].second, 7890 + static_cast<int>(index)) << row.name;
        }
    }
}

TEST_F(ProxyBrowserButtonTest, anUninstalledBrowserIsNamedAndLookedForAgain)
{
    service.results = {Result::unavailable};
    auto model = make();
    EXPECT_EQ(service.discoveries, 1);
    // Changed after the model has found the first browser, so the message must name the one that
    // failed to open, while the new search finds the other.
    service.browser = plugins::ProxyBrowser::edge();
    model->open();
    EXPECT_EQ(messages,
              std::vector<QString>{
                  u"Google Chrome is no longer available. Install Google Chrome or Microsoft Edge and try again."_s});
    EXPECT_EQ(service.discoveries, 2);
    EXPECT_TRUE(model->isEdge());
}

TEST_F(ProxyBrowserButtonTest, aThrowingServiceShowsLaunchFailedAndLeavesBusy)
{
    service.throwOnLaunch = true;
    auto model = make();
    model->open();
    // The exception must not leave open(): it becomes a message, and the button can be pressed
    // again.
    EXPECT_EQ(messages, std::vector<QString>{u"Could not open Google Chrome. Please try again."_s});
    EXPECT_FALSE(model->busy());
}

TEST_F(ProxyBrowserButtonTest, noBrowserTakesNoPresses)
{
    // Cleared before make(), so the model's first search already finds nothing.
    service.browser.reset();
    auto model = make();
    EXPECT_FALSE(model->hasBrowser());
    model->open();
    EXPECT_TRUE(service.launches.empty());
}

TEST_F(ProxyBrowserButtonTest, aStaleDiscoveryIsDropped)
{
    service.browser.reset();
    auto model = make();
    ASSERT_FALSE(model->hasBrowser());
    common::Completer<std::optional<plugins::ProxyBrowser>> slow;
    // Holds back the first of two searches. The second is answered at once, so the answers arrive
    // in the opposite order to the calls.
    service.pendingDiscovery = slow;
    model->discover();
    service.pendingDiscovery.reset();
    service.browser = plugins::ProxyBrowser::edge();
    model->discover();
    EXPECT_TRUE(model->isEdge());
    // The older answer comes last and changes nothing.
    slow.complete(plugins::ProxyBrowser::chrome());
    EXPECT_TRUE(model->isEdge());
}

TEST_F(ProxyBrowserButtonTest, removedMidLaunchShowsNothing)
{
    service.results = {Result::proxyUnavailable};
    common::Completer<Result> answer;
    service.pendingLaunch = answer;
    auto model = make();
    model->open();
    EXPECT_TRUE(model->busy());
    // The model goes away while its launch is still waiting. The answer that follows would
    // normally show a message, so an empty record proves that the launch ended quietly.
    model.reset();
    answer.complete(Result::proxyUnavailable);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProxyBrowserButtonTest, pressesDuringALaunchAreIgnored)
{
    common::Completer<Result> answer;
    service.pendingLaunch = answer;
    auto model = make();
    model->open();
    // The first launch has not been answered, so the model is busy and this press must not reach
    // the service.
    model->open();
    EXPECT_EQ(service.launches.size(), 1U);
    answer.complete(Result::launched);
    EXPECT_FALSE(model->busy());
}

} // namespace

#pragma once

#include <memory>

#include "network_quiet.h"
#include "page_seams_fakes.h"
#include "pannel/page_seams.h"
#include "pannel/user_state.h"
#include "pannel_fixture.h"
#include "providers/container.h"

namespace store_testing {

using Json = nlohmann::ordered_json;

// One store page test: a signed-in user on the loopback panel, the page
// seams as fakes, virtual time.
class StoreTest : public pannel_testing::PanelTest
{
protected:
    StoreTest() { state.login(QStringLiteral("access-1")); }

    // Each page its own lifetime (`page`: the last one handed out).
    [[nodiscard]] pannel::PageSeams seams()
    {
        page = pannel::PageLifetime();
        return {navigator, dialogs, page, messages};
    }

    // Lets the requests in flight end without moving virtual time.
    static void settle() { ASSERT_TRUE(testing_support::waitForQuiet()) << "requests still in flight"; }

    void advance(std::chrono::milliseconds span)
    {
        time->advance(span);
        settle();
    }

    [[nodiscard]] QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &[text, tone] : messages->shown) {
            texts.append(text);
        }
        return texts;
    }

    [[nodiscard]] qsizetype requestsTo(const char *path) const { return panel.requestsTo(path).size(); }

    static void setUserInfo(std::optional<pannel::UserInfo> info)
    {
        providers::notifier(pannel::userInfoProvider)->setValue(pannel::UserInfoState{.userInfo = std::move(info)});
    }

    providers::ScopedContainer container;
    std::shared_ptr<testing_support::RecordingNavigator> navigator =
        std::make_shared<testing_support::RecordingNavigator>();
    std::shared_ptr<testing_support::ScriptedDialogs> dialogs = std::make_shared<testing_support::ScriptedDialogs>();
    std::shared_ptr<testing_support::RecordingMessages> messages =
        std::make_shared<testing_support::RecordingMessages>();
    pannel::PageLifetime page;
};

} // namespace store_testing

/*
 * Checks what a failed API call turns into: a text for the screen, one of four fetch results and,
 * for a rejected sign-in, a sign-out. The first tests pass exception pointers, built by errorOf
 * and parseError, to the converters in common. The others use SignOutTest, which installs its own
 * AuthResponseHandler for callAuthAware to reach and logs the steps with their virtual time. The
 * stop and clear steps come before logout, and the notice to the user comes last. Delays end only
 * when a test advances the virtual clock, so the expected times are exact to the millisecond.
 */
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/api_exception.h"
#include "common/auth_response_handler.h"
#include "common/constants.h"
#include "common/exceptions.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "foundation_fixture.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using common::ApiException;
using common::AuthResponseHandler;
using common::FetchResult;
using common::FetchResultAuthInvalid;
using common::FetchResultMalformed;
using common::FetchResultOk;
using common::FetchResultTransient;
using common::NetworkException;
using foundation_testing::ScopedFoundationPaths;
using testing_support::ScopedVirtualTime;
using testing_support::watch;

namespace {

// Wraps a value as a caught exception without a throw, so that table rows can hold it. The
// exception has the static type E, so pass the concrete type: a reference to a base class would
// slice the object.
template<typename E>
std::exception_ptr errorOf(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// Gets a genuine exception of the JSON library by parsing a document that ends after its opening
// brace. Should the parser accept it, the test is marked failed and the result is a null pointer.
std::exception_ptr parseError()
{
    try {
        const auto parsed = nlohmann::json::parse("{");
        ADD_FAILURE() << parsed.dump();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// Fails only once the virtual clock has moved by `after`, which lets a test place several
// rejections in a chosen order. The parameters are taken by value because the coroutine still
// needs them after its caller has returned.
QCoro::Task<int> failingCall(int status, common::Duration after)
{
    co_await common::delay(after);
    throw ApiException(status, u"rejected"_s);
}

// Installs a handler for one test and records what its steps did.
class SignOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handlerInstalled.emplace(handler);
        preferencesInstalled.emplace(preferences);
        // Logout looks at the stored tokens at the moment it runs. Its entry in `steps` thereby
        // proves that the credentials were cleared before it, not merely by the end of the test.
        handler.setLogout([this] {
            const bool tokensGone = !paths.credentials().read(common::credential_keys::accessToken)
                                    && !paths.credentials().read(common::credential_keys::userToken);
            steps.append(u"logout@"_s + QString::number(time->monotonicMs())
                         + (tokensGone ? u" tokens gone"_s : u" tokens kept"_s));
        });
        handler.setNotifyUser([this] { steps.append(u"notify@"_s + QString::number(time->monotonicMs())); });
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the handler and the preferences they refer
        // to still exist.
        preferencesInstalled.reset();
        handlerInstalled.reset();
    }

    // An ASSERT here leaves only this helper; the calling test is marked failed but goes on.
    void signIn()
    {
        ASSERT_TRUE(paths.credentials().write(common::credential_keys::accessToken, u"a"_s));
        ASSERT_TRUE(paths.credentials().write(common::credential_keys::userToken, u"u"_s));
    }

    // Declared first and so destroyed last: the members below may use the virtual clock until they
    // are gone.
    ScopedVirtualTime time;
    ScopedFoundationPaths paths;
    common::Preferences preferences;
    AuthResponseHandler handler;
    QStringList steps;
    // Optional, so that the installation happens in SetUp and can be ended in TearDown. Both stand
    // after the objects they install, which therefore outlive them.
    std::optional<common::ScopedInstance<AuthResponseHandler>> handlerInstalled;
    std::optional<common::ScopedInstance<common::Preferences>> preferencesInstalled;
};

} // namespace

TEST(ApiFailures, exceptionTextAndTheMessageAScreenShows)
{
    EXPECT_EQ(ApiException(500).toString(), u"ApiException(500)"_s);
    EXPECT_EQ(ApiException(422, u"email taken"_s).toString(), u"ApiException(422: email taken)"_s);
    // An empty message counts as none, the same as when the argument is left out.
    EXPECT_EQ(ApiException(400, u""_s).serverMessage(), std::nullopt);
    EXPECT_STREQ(ApiException(401, u"expired"_s).what(), "ApiException(401: expired)");

    struct Case
    {
        const char *name;
        std::exception_ptr error;
        QString expected;
    };
    const QString fallback = u"Something went wrong"_s;
    // Blankness is judged without regard to white space, yet a message that is shown keeps its
    // padding: "  padded " comes back with all its spaces. A null pointer must give the fallback
    // too, not a crash.
    const std::vector<Case> cases{
        {"message", errorOf(ApiException(422, u"email taken"_s)), u"email taken"_s},
        {"padded message kept as it is", errorOf(ApiException(422, u"  padded "_s)), u"  padded "_s},
        {"blank message", errorOf(ApiException(422, u" \t\n"_s)), fallback},
        {"no message", errorOf(ApiException(500)), fallback},
        {"other failure", errorOf(NetworkException(NetworkException::Kind::timeout, u"timed out"_s)), fallback},
        {"no failure", nullptr, fallback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(common::errorToMessage(c.error, fallback), c.expected);
    }
}

TEST(ApiFailures, fetchFailuresAreClassifiedFourWays)
{
    using Result = FetchResult<QString>;
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        Result expected;
    };
    // Only 401 and 403 mean that the sign-in is invalid, and the result keeps which of them it
    // was. Other statuses, 422 included, are transient, as is an exception of an unknown type.
    // Malformed covers both the project's own format error and the JSON library's.
    const std::vector<Case> cases{
        {"401", errorOf(ApiException(401)), FetchResultAuthInvalid{401}},
        {"403", errorOf(ApiException(403, u"banned"_s)), FetchResultAuthInvalid{403}},
        {"500", errorOf(ApiException(500)), FetchResultTransient{}},
        {"422", errorOf(ApiException(422)), FetchResultTransient{}},
        {"no connection", errorOf(NetworkException(NetworkException::Kind::connection, u"refused"_s)),
         FetchResultTransient{}},
        {"time-out", errorOf(NetworkException(NetworkException::Kind::timeout, u"late"_s)), FetchResultTransient{}},
        {"reader format error", errorOf(common::FormatException(u"invalid json"_s)), FetchResultMalformed{}},
        {"json parse error", parseError(), FetchResultMalformed{}},
        {"anything else", errorOf(std::runtime_error("?")), FetchResultTransient{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(common::classifyFetchException<QString>(c.error), c.expected);
    }
}

TEST_F(SignOutTest, threeConcurrentRejectionsRunOneOrderedSignOutThatRemovesBothTokens)
{
    signIn();
    int stops = 0;
    // The stop step lasts a second so that the 403, due at 20 ms, arrives while the sign-out begun
    // at 10 ms is still under way.
    handler.setStopConnection([&]() -> QCoro::Task<void> {
        ++stops;
        co_await common::delay(1s);
        steps.append(u"stopped@"_s + QString::number(time->monotonicMs()));
    });

    auto first = watch(common::callAuthAware([] { return failingCall(401, 10ms); }));
    auto second = watch(common::callAuthAware([] { return failingCall(401, 10ms); }));
    auto third = watch(common::callAuthAware([] { return failingCall(403, 20ms); }));
    auto unrelated = watch(common::callAuthAware([] { return failingCall(500, 30ms); }));
    // Reaches the first two rejections only; the 403 and the 500 are still waiting.
    time->advance(10ms);
    // Every caller still sees its own failure; the sign-out runs in the background.
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(first.outcome().errorText(), u"ApiException(401: rejected)"_s);
    EXPECT_EQ(second.outcome().errorText(), u"ApiException(401: rejected)"_s);
    EXPECT_TRUE(handler.isHandling());
    // Moves the clock to 2010 ms, past the end of the stop step at 10 + 1000 = 1010 ms.
    time->advance(2s);
    EXPECT_EQ(third.outcome().errorText(), u"ApiException(403: rejected)"_s);
    EXPECT_EQ(unrelated.outcome().errorText(), u"ApiException(500: rejected)"_s);

    EXPECT_EQ(stops, 1);
    EXPECT_EQ(handler.invalidationCount(), 1);
    EXPECT_FALSE(handler.isHandling());
    // Three rejections leave one set of entries. Logout and notify bear the same time as the end
    // of the stop step because nothing after it waits.
    EXPECT_EQ(steps, (QStringList{u"stopped@1010"_s, u"logout@1010 tokens gone"_s, u"notify@1010"_s}));

    // After a new sign-in a later rejection is handled again.
    signIn();
    // Rejected at 2010 ms, so the stop step ends at 3010 ms. The second sign-out adds entries 3 to
    // 5, and entry 4 is its logout; "tokens gone" shows that the newly written tokens were removed
    // as well.
    auto later = watch(common::callAuthAware([] { return failingCall(401, 0ms); }));
    time->advance(2s);
    EXPECT_EQ(handler.invalidationCount(), 2);
    EXPECT_EQ(steps.size(), 6);
    EXPECT_EQ(steps.at(4), u"logout@3010 tokens gone"_s);
}

TEST_F(SignOutTest, stopStepThatNeverEndsDelaysSignOutByThreeSecondsAndFailingStepsStopNothing)
{
    signIn();
    // The completer is never completed, so only the handler's own limit can end the wait for this
    // step.
    handler.setStopConnection([]() -> QCoro::Task<void> {
        common::Completer<bool> never;
        co_await never.future();
    });
    // Replaces the logout of SetUp. It records its entry before it throws, so a notify entry after
    // it shows that the exception did not end the sequence.
    handler.setLogout([this] {
        steps.append(u"logout@"_s + QString::number(time->monotonicMs()));
        throw std::runtime_error("logout failed");
    });

    auto signOut = watch(handler.onAuthInvalidated());
    // One millisecond short of the limit nothing may have run yet; the next step of the clock
    // reaches exactly 3000 ms.
    time->advance(2999ms);
    EXPECT_FALSE(signOut.done());
    EXPECT_TRUE(steps.isEmpty());
    time->advance(1ms);
    ASSERT_TRUE(signOut.done());
    EXPECT_EQ(steps, (QStringList{u"logout@3000"_s, u"notify@3000"_s}));
    EXPECT_EQ(paths.credentials().read(common::credential_keys::accessToken), std::nullopt);
    EXPECT_EQ(paths.credentials().read(common::credential_keys::userToken), std::nullopt);
    EXPECT_FALSE(handler.isHandling());

    // A clear step that fails does not keep the user signed in on screen.
    handler.setStopConnection({});
    // Replaces the step that removes the tokens. With no stop step set, the only wait is its 5 ms,
    // from 3000 to 3005 ms. The logout that throws is still in place, so two steps fail in this
    // run.
    handler.setClearCredentials([]() -> QCoro::Task<void> {
        co_await common::delay(5ms);
        throw std::runtime_error("keychain locked");
    });
    auto again = watch(handler.onAuthInvalidated());
    time->advance(5ms);
    ASSERT_TRUE(again.done());
    // Skips the two entries of the first sign-out.
    EXPECT_EQ(steps.mid(2), (QStringList{u"logout@3005"_s, u"notify@3005"_s}));
}

TEST_F(SignOutTest, successfulAndVoidCallsPassThrough)
{
    auto value = watch(common::callAuthAware([]() -> QCoro::Task<int> {
        co_await common::delay(1ms);
        co_return 7;
    }));
    // A task without a result is tested apart from one with a value, since it has only completion
    // and the absence of an error to show.
    auto nothing = watch(common::callAuthAware([]() -> QCoro::Task<void> { co_await common::delay(1ms); }));
    time->advance(1ms);
    EXPECT_EQ(value.outcome().value, 7);
    EXPECT_TRUE(nothing.done());
    EXPECT_FALSE(nothing.outcome().error);
    EXPECT_EQ(handler.invalidationCount(), 0);
}

// The referral programme's records and panel calls.
#include <gtest/gtest.h>

#include "pannel/invite_code_service.h"
#include "pannel/pannel_constants.h"
#include "pannel_fixture.h"

using namespace Qt::StringLiterals;

namespace {

using pannel::InviteCodesData;
using pannel::Json;

TEST(InviteRecords, statusReadsLeniently)
{
    // Words for true and false are matched in any case, and digits inside a string are read as a
    // number. Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Other text, null,
    // objects and arrays all give 0.
    const std::pair<const char *, qint64> rows[] = {
        {"true", 1}, {R"("yes")", 1}, {R"("YeS")", 1},  {"1", 1},          {"false", 0},    {R"("no")", 0},
        {"0", 0},    {"2.9", 2},      {"-2.9", -2},     {R"("7")", 7},     {R"("abc")", 0}, {"null", 0},
        {"{}", 0},   {"[1]", 0},      {R"("TRUE")", 1}, {R"("False")", 0},
    };
    for (const auto &[json, expected] : rows) {
        EXPECT_EQ(pannel::parseIntCompat(Json::parse(json)), expected) << json;
    }
}

TEST(InviteRecords, dataReadsStrictlyAndWritesTheListForm)
{
    // The sixth figure, 99, is accepted on reading but has no place in the record: the list
    // written back below stops at five.
    const char *good = R"({"codes":[{"user_id":1,"code":"AB12","pv":3,"status":"yes","created_at":5,"updated_at":6}],)"
                       R"("stat":[5,12345,200,30,1000,99]})";
    const InviteCodesData data = InviteCodesData::fromJson(Json::parse(good));
    // Stops here on an empty list, since first() needs an element.
    ASSERT_EQ(data.codes.size(), 1);
    EXPECT_EQ(data.codes.first().code, u"AB12"_s);
    EXPECT_EQ(data.codes.first().status, 1);
    EXPECT_EQ(data.stat.invitedCount, 5);
    EXPECT_EQ(data.stat.totalCommission, 12345);
    EXPECT_EQ(data.stat.commissionBalance, 1000);
    EXPECT_EQ(InviteCodesData::fromJson(data.toJson()), data) << "the written form reads back";
    EXPECT_EQ(data.toJson()["stat"], Json::parse("[5,12345,200,30,1000]"));
    // On its own the stat record writes an object keyed by field name; only inside the whole data
    // does it become a list.
    EXPECT_EQ(data.stat.toJson()["totalCommission"], 12345);

    // Each row breaks one rule, and one wrong entry rejects the whole reply. A quoted "3" is
    // refused for pv, although the lenient reader used for status takes quoted digits.
    const char *bad[] = {
        R"({"codes":[],"stat":[1,2,3,4]})",
        R"({"codes":[]})",
        R"({"codes":[],"stat":[1,2,3,4,"5"]})",
        R"({"stat":[1,2,3,4,5]})",
        R"({"codes":[{"user_id":1,"code":"A","pv":"3","status":0,"created_at":5,"updated_at":6}],"stat":[1,2,3,4,5]})",
        R"({"codes":[{"user_id":1,"code":"A","status":0,"created_at":5,"updated_at":6}],"stat":[1,2,3,4,5]})",
        R"({"codes":[{"user_id":1,"code":7,"pv":1,"status":0,"created_at":5,"updated_at":6}],"stat":[1,2,3,4,5]})",
        R"({"codes":["AB12"],"stat":[1,2,3,4,5]})",
        R"([])",
    };
    for (const char *json : bad) {
        EXPECT_THROW((void)InviteCodesData::fromJson(Json::parse(json)), std::exception) << json;
    }
}

TEST(InviteRecords, theLinkCarriesTheCodeOnTheWebSite)
{
    EXPECT_EQ(pannel::InviteCodeService::getInviteLink(u"AB12"_s), pannel::site::website + u"/#/register?code=AB12"_s);
    // The link is the site followed by "/#/register", so a trailing slash here would double it.
    EXPECT_FALSE(pannel::site::website.endsWith(u'/'));
}

class InviteServiceTest : public pannel_testing::PanelTest
{ };

TEST_F(InviteServiceTest, fetchAndGenerateSendTheToken)
{
    const pannel::InviteCodeService service;
    const Json reply = run(service.fetchInviteCodes(u"access-1"_s)).value.value();
    EXPECT_EQ(InviteCodesData::fromJson(reply["data"]).codes.first().code, u"AB12"_s);
    EXPECT_TRUE(run(service.generateInviteCode(u"access-1"_s)).value.value_or(false));
    // The service sends the token exactly as given, with no prefix added.
    EXPECT_EQ(panel.requestsTo("/api/v1/user/invite/save").first().header("Authorization"), "access-1");
    EXPECT_EQ(panel.requestsTo("/api/v1/user/invite/fetch").first().header("Authorization"), "access-1");

    // The calls above take their token as an argument. This login puts the same token in the
    // state, so that the 403 has a sign-in to end.
    state.login(u"access-1"_s);
    panel.rejectSignIn("GET", "/api/v1/user/invite/fetch", 403);
    EXPECT_TRUE(run(service.fetchInviteCodes(u"access-1"_s)).error);
    EXPECT_EQ(signOuts, 1) << "a 403 ends the sign-in";
}

} // namespace

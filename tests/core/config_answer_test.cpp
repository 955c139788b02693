// The core's answer to a configuration request read at the wire: an empty
// text is the core taking it, any other text its reason for not, no text no
// reply at all.
#include "core/config_answer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using core::ConfigAnswer;

TEST(ConfigAnswerAtTheWire, eachShapeOfTheReply)
{
    const struct
    {
        const char *name;
        std::optional<QString> reply;
        ConfigAnswer::Kind kind;
        QString refusal;
    } cases[] = {
        {"anEmptyTextIsAccepted", u""_s, ConfigAnswer::Kind::accepted, {}},
        {"aTextIsTheReasonForARefusal", u"bad rule"_s, ConfigAnswer::Kind::refused, u"bad rule"_s},
        {"whiteSpaceIsStillAReason", u" "_s, ConfigAnswer::Kind::refused, u" "_s},
        {"noTextIsNoAnswer", std::nullopt, ConfigAnswer::Kind::unanswered, {}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const ConfigAnswer answer = ConfigAnswer::fromReply(row.reply);
        EXPECT_EQ(answer.kind(), row.kind);
        EXPECT_EQ(answer.isAccepted(), row.kind == ConfigAnswer::Kind::accepted);
        EXPECT_EQ(answer.refusal(), row.refusal);
    }
}

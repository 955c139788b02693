// Reading and writing the panel's ticket records, the strict upload-slot
// reader and the MIME table.
#include "pannel/support/support_models.h"

#include <gtest/gtest.h>

#include "common/exceptions.h"

using namespace Qt::StringLiterals;
using pannel::Json;
using pannel::support::SupportTicket;
using pannel::support::UploadSlot;

namespace {

// The tests turn short JSON texts into support records and compare the fields, the JSON written
// back or the error raised, without any network. Ticket records are read leniently where a number
// or flag is odd or absent, but a wrongly typed text or list fails the read; the upload slot is
// stricter and reports its own format errors. Every text passed here must be valid JSON, because a
// syntax error would be raised before the reader under test is reached.
Json parse(const char *text)
{
    return Json::parse(text);
}

TEST(SupportRecords, ticketFieldsReadLeniently)
{
    struct Case
    {
        const char *name;
        const char *json;
        qint64 id;
        qint64 status;
        bool lastReplyIsMe;
    };
    // A number is taken from whatever can give one: "42" becomes 42 and 3.9 is cut to 3, while
    // "abc" and a list become 0. Only an explicit false marks the last reply as support's.
    const Case cases[] = {
        {"missing last_reply_is_me is the user's", R"({"id":1})", 1, 0, true},
        {"false is support's", R"({"id":1,"last_reply_is_me":false})", 1, 0, false},
        {"null is the user's", R"({"id":1,"last_reply_is_me":null})", 1, 0, true},
        {"id as a text", R"({"id":"42","status":1})", 42, 1, true},
        {"id as a text that is no number", R"({"id":"abc"})", 0, 0, true},
        {"id as a real", R"({"id":3.9,"status":"2"})", 3, 2, true},
        {"id as a list", R"({"id":[1]})", 0, 0, true},
    };
    for (const Case &c : cases) {
        const SupportTicket ticket = SupportTicket::fromJson(parse(c.json));
        EXPECT_EQ(ticket.id, c.id) << c.name;
        EXPECT_EQ(ticket.status, c.status) << c.name;
        EXPECT_EQ(ticket.lastReplyIsMe, c.lastReplyIsMe) << c.name;
    }
}

TEST(SupportRecords, messageListsAndSkippedElements)
{
    // A null list and an empty one stay distinct: null gives no value, and is written back as null
    // instead of being left out, while [] gives a list with no messages.
    const SupportTicket none = SupportTicket::fromJson(parse(R"({"id":1,"message":null})"));
    EXPECT_FALSE(none.message.has_value());
    EXPECT_TRUE(none.toJson().at("message").is_null());

    const SupportTicket empty = SupportTicket::fromJson(parse(R"({"id":1,"message":[]})"));
    ASSERT_TRUE(empty.message.has_value());
    EXPECT_TRUE(empty.message->isEmpty());

    // Elements that are not objects are dropped one by one: 3 and "x" from the messages and null
    // from the attachments, which leaves one of each.
    const SupportTicket mixed = SupportTicket::fromJson(parse(
        R"({"id":1,"message":[3,{"id":7,"is_me":true,"message":"hi","attachments":[null,{"id":9,"media_type":null}]},"x"]})"));
    ASSERT_EQ(mixed.message->size(), 1);
    const auto &message = mixed.message->first();
    EXPECT_EQ(message.id, 7);
    EXPECT_TRUE(message.isMe);
    ASSERT_EQ(message.attachments.size(), 1);
    // A null media type and an absent MIME type both get a general default, so these fields are
    // filled even when the panel sends nothing.
    EXPECT_EQ(message.attachments.first().mediaType, u"file");
    EXPECT_EQ(message.attachments.first().mimeType, u"application/octet-stream");
}

TEST(SupportRecords, wronglyTypedValuesFailTheWholeRead)
{
    // Each text has one value of the wrong type, at a different depth. An error inside a nested
    // message or attachment rejects the whole ticket; only elements that are not objects at all
    // are skipped.
    const char *cases[] = {
        R"({"subject":5})",
        R"({"message":"text"})",
        R"({"message":[{"message":true}]})",
        R"({"message":[{"attachments":{}}]})",
        R"({"message":[{"attachments":[{"duration":"1:00"}]}]})",
        R"({"message":[{"attachments":[{"original_name":1}]}]})",
    };
    for (const char *json : cases) {
        EXPECT_THROW((void)SupportTicket::fromJson(parse(json)), pannel::TypeError) << json;
    }
}

TEST(SupportRecords, writtenInTableOrderAndReadBack)
{
    // Lists every field in the order the writer uses, because the comparison below is by text. A
    // field left out, moved or given a default in passing would show up as a difference.
    const Json source = parse(R"({"id":5,"status":1,"reply_status":1,"subject":"Help","created_at":10,
        "updated_at":20,"last_message_at":15,"last_reply_is_me":false,"message":[{"id":1,"ticket_id":5,
        "is_me":false,"is_system":true,"message":"m","attachments":[{"id":2,"media_type":"video",
        "original_name":"v.mp4","mime_type":"video/mp4","file_size":99,"width":640,"height":480,
        "duration":12.5}],"created_at":15}]})");
    const Json written = SupportTicket::fromJson(source).toJson();
    EXPECT_EQ(written.dump(), source.dump());

    std::vector<std::string> keys;
    // A blank ticket proves that the order comes from the writer and not from the input. It needs
    // a name because items() refers to the object, and a temporary would be gone before the loop
    // ran.
    const Json blankTicket = SupportTicket{}.toJson();
    for (const auto &[key, value] : blankTicket.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "status", "reply_status", "subject", "created_at", "updated_at",
                                              "last_message_at", "last_reply_is_me", "message"}));
    const Json blank = pannel::support::SupportAttachment{}.toJson();
    // An unknown width or duration is written as null, not as 0, which would read as a real
    // measure.
    EXPECT_TRUE(blank.at("width").is_null());
    EXPECT_TRUE(blank.at("duration").is_null());
}

TEST(SupportRecords, uploadSlotIsReadStrictly)
{
    const UploadSlot slot =
        UploadSlot::fromJson(parse(R"({"attachment_id":"17","upload_token":"t","upload_url":"u"})"));
    // Even the strict reader takes an id sent as decimal text; "17" gives 17.
    EXPECT_EQ(slot.attachmentId, 17);

    struct Case
    {
        const char *json;
        QString error;
    };
    // The largest signed 64-bit value is about 9.22e18, so 1e19 is already too large.
    // 18446744073709551615 fits an unsigned number but would turn into -1 if it were cast. An
    // empty address is refused just like a value of the wrong type.
    const Case cases[] = {
        {R"("text")", u"Unexpected attachment response"_s},
        {R"({"attachment_id":"x","upload_token":"t","upload_url":"u"})",
         u"Unexpected integer field in attachment response"_s},
        // Numbers beyond the 64-bit range are no id (neither wrapped nor
        // converted out of range).
        {R"({"attachment_id":1e19,"upload_token":"t","upload_url":"u"})",
         u"Unexpected integer field in attachment response"_s},
        {R"({"attachment_id":-1e300,"upload_token":"t","upload_url":"u"})",
         u"Unexpected integer field in attachment response"_s},
        {R"({"attachment_id":18446744073709551615,"upload_token":"t","upload_url":"u"})",
         u"Unexpected integer field in attachment response"_s},
        {R"({"attachment_id":1,"upload_token":"t","upload_url":""})",
         u"Unexpected string field in attachment response"_s},
        {R"({"attachment_id":1,"upload_token":3,"upload_url":"u"})",
         u"Unexpected string field in attachment response"_s},
    };
    for (const Case &c : cases) {
        // Caught by hand because the message is compared too, which tells a bad integer from a bad
        // string. ADD_FAILURE is reached only when nothing was thrown.
        try {
            (void)UploadSlot::fromJson(parse(c.json));
            ADD_FAILURE() << c.json;
        } catch (const common::FormatException &error) {
            EXPECT_EQ(error.message(), c.error) << c.json;
        }
    }
}

TEST(SupportRecords, mimeTypeByExtension)
{
    // The extension is compared without regard to case, as Photo.JPG and clip.MP4 show. An
    // unlisted extension and a name without one both give the general binary type.
    const std::pair<QString, QString> cases[] = {
        {u"Photo.JPG"_s, u"image/jpeg"_s},
        {u"a.jpeg"_s, u"image/jpeg"_s},
        {u"a.png"_s, u"image/png"_s},
        {u"a.webp"_s, u"image/webp"_s},
        {u"a.gif"_s, u"image/gif"_s},
        {u"clip.MP4"_s, u"video/mp4"_s},
        {u"a.webm"_s, u"video/webm"_s},
        {u"a.mov"_s, u"video/quicktime"_s},
        {u"a.txt"_s, u"text/plain"_s},
        {u"notes.log"_s, u"text/plain"_s},
        {u"archive.zip"_s, u"application/octet-stream"_s},
        {u"README"_s, u"application/octet-stream"_s},
    };
    for (const auto &[name, mime] : cases) {
        EXPECT_EQ(pannel::support::resolveUploadMime(name), mime) << name.toStdString();
    }
}

} // namespace

// A getProxies reply read straight into its proxy map gives the groups, or
// the failure, that reading its whole tree gives.
#include "core/proxy_map.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/core_message.h"

using namespace Qt::StringLiterals;

namespace {

// Carries one of two results: groups set with an empty error, or no groups with the text of the
// exception. Comparing both fields therefore compares successes and failures alike.
struct Outcome
{
    std::optional<models::ImmutableList<models::Group>> groups;
    std::string error;
};

// Turns a thrown std::exception into a plain value, so two ways of reading can be held against
// each other even when both fail. An exception of another type is not caught here.
template<typename Read>
Outcome outcomeOf(Read read)
{
    try {
        return {read(), {}};
    } catch (const std::exception &error) {
        return {std::nullopt, error.what()};
    }
}

// The method stands before the data because a streamed read gives a map only in that order, as the
// second test shows. The data is pasted in as it is, so it has to be JSON text already.
std::string reply(const std::string &data)
{
    return R"({"method":"getProxies","data":)" + data + R"(,"id":"7","code":0})";
}

// GLOBAL with a selector "Proxy" and whatever else a case adds.
std::string mapWith(const std::string &entries, const std::string &proxyKeys = {})
{
    // The entries are set between a comma and the closing brace, so they must not be empty or
    // begin with a comma. The proxyKeys go inside Proxy's object right after "now", so they must
    // begin with one.
    return R"({"GLOBAL":{"name":"GLOBAL","type":"Selector","all":["Proxy","a","b"],"history":[]},)"
           R"("Proxy":{"name":"Proxy","type":"Selector","all":["a","b","GLOBAL"],"now":"a")"
           + proxyKeys + "}," + entries + "}";
}

TEST(ProxyMapReading, givesTheGroupsOrTheFailureOfTheWholeTree)
{
    // No row states an expected result: the whole tree's reading is the reference. Rows that pass
    // "all" or "now" as proxyKeys repeat a key mapWith has already written, so they also depend on
    // the later key winning.
    const struct
    {
        const char *name;
        std::string data;
    } cases[] = {
        {"common shape, with the keys nobody reads",
         mapWith(R"("a":{"name":"a","type":"Shadowsocks","udp":true,"history":[{"time":"t","delay":12}],)"
                 R"("extra":{"deep":[[{"x":null}]]}},"b":{"name":"b","type":"Vmess","now":null,"xudp":false})",
                 R"(,"hidden":false,"testUrl":"https://t.test/","icon":"i.png","udp":false)")},
        {"escaped and wide names",
         R"({"GLOBAL":{"name":"GLOBAL","type":"Selector","all":["n\u00e9\"1","東京 \ud83d\ude80"]},)"
         R"("n\u00e9\"1":{"name":"n\u00e9\"1","type":"Trojan"},"東京 \ud83d\ude80":{"name":"東京 \ud83d\ude80","type":"Vless"}})"},
        {"members that are no text or unknown are left out",
         mapWith(R"("a":{"name":"a","type":"Direct"},"b":{"name":"b","type":"Reject"})",
                 R"(,"all":["a",1,null,{"name":"b"},["b"],"gone","b"])")},
        {"a later entry of the same name wins",
         mapWith(
             R"("a":{"name":"a","type":"Direct"},"b":{"name":"b","type":"Reject"},"a":{"name":"a2","type":"Vmess"})")},
        {"a later key of the same name wins",
         mapWith(
             R"("a":{"name":"x","type":"Direct","name":"a","all":["b"],"all":"none"},"b":{"name":"b","type":"Reject"})",
             R"(,"now":"b")")},
        {"a group kind listed under GLOBAL is a group too",
         mapWith(R"("a":{"name":"a","type":"URLTest","all":["b"],"now":"b"},"b":{"name":"b","type":"Reject"})")},
        {"a member of another shape goes through the record's reader",
         mapWith(R"("a":{"name":"a","type":"Direct","now":7},"b":{"name":"b","type":"Reject"})")},
        {"a member that is no object", mapWith(R"("a":["name","a"],"b":{"name":"b","type":"Reject"})")},
        {"a member without a name", mapWith(R"("a":{"type":"Direct"},"b":{"name":"b","type":"Reject"})")},
        {"a group key of the wrong kind",
         mapWith(R"("a":{"name":"a","type":"Direct"},"b":{"name":"b","type":"Reject"})", R"(,"hidden":{"x":[1]})")},
        {"GLOBAL without a list", R"({"GLOBAL":{"name":"GLOBAL","type":"Selector","all":{"a":1}}})"},
        {"no GLOBAL", R"({"a":{"name":"a","type":"Direct"}})"},
        {"empty", "{}"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Kept in a named string because QByteArrayView owns no bytes; both reads below look into
        // this buffer.
        const std::string line = reply(row.data);
        const core::CoreMessage streamed = core::CoreMessage::read(QByteArrayView(line), true);
        ASSERT_TRUE(streamed.proxyMap());
        // What the request sees: an object, and the envelope as usual.
        EXPECT_TRUE(streamed.data().is_object());
        EXPECT_EQ(streamed.id(), std::optional<QString>(u"7"_s));
        EXPECT_EQ(streamed.method(), ActionMethod::getProxies);

        const core::CoreMessage whole = core::CoreMessage::read(QByteArrayView(line));
        // Makes sure the reference really comes from the tree; otherwise the map's reader would be
        // compared with itself.
        ASSERT_FALSE(whole.proxyMap());
        const Outcome expected = outcomeOf([&] { return core::readProxyGroups(whole.data()); });
        const Outcome actual = outcomeOf([&] { return core::readProxyGroups(*streamed.proxyMap()); });
        // Both texts are empty on success, so a failure on one side alone shows its message here.
        EXPECT_EQ(actual.error, expected.error);
        // Must be fatal: the comparison below dereferences actual.groups after testing only
        // expected.groups.
        ASSERT_EQ(actual.groups.has_value(), expected.groups.has_value());
        if (expected.groups) {
            EXPECT_EQ(*actual.groups, *expected.groups);
        }
    }
}

TEST(ProxyMapReading, onlyAGetProxiesDataAfterItsMethodIsReadAsAMap)
{
    const struct
    {
        const char *name;
        std::string line;
        // Whether the streamed read should offer a map once the whole line is read. With repeated
        // data keys the last one decides, in either direction.
        bool isMap;
    } cases[] = {
        {"data before the method", R"({"data":{"GLOBAL":{"all":[]}},"method":"getProxies","id":"1"})", false},
        {"another method", R"({"method":"getConfig","data":{"GLOBAL":{"all":[]}},"id":"1"})", false},
        {"data that is no object", R"({"method":"getProxies","data":"text","id":"1"})", false},
        {"a later data that is no map", R"({"method":"getProxies","data":{"GLOBAL":{}},"data":[1],"id":"1"})", false},
        {"a later data that is a map", R"({"method":"getProxies","data":[1],"data":{"GLOBAL":{}},"id":"1"})", true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const core::CoreMessage streamed = core::CoreMessage::read(QByteArrayView(row.line), true);
        EXPECT_EQ(bool(streamed.proxyMap()), row.isMap);
        if (!row.isMap) {
            // The data is the whole tree, as without the map.
            EXPECT_EQ(streamed.data(), core::CoreMessage::read(QByteArrayView(row.line)).data());
        }
    }
    // A broken line fails as it does without the map.
    const std::string broken = R"({"method":"getProxies","data":{"GLOBAL":{"all":["a",]}},"id":"1"})";
    const Outcome withMap = outcomeOf([&] {
        (void)core::CoreMessage::read(QByteArrayView(broken), true);
        // Only there to fit outcomeOf. It is reached when nothing was thrown, and then the error
        // stays empty.
        return models::ImmutableList<models::Group>();
    });
    const Outcome withTree = outcomeOf([&] {
        (void)core::CoreMessage::read(QByteArrayView(broken));
        return models::ImmutableList<models::Group>();
    });
    // Without this check, two reads that both accepted the broken line would compare equal and
    // pass.
    EXPECT_FALSE(withMap.error.empty());
    EXPECT_EQ(withMap.error, withTree.error);
}

} // namespace

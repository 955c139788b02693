#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace common {

// Writes a JSON tree as YAML in block style: indentation of 2 spaces, every
// text double-quoted with all the escapes YAML needs, except texts of several
// lines, which become literal block scalars keeping their content exactly;
// keys plain unless a plain key would be misread; empty maps and lists as {}
// and []; integers stay integers and reals stay reals. The result ends with a
// line feed. A streaming writer of its own, with no YAML library behind it.
// Stateless.
class Yaml
{
public:
    [[nodiscard]] static std::string encode(const nlohmann::ordered_json &tree);
    [[nodiscard]] static std::string encode(const nlohmann::json &tree);

    // Appends the YAML text of `tree` to `out`.
    static void encodeTo(const nlohmann::ordered_json &tree, std::string &out);
    static void encodeTo(const nlohmann::json &tree, std::string &out);

    // The same text handed to `sink` in pieces of about `chunkBytes` (cut
    // between entries), so that a large tree is written out without its
    // whole text in memory. Stops at the first piece the sink refuses and
    // gives false; true when every piece was taken.
    using Sink = std::function<bool(std::string_view)>;
    static constexpr std::size_t defaultChunkBytes = 64 * 1024;
    static bool encodeInChunks(const nlohmann::ordered_json &tree, const Sink &sink,
                               std::size_t chunkBytes = defaultChunkBytes);
};

} // namespace common

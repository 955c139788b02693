#pragma once

#include <string>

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
};

} // namespace common

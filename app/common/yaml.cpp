#include "yaml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace common {

namespace {

constexpr int indentStep = 2;
// Implicit keys may not be longer than 1024 characters; longer keys (with
// room for escapes) are written as explicit "? key" entries.
constexpr std::size_t longestImplicitKey = 250;

struct CodePoint
{
    char32_t value = 0;
    std::size_t length = 1;
    bool valid = false;
};

// Decodes one UTF-8 sequence; overlong forms, surrogates and values beyond
// U+10FFFF are invalid.
CodePoint decodeUtf8(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t remaining = text.size() - at;
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        return {lead, 1, true};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    // A broken sequence counts as one unit up to its first unexpected byte.
    std::size_t i = 1;
    for (; i < length && i < remaining; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {0, i, false};
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (i < length || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {0, i, false};
    }
    return {value, length, true};
}

// Characters that may stand unescaped in any scalar. Besides the characters
// YAML does not allow raw, this leaves out U+0085, U+2028 and U+2029 (line
// breaks to YAML 1.1 readers) and the byte-order mark.
bool isPlainPrintable(char32_t c)
{
    if (c < 0x80) {
        return c >= 0x20 && c < 0x7F;
    }
    if (c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF) {
        return false;
    }
    return (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendHex(std::string &out, char prefix, char32_t value, int digits)
{
    static constexpr std::string_view hex = "0123456789ABCDEF";
    out += '\\';
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += hex[(value >> shift) & 0xF];
    }
}

void appendEscape(std::string &out, char32_t c)
{
    switch (c) {
    case 0x00:
        out += "\\0";
        return;
    case 0x07:
        out += "\\a";
        return;
    case 0x08:
        out += "\\b";
        return;
    case 0x09:
        out += "\\t";
        return;
    case 0x0A:
        out += "\\n";
        return;
    case 0x0B:
        out += "\\v";
        return;
    case 0x0C:
        out += "\\f";
        return;
    case 0x0D:
        out += "\\r";
        return;
    case 0x1B:
        out += "\\e";
        return;
    case u'"':
        out += "\\\"";
        return;
    case u'\\':
        out += "\\\\";
        return;
    default:
        break;
    }
    // \x is kept for ASCII: some readers turn \x80-\xFF (and \N, \_) into
    // raw bytes rather than UTF-8.
    if (c < 0x80) {
        appendHex(out, 'x', c, 2);
    } else if (c <= 0xFFFF) {
        appendHex(out, 'u', c, 4);
    } else {
        appendHex(out, 'U', c, 8);
    }
}

// A double-quoted scalar. Bytes that are not UTF-8 become U+FFFD.
void appendQuoted(std::string &out, std::string_view text)
{
    out += '"';
    std::size_t runStart = 0;
    std::size_t at = 0;
    const auto flush = [&] { out.append(text.data() + runStart, at - runStart); };
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            ++at;
            continue;
        }
        if (byte < 0x80) {
            flush();
            appendEscape(out, byte);
            runStart = ++at;
            continue;
        }
        const CodePoint c = decodeUtf8(text, at);
        if (c.valid && isPlainPrintable(c.value)) {
            at += c.length;
            continue;
        }
        flush();
        if (c.valid) {
            appendEscape(out, c.value);
        } else {
            out += "\xEF\xBF\xBD";
        }
        at += c.length;
        runStart = at;
    }
    flush();
    out += '"';
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord)
{
    if (text.size() != lowerWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerWord[i]) {
            return false;
        }
    }
    return true;
}

// Whether a key can stand plain and still read back as the same text. Errs
// towards quoting: indicators in front, flow characters, ": " and " #",
// surrounding spaces, anything that a YAML 1.1 or 1.2 reader could take for
// null, a boolean, a number, a date, a merge key or a document marker.
bool isPlainKeySafe(std::string_view key)
{
    if (key.empty()) {
        return false;
    }
    static constexpr std::string_view riskyFirst = "-?:,[]{}#&*!|>'\"%@`~<=.+ 0123456789";
    if (riskyFirst.find(key.front()) != std::string_view::npos) {
        return false;
    }
    if (key.back() == ':' || key.back() == ' ') {
        return false;
    }
    static constexpr std::array<std::string_view, 11> reservedWords = {"y",    "n",     "yes",  "no",  "on", "off",
                                                                       "true", "false", "null", "nan", "inf"};
    for (const std::string_view word : reservedWords) {
        if (equalsIgnoringAsciiCase(key, word)) {
            return false;
        }
    }
    std::size_t at = 0;
    while (at < key.size()) {
        const auto byte = static_cast<unsigned char>(key[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                return false;
            }
            switch (byte) {
            case ',':
            case '[':
            case ']':
            case '{':
            case '}':
                return false;
            case ':':
                if (at + 1 < key.size() && key[at + 1] == ' ') {
                    return false;
                }
                break;
            case ' ':
                if (at + 1 < key.size() && key[at + 1] == '#') {
                    return false;
                }
                break;
            default:
                break;
            }
            ++at;
            continue;
        }
        const CodePoint c = decodeUtf8(key, at);
        if (!c.valid || !isPlainPrintable(c.value)) {
            return false;
        }
        at += c.length;
    }
    return true;
}

// Whether a text of several lines can be a literal block scalar: only
// printable characters, tabs and line feeds, and at least one line with
// content (a text of line feeds alone stays quoted).
bool fitsBlockScalar(std::string_view text)
{
    bool hasLineFeed = false;
    bool hasContent = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte == '\n') {
                hasLineFeed = true;
            } else if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
                hasContent = true;
            } else {
                return false;
            }
            ++at;
            continue;
        }
        const CodePoint c = decodeUtf8(text, at);
        if (!c.valid || !isPlainPrintable(c.value)) {
            return false;
        }
        hasContent = true;
        at += c.length;
    }
    return hasLineFeed && hasContent;
}

// A literal block scalar whose content lines start at `contentIndent`, with
// the chomping that keeps the trailing line feeds exactly: "-" for none, none
// for one, "+" for more. When the first line with content starts with a space
// the indentation is given explicitly, relative to the parent's column.
void appendBlockScalar(std::string &out, std::string_view text, int contentIndent)
{
    std::size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == '\n') {
        ++trailing;
    }
    const std::string_view body = text.substr(0, text.size() - trailing);
    const std::size_t firstContent = body.find_first_not_of('\n');
    out += '|';
    if (firstContent != std::string_view::npos && (body[firstContent] == ' ' || body[firstContent] == '\t')) {
        out += static_cast<char>('0' + indentStep);
    }
    if (trailing == 0) {
        out += '-';
    } else if (trailing > 1) {
        out += '+';
    }
    out += '\n';
    std::size_t lineStart = 0;
    while (lineStart <= body.size()) {
        std::size_t lineEnd = body.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = body.size();
        }
        if (lineEnd > lineStart) {
            out.append(static_cast<std::size_t>(contentIndent), ' ');
            out.append(body.data() + lineStart, lineEnd - lineStart);
        }
        out += '\n';
        lineStart = lineEnd + 1;
    }
    if (trailing > 1) {
        out.append(trailing - 1, '\n');
    }
}

void appendInteger(std::string &out, auto value)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

// A real always carries a point, so that it reads back as a real under the
// YAML 1.1 and 1.2 rules alike ("7890.0", "1.0e+20").
void appendReal(std::string &out, double value)
{
    if (std::isnan(value)) {
        out += ".nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-.inf" : ".inf";
        return;
    }
    std::array<char, 40> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    if (text.find('.') != std::string_view::npos) {
        out += text;
        return;
    }
    const std::size_t exponent = text.find('e');
    out += text.substr(0, exponent);
    out += ".0";
    if (exponent != std::string_view::npos) {
        out += text.substr(exponent);
    }
}

// About the length of the text Writer makes of `node` written at `column`:
// the output is allocated once instead of copied each time it outgrows its
// buffer. Quotes and line ends are counted; escapes are not.
template<typename Json>
std::size_t estimatedLength(const Json &node, std::size_t column)
{
    constexpr std::size_t scalarLength = 24;
    std::size_t length = 0;
    switch (node.type()) {
    case nlohmann::json::value_t::object:
        for (auto it = node.begin(); it != node.end(); ++it) {
            length += column + it.key().size() + 2
                      + estimatedLength(it.value(), column + static_cast<std::size_t>(indentStep));
        }
        return std::max<std::size_t>(length, 3);
    case nlohmann::json::value_t::array:
        for (const Json &item : node) {
            length += column + 2 + estimatedLength(item, column + static_cast<std::size_t>(indentStep));
        }
        return std::max<std::size_t>(length, 3);
    case nlohmann::json::value_t::string:
        return node.template get_ref<const std::string &>().size() + 3;
    default:
        return scalarLength;
    }
}

template<typename Json>
void reserveFor(const Json &tree, std::string &out)
{
    const std::size_t estimate = estimatedLength(tree, 0);
    out.reserve(out.size() + estimate + estimate / 16);
}

template<typename Json>
class Writer
{
public:
    explicit Writer(std::string &out) : _out(out) { }
    // Hands the text to the sink whenever it holds `chunkBytes` or more.
    Writer(std::string &out, const Yaml::Sink &sink, std::size_t chunkBytes)
        : _out(out), _sink(&sink), _chunkBytes(chunkBytes)
    { }

    // False when the sink refused a piece.
    bool document(const Json &root)
    {
        if (root.is_object() && !root.empty()) {
            _mapEntries(root, 0, false);
        } else if (root.is_array() && !root.empty()) {
            _sequenceItems(root, 0, false);
        } else {
            _scalar(root, 0, false);
        }
        return _flush(0);
    }

private:
    // Passes the text on once it reaches `atLeast` bytes; after a refusal
    // nothing more is passed on, and the rest of the walk is cut short.
    bool _flush(std::size_t atLeast)
    {
        if (_sink == nullptr || _refused) {
            return !_refused;
        }
        if (_out.size() >= atLeast && !_out.empty()) {
            _refused = !(*_sink)(_out);
            _out.clear();
        }
        return !_refused;
    }

    void _indent(int column) { _out.append(static_cast<std::size_t>(column), ' '); }

    void _mapEntries(const Json &map, int column, bool firstInline)
    {
        bool first = true;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!(first && firstInline)) {
                _indent(column);
            }
            first = false;
            const std::string &key = it.key();
            if (key.size() > longestImplicitKey) {
                _out += "? ";
                appendQuoted(_out, key);
                _out += '\n';
                _indent(column);
            } else if (isPlainKeySafe(key)) {
                _out += key;
            } else {
                appendQuoted(_out, key);
            }
            _out += ':';
            _valueAfterKey(it.value(), column);
            if (!_flush(_chunkBytes)) {
                return;
            }
        }
    }

    void _valueAfterKey(const Json &value, int column)
    {
        if (value.is_object() && !value.empty()) {
            _out += '\n';
            _mapEntries(value, column + indentStep, false);
        } else if (value.is_array() && !value.empty()) {
            _out += '\n';
            _sequenceItems(value, column + indentStep, false);
        } else {
            _out += ' ';
            _scalar(value, column, true);
        }
    }

    void _sequenceItems(const Json &sequence, int column, bool firstInline)
    {
        bool first = true;
        for (const Json &item : sequence) {
            if (!(first && firstInline)) {
                _indent(column);
            }
            first = false;
            _out += "- ";
            if (item.is_object() && !item.empty()) {
                _mapEntries(item, column + indentStep, true);
            } else if (item.is_array() && !item.empty()) {
                _sequenceItems(item, column + indentStep, true);
            } else {
                _scalar(item, column, true);
            }
            if (!_flush(_chunkBytes)) {
                return;
            }
        }
    }

    // A scalar (or an empty collection) and its line end. `column` is the
    // column of the key or dash it belongs to.
    void _scalar(const Json &value, int column, bool allowBlock)
    {
        switch (value.type()) {
        case nlohmann::json::value_t::string: {
            const auto &text = value.template get_ref<const std::string &>();
            if (allowBlock && fitsBlockScalar(text)) {
                appendBlockScalar(_out, text, column + static_cast<std::size_t>(indentStep));
                return;
            }
            appendQuoted(_out, text);
            break;
        }
        case nlohmann::json::value_t::number_integer:
            appendInteger(_out, value.template get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            appendInteger(_out, value.template get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float:
            appendReal(_out, value.template get<double>());
            break;
        case nlohmann::json::value_t::boolean:
            _out += value.template get<bool>() ? "true" : "false";
            break;
        case nlohmann::json::value_t::object:
            _out += "{}";
            break;
        case nlohmann::json::value_t::array:
            _out += "[]";
            break;
        case nlohmann::json::value_t::binary: {
            // Raw bytes have no JSON text; they go out as a flow list of numbers.
            const auto &bytes = value.get_binary();
            _out += '[';
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (i > 0) {
                    _out += ", ";
                }
                appendInteger(_out, static_cast<unsigned>(bytes[i]));
            }
            _out += ']';
            break;
        }
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            _out += "null";
            break;
        }
        _out += '\n';
    }

    std::string &_out;
    const Yaml::Sink *_sink = nullptr;
    std::size_t _chunkBytes = 0;
    bool _refused = false;
};

} // namespace

std::string Yaml::encode(const nlohmann::ordered_json &tree)
{
    std::string out;
    encodeTo(tree, out);
    return out;
}

std::string Yaml::encode(const nlohmann::json &tree)
{
    std::string out;
    encodeTo(tree, out);
    return out;
}

void Yaml::encodeTo(const nlohmann::ordered_json &tree, std::string &out)
{
    reserveFor(tree, out);
    Writer<nlohmann::ordered_json>(out).document(tree);
}

void Yaml::encodeTo(const nlohmann::json &tree, std::string &out)
{
    reserveFor(tree, out);
    Writer<nlohmann::json>(out).document(tree);
}

bool Yaml::encodeInChunks(const nlohmann::ordered_json &tree, const Sink &sink, std::size_t chunkBytes)
{
    std::string piece;
    piece.reserve(chunkBytes + chunkBytes / 4);
    return Writer<nlohmann::ordered_json>(piece, sink, chunkBytes).document(tree);
}

} // namespace common

/*
 * Parses JSON text into a tree of JsonValue nodes that remember their positions, so later checks
 * can point at the exact place of a fault. parseJson validates the UTF-8 first and then runs a
 * Parser, a recursive descent over one cursor whose methods return false after recording the first
 * error. Numbers stay as text until asUnsigned converts them, so no precision is lost on the way.
 * The tree owns its strings and does not refer back to the input.
 */
#include "json_reader.h"

#include <charconv>

namespace installer {

namespace {

// Bounds the recursion, and with it the stack: 128 nested arrays or objects are accepted, the
// 129th is refused.
constexpr int maxDepth = 128;

// Continuation bytes have the bit pattern 10xxxxxx, that is 0x80 to 0xBF.
bool isContinuation(unsigned char c)
{
    return (c & 0xC0U) == 0x80U;
}

// Puts the high bits into the lead byte and six bits into each following byte: U+20AC becomes E2
// 82 AC. The caller must pass neither a surrogate nor a value above 0x10FFFF, as nothing here
// checks for them.
void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Good for one document, since the cursor and the error are not reset. It holds only a view, so
// the text must outlive it.
class Parser
{
public:
    explicit Parser(std::string_view text) : _text(text) { }

    Result<JsonValue> parseDocument()
    {
        _skipWhitespace();
        JsonValue value;
        if (!_parseValue(value, 0)) {
            return Result<JsonValue>::failure(_error);
        }
        _skipWhitespace();
        // Exactly one value is allowed: a second one, or stray text after the first, is an error.
        if (_offset != _text.size()) {
            return Result<JsonValue>::failure("trailing characters at " + describePosition(_position));
        }
        return value;
    }

private:
    bool _fail(const std::string &what) { return _failAt(what, _position); }

    // Returns false so that callers can report and leave in one statement. Only the first error is
    // kept, which is the one closest to the cause.
    bool _failAt(const std::string &what, const JsonPosition &position)
    {
        if (_error.empty()) {
            _error = what + " at " + describePosition(position);
        }
        return false;
    }

    [[nodiscard]] bool _atEnd() const { return _offset >= _text.size(); }
    // Must not be called at the end of the text; callers test _atEnd first, and _advance has the
    // same condition.
    [[nodiscard]] char _peek() const { return _text[_offset]; }

    // Moves one byte forward; columns count characters, so continuation bytes
    // of a multi-byte character do not advance the column.
    void _advance()
    {
        const auto c = static_cast<unsigned char>(_text[_offset]);
        ++_offset;
        if (c == '\n') {
            ++_position.line;
            _position.column = 1;
        } else if (!isContinuation(c)) {
            ++_position.column;
        }
    }

    // Only the four whitespace characters of JSON count; others, such as a form feed, are left for
    // the caller to reject.
    void _skipWhitespace()
    {
        while (!_atEnd()) {
            const char c = _peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            _advance();
        }
    }

    // Compares one character at a time so that a fault points at the first wrong one. Text that
    // ends early, as in "nul", gets the EOF message, while in "nullx" the x is left for the caller
    // to reject.
    bool _expectLiteral(std::string_view literal)
    {
        for (char expected : literal) {
            if (_atEnd()) {
                return _fail("EOF while parsing a value");
            }
            if (_peek() != expected) {
                return _fail("expected value");
            }
            _advance();
        }
        return true;
    }

    // Expects whitespace to be skipped already and a fresh value to fill. The first character
    // decides the kind; depth is the number of arrays and objects around the value, so a value at
    // the top has 0.
    bool _parseValue(JsonValue &value, int depth)
    {
        if (_atEnd()) {
            return _fail("EOF while parsing a value");
        }
        value.start = _position;
        const char c = _peek();
        switch (c) {
        case 'n':
            value.kind = JsonValue::Kind::Null;
            return _expectLiteral("null");
        case 't':
            value.kind = JsonValue::Kind::Bool;
            value.boolean = true;
            return _expectLiteral("true");
        case 'f':
            value.kind = JsonValue::Kind::Bool;
            value.boolean = false;
            return _expectLiteral("false");
        case '"':
            value.kind = JsonValue::Kind::String;
            return _parseString(value.text);
        case '[':
            return _parseArray(value, depth + 1);
        case '{':
            return _parseObject(value, depth + 1);
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                value.kind = JsonValue::Kind::Number;
                return _parseNumber(value.text);
            }
            return _fail("expected value");
        }
    }

    // Appends a run of digits, possibly none. The result tells whether there was one, and the
    // caller words the fault.
    bool _digits(std::string &out)
    {
        bool any = false;
        while (!_atEnd() && _peek() >= '0' && _peek() <= '9') {
            out.push_back(_peek());
            _advance();
            any = true;
        }
        return any;
    }

    // Keeps the number as written, except that E becomes e: "1E+5" is stored as "1e+5". On success
    // the text holds at least one digit, which later calls to front rely on.
    bool _parseNumber(std::string &out)
    {
        if (_peek() == '-') {
            out.push_back('-');
            _advance();
        }
        if (_atEnd()) {
            return _fail("EOF while parsing a number");
        }
        if (_peek() == '0') {
            out.push_back('0');
            _advance();
            // JSON allows no leading zeros, so 0 and 0.5 pass while 01 fails.
            if (!_atEnd() && _peek() >= '0' && _peek() <= '9') {
                return _fail("invalid number (leading zero)");
            }
        } else if (!_digits(out)) {
            return _fail("invalid number");
        }
        if (!_atEnd() && _peek() == '.') {
            out.push_back('.');
            _advance();
            if (!_digits(out)) {
                return _fail("invalid number (no digits after the decimal point)");
            }
        }
        if (!_atEnd() && (_peek() == 'e' || _peek() == 'E')) {
            out.push_back('e');
            _advance();
            if (!_atEnd() && (_peek() == '+' || _peek() == '-')) {
                out.push_back(_peek());
                _advance();
            }
            if (!_digits(out)) {
                return _fail("invalid number (no digits in the exponent)");
            }
        }
        return true;
    }

    // Reads exactly four hex digits of either case, shifting earlier ones up by four bits: "20AC"
    // goes through 0x2, 0x20 and 0x20A to 0x20AC.
    bool _hex4(std::uint32_t &out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (_atEnd()) {
                return _fail("EOF while parsing a string");
            }
            const char c = _peek();
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return _fail("invalid escape");
            }
            out = (out << 4) | digit;
            _advance();
        }
        return true;
    }

    // Must be called at the opening quote. Decodes the escapes into out and leaves the cursor
    // after the closing quote; it serves both string values and object keys.
    bool _parseString(std::string &out)
    {
        _advance(); // opening quote
        while (true) {
            if (_atEnd()) {
                return _fail("EOF while parsing a string");
            }
            // Unsigned, because bytes of multi-byte characters could be negative as plain char and
            // would then pass for control characters below.
            const auto c = static_cast<unsigned char>(_peek());
            if (c == '"') {
                _advance();
                return true;
            }
            if (c < 0x20) {
                // The character is below 0x20, so two hex digits complete the code: a raw line
                // feed is shown as U+000A.
                return _fail("control character (U+00" + std::string(1, "0123456789ABCDEF"[c >> 4])
                             + std::string(1, "0123456789ABCDEF"[c & 0xF]) + ") while parsing a string");
            }
            if (c != '\\') {
                // Multi-byte characters are copied byte by byte, which is sound because parseJson
                // has validated the text.
                out.push_back(static_cast<char>(c));
                _advance();
                continue;
            }
            _advance();
            if (_atEnd()) {
                return _fail("EOF while parsing a string");
            }
            const char escape = _peek();
            _advance();
            switch (escape) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                std::uint32_t unit = 0;
                if (!_hex4(unit)) {
                    return false;
                }
                // A trailing surrogate means something only after a leading one, which the next
                // branch consumes as a pair.
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return _fail("lone trailing surrogate in hex escape");
                }
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (_atEnd() || _peek() != '\\') {
                        return _fail("unexpected end of hex escape (lone leading surrogate)");
                    }
                    _advance();
                    if (_atEnd() || _peek() != 'u') {
                        return _fail("unexpected end of hex escape (lone leading surrogate)");
                    }
                    _advance();
                    std::uint32_t low = 0;
                    if (!_hex4(low)) {
                        return false;
                    }
                    if (low < 0xDC00 || low > 0xDFFF) {
                        return _fail("invalid trailing surrogate in hex escape");
                    }
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, unit);
                break;
            }
            default:
                return _fail("invalid escape");
            }
        }
    }

    bool _parseArray(JsonValue &value, int depth)
    {
        if (depth > maxDepth) {
            return _fail("recursion limit exceeded");
        }
        value.kind = JsonValue::Kind::Array;
        _advance(); // [
        _skipWhitespace();
        // The empty array is handled apart because the loop below demands a value first. For the
        // same reason a comma before the closing bracket is an error.
        if (!_atEnd() && _peek() == ']') {
            value.end = _position;
            _advance();
            return true;
        }
        while (true) {
            _skipWhitespace();
            JsonValue item;
            if (!_parseValue(item, depth)) {
                return false;
            }
            value.items.push_back(std::move(item));
            _skipWhitespace();
            if (_atEnd()) {
                return _fail("EOF while parsing a list");
            }
            if (_peek() == ',') {
                _advance();
                continue;
            }
            if (_peek() == ']') {
                // Taken before advancing, so end is the position of the bracket itself.
                value.end = _position;
                _advance();
                return true;
            }
            return _fail("expected `,` or `]`");
        }
    }

    // Follows the pattern of _parseArray, with a key and a colon before each value. A comma before
    // the closing brace fails as a key that is not a string.
    bool _parseObject(JsonValue &value, int depth)
    {
        if (depth > maxDepth) {
            return _fail("recursion limit exceeded");
        }
        value.kind = JsonValue::Kind::Object;
        _advance(); // {
        _skipWhitespace();
        if (!_atEnd() && _peek() == '}') {
            value.end = _position;
            _advance();
            return true;
        }
        while (true) {
            _skipWhitespace();
            if (_atEnd()) {
                return _fail("EOF while parsing an object");
            }
            if (_peek() != '"') {
                return _fail("key must be a string");
            }
            JsonMember member;
            // Kept because the cursor is past the key by the time a duplicate is noticed.
            member.keyPosition = _position;
            if (!_parseString(member.key)) {
                return false;
            }
            if (value.member(member.key) != nullptr) {
                return _failAt("duplicate field `" + member.key + "`", member.keyPosition);
            }
            _skipWhitespace();
            if (_atEnd()) {
                return _fail("EOF while parsing an object");
            }
            if (_peek() != ':') {
                return _fail("expected `:`");
            }
            _advance();
            _skipWhitespace();
            if (!_parseValue(member.value, depth)) {
                return false;
            }
            value.members.push_back(std::move(member));
            _skipWhitespace();
            if (_atEnd()) {
                return _fail("EOF while parsing an object");
            }
            if (_peek() == ',') {
                _advance();
                continue;
            }
            if (_peek() == '}') {
                value.end = _position;
                _advance();
                return true;
            }
            return _fail("expected `,` or `}`");
        }
    }

    std::string_view _text;
    std::size_t _offset = 0;
    JsonPosition _position;
    // Empty means that no error has occurred yet.
    std::string _error;
};

} // namespace

std::string describePosition(const JsonPosition &position)
{
    return "line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

// Linear search in document order. The pointer refers into this value, so it is valid only while
// the value and its members stay unchanged. A value without members gives null.
const JsonValue *JsonValue::member(std::string_view key) const
{
    for (const JsonMember &entry : members) {
        if (entry.key == key) {
            return &entry.value;
        }
    }
    return nullptr;
}

// Judges by spelling, not by value: -5 is an integer, while 5.0 and 1e3 are not.
bool JsonValue::isInteger() const
{
    return kind == Kind::Number && text.find_first_of(".eE") == std::string::npos;
}

// Empty for a value that is not a plain unsigned integer, including -0, and for one above
// 18446744073709551615.
std::optional<std::uint64_t> JsonValue::asUnsigned() const
{
    if (!isInteger() || text.empty() || text.front() == '-') {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars reports overflow as an error; comparing the end makes sure that the whole text
    // was used.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// Describes the value for messages such as "invalid type: integer `5`, expected a string", so
// scalars show their content while arrays and objects are only named.
std::string JsonValue::kindName() const
{
    switch (kind) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Number:
        if (!isInteger()) {
            return "floating point `" + text + "`";
        }
        return (text.front() == '-' ? "negative integer `" : "integer `") + text + "`";
    case Kind::String:
        return "string \"" + text + "\"";
    case Kind::Array:
        return "sequence";
    case Kind::Object:
        return "map";
    }
    return "value";
}

// Decodes each character to its code point, since the bit patterns alone would let some invalid
// sequences through. Empty text is valid.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length and the top bits. A continuation byte in this place
        // matches no pattern and is refused.
        if ((c & 0xE0U) == 0xC0U) {
            length = 2;
            codePoint = c & 0x1FU;
        } else if ((c & 0xF0U) == 0xE0U) {
            length = 3;
            codePoint = c & 0x0FU;
        } else if ((c & 0xF8U) == 0xF0U) {
            length = 4;
            codePoint = c & 0x07U;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; the check also keeps the reads
        // below in range.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (!isContinuation(next)) {
                return false;
            }
            // Adds six bits per byte: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
            codePoint = (codePoint << 6) | (next & 0x3FU);
        }
        // Overlong means that a shorter form exists: C0 80 decodes to 0, which needs one byte. The
        // test after it refuses surrogates and values past the Unicode range, such as F5 80 80 80,
        // which gives 0x140000.
        const bool overlong = (length == 2 && codePoint < 0x80) || (length == 3 && codePoint < 0x800)
                              || (length == 4 && codePoint < 0x10000);
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

Result<JsonValue> parseJson(std::string_view text)
{
    // Checked up front because the parser copies bytes unexamined and counts columns by them. This
    // error carries no position. A byte order mark passes here but is then refused as an
    // unexpected value.
    if (!isValidUtf8(text)) {
        return Result<JsonValue>::failure("invalid UTF-8");
    }
    return Parser(text).parseDocument();
}

} // namespace installer

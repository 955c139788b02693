#include "code_highlighter.h"

#include <utility>

#include <QtGui/QColor>
#include <QtGui/QTextDocument>
#include <QtQuick/QQuickTextDocument>

using namespace Qt::StringLiterals;

namespace app {

namespace {

QTextCharFormat colored(QRgb color, bool bold = false, bool italic = false)
{
    QTextCharFormat format;
    // The scheme values carry no alpha; fromRgb() ignores that part and makes an opaque colour.
    format.setForeground(QColor::fromRgb(color));
    if (bold) {
        format.setFontWeight(QFont::DemiBold);
    }
    format.setFontItalic(italic);
    return format;
}

// The colours of one scheme: the paper, the plain text, the line numbers
// and each kind of token.
struct Scheme
{
    QRgb paper;
    QRgb plain;
    QRgb gutter;
    QRgb keyword;
    QRgb string;
    QRgb number;
    QRgb comment;
    QRgb key;
    QRgb literal;
};

constexpr Scheme lightScheme{.paper = 0xFAFAFA,
                             .plain = 0x383A42,
                             .gutter = 0x9D9D9F,
                             .keyword = 0xA626A4,
                             .string = 0x50A14F,
                             .number = 0x986801,
                             .comment = 0xA0A1A7,
                             .key = 0xE45649,
                             .literal = 0x0184BC};
constexpr Scheme darkScheme{.paper = 0x282C34,
                            .plain = 0xABB2BF,
                            .gutter = 0x636D83,
                            .keyword = 0xC678DD,
                            .string = 0x98C379,
                            .number = 0xD19A66,
                            .comment = 0x7F848E,
                            .key = 0xE06C75,
                            .literal = 0x56B6C2};

const Scheme &schemeOf(bool dark)
{
    return dark ? darkScheme : lightScheme;
}

// Block states: outside a /* */ comment, inside one.
constexpr int plainState = 0;
// Must differ from -1, which previousBlockState() returns when there is no earlier block.
constexpr int inCommentState = 1;

} // namespace

CodeHighlighter::CodeHighlighter(QObject *parent) : QSyntaxHighlighter(parent)
{
    _buildRules();
}

CodeHighlighter::~CodeHighlighter() = default;

void CodeHighlighter::setTextDocument(QQuickTextDocument *document)
{
    if (_textDocument == document) {
        return;
    }
    _textDocument = document;
    // A null document detaches the highlighter from its old text.
    setDocument(document ? document->textDocument() : nullptr);
    Q_EMIT textDocumentChanged();
}

void CodeHighlighter::setLanguage(const QString &language)
{
    if (_language == language) {
        return;
    }
    _language = language;
    // The rules come first: rehighlight() runs highlightBlock() over the whole document and would
    // otherwise paint with the old ones.
    _buildRules();
    rehighlight();
    Q_EMIT languageChanged();
}

void CodeHighlighter::setDark(bool dark)
{
    if (_dark == dark) {
        return;
    }
    _dark = dark;
    // The colours are stored in the formats of the rules, so a new scheme needs new rules and not
    // just another pass.
    _buildRules();
    rehighlight();
    Q_EMIT darkChanged();
}

QColor CodeHighlighter::paperColor() const
{
    return QColor::fromRgb(schemeOf(_dark).paper);
}

QColor CodeHighlighter::plainColor() const
{
    return QColor::fromRgb(schemeOf(_dark).plain);
}

QColor CodeHighlighter::gutterColor() const
{
    return QColor::fromRgb(schemeOf(_dark).gutter);
}

void CodeHighlighter::_buildRules()
{
    const Scheme &scheme = schemeOf(_dark);
    const QRgb keywordColor = scheme.keyword;
    const QRgb stringColor = scheme.string;
    const QRgb numberColor = scheme.number;
    const QRgb keyColor = scheme.key;
    const QRgb literalColor = scheme.literal;
    const QRgb punctuationColor = scheme.plain;
    _commentFormat = colored(scheme.comment, false, true);
    _rules.clear();
    const auto add = [this](const QString &pattern, const QTextCharFormat &format, int group = 0) {
        _rules.append(Rule{QRegularExpression(pattern), format, group});
    };
    // Goes first, so that digits inside keys, strings and comments are painted over by the rules
    // that follow. It takes "-1.5e3" as a whole.
    add(u"-?\\b\\d+(\\.\\d+)?([eE][+-]?\\d+)?\\b"_s, colored(numberColor));
    if (_language == u"yaml"_s) {
        add(u"\\b(true|false|null|yes|no|on|off)\\b"_s, colored(literalColor));
        // Group 2 is the key alone: in "- port: 80" it is "port", without the dash and the colon.
        // The colon needs a space or the line's end after it, so "host:80" is no key.
        add(u"^\\s*(-\\s+)?([^\\s#:][^#:]*?)\\s*:(\\s|$)"_s, colored(keyColor), 2);
        add(u"[&*][\\w-]+"_s, colored(keywordColor));
        add(u"\"([^\"\\\\]|\\\\.)*\"|'[^']*'"_s, colored(stringColor));
        // A # counts only at the start of the line or after white space, so "a#b" holds no
        // comment.
        add(u"(^|\\s)#.*$"_s, _commentFormat);
    } else if (_language == u"json"_s) {
        add(u"[{}\\[\\],:]"_s, colored(punctuationColor));
        add(u"\\b(true|false|null)\\b"_s, colored(literalColor));
        add(u"\"([^\"\\\\]|\\\\.)*\""_s, colored(stringColor));
        // Has to follow the string rule: a quoted name before a colon is painted as a string first
        // and then again as a key. Group 1 leaves out the colon.
        add(u"(\"([^\"\\\\]|\\\\.)*\")\\s*:"_s, colored(keyColor), 1);
    } else {
        add(u"\\b(const|let|var|function|return|if|else|for|while|do|switch|case|break|continue|new|delete|"
            u"typeof|instanceof|in|of|try|catch|finally|throw|class|extends|import|export|default|async|"
            u"await|yield|this|super)\\b"_s,
            colored(keywordColor, true));
        add(u"\\b(true|false|null|undefined|NaN|Infinity)\\b"_s, colored(literalColor));
        add(u"\"([^\"\\\\]|\\\\.)*\"|'([^'\\\\]|\\\\.)*'|`([^`\\\\]|\\\\.)*`"_s, colored(stringColor));
        add(u"//.*$"_s, _commentFormat);
    }
}

void CodeHighlighter::highlightBlock(const QString &text)
{
    for (const Rule &rule : std::as_const(_rules)) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // A group that took no part in the match has length 0 and no valid start.
            if (match.capturedLength(rule.group) > 0) {
                setFormat(static_cast<int>(match.capturedStart(rule.group)),
                          static_cast<int>(match.capturedLength(rule.group)), rule.format);
            }
        }
    }
    // Set on each run, so a block that no longer ends inside a comment drops its old state. When
    // the state changes, Qt goes on to highlight the next block as well.
    setCurrentBlockState(plainState);
    if (_language == u"javaScript"_s) {
        _highlightBlockComments(text);
    }
}

void CodeHighlighter::_highlightBlockComments(const QString &text)
{
    // A block that continues a comment is inside it from column 0; any other has to find an opener
    // first.
    qsizetype start = previousBlockState() == inCommentState ? 0 : text.indexOf(u"/*"_s);
    while (start >= 0) {
        const qsizetype end =
            text.indexOf(u"*/"_s, start + (previousBlockState() == inCommentState && start == 0 ? 0 : 2));
        qsizetype length = 0;
        if (end < 0) {
            // Replaces the plain state that highlightBlock() has just set, so that the next block
            // starts inside the comment.
            setCurrentBlockState(inCommentState);
            length = text.size() - start;
        } else {
            length = end - start + 2;
        }
        setFormat(static_cast<int>(start), static_cast<int>(length), _commentFormat);
        start = end < 0 ? -1 : text.indexOf(u"/*"_s, start + length);
    }
}

} // namespace app

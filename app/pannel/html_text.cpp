#include "html_text.h"

#include <optional>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringView>

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// The named references that descriptions use.
const QHash<QString, char32_t> &namedReferences()
{
    static const QHash<QString, char32_t> table{
        {u"amp"_s, U'&'},      {u"lt"_s, U'<'},       {u"gt"_s, U'>'},      {u"quot"_s, U'"'},    {u"apos"_s, U'\''},
        {u"nbsp"_s, 0x00A0},   {u"copy"_s, 0x00A9},   {u"reg"_s, 0x00AE},   {u"trade"_s, 0x2122}, {u"hellip"_s, 0x2026},
        {u"mdash"_s, 0x2014},  {u"ndash"_s, 0x2013},  {u"lsquo"_s, 0x2018}, {u"rsquo"_s, 0x2019}, {u"ldquo"_s, 0x201C},
        {u"rdquo"_s, 0x201D},  {u"middot"_s, 0x00B7}, {u"bull"_s, 0x2022},  {u"times"_s, 0x00D7}, {u"divide"_s, 0x00F7},
        {u"yen"_s, 0x00A5},    {u"euro"_s, 0x20AC},   {u"pound"_s, 0x00A3}, {u"cent"_s, 0x00A2},  {u"deg"_s, 0x00B0},
        {u"plusmn"_s, 0x00B1}, {u"laquo"_s, 0x00AB},  {u"raquo"_s, 0x00BB}, {u"ensp"_s, 0x2002},  {u"emsp"_s, 0x2003},
        {u"thinsp"_s, 0x2009}, {u"check"_s, 0x2713},  {u"larr"_s, 0x2190},  {u"rarr"_s, 0x2192},  {u"uarr"_s, 0x2191},
        {u"darr"_s, 0x2193},
    };
    return table;
}

// The character of a reference's body (what lies between "&" and ";"), or
// nothing when it names none.
std::optional<char32_t> referenceValue(QStringView body)
{
    if (body.startsWith(u'#')) {
        QStringView digits = body.mid(1);
        int base = 10;
        if (digits.startsWith(u'x') || digits.startsWith(u'X')) {
            base = 16;
            digits = digits.mid(1);
        }
        bool ok = false;
        const uint code = digits.toUInt(&ok, base);
        if (!ok || digits.isEmpty() || !digits.front().isLetterOrNumber()) {
            return std::nullopt;
        }
        // NUL, surrogates and values beyond Unicode read as the replacement character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return char32_t(0xFFFD);
        }
        return char32_t(code);
    }
    const auto found = namedReferences().constFind(body.toString());
    if (found == namedReferences().constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// A reference is "&", at most this many characters and ";".
constexpr qsizetype maxReferenceLength = 31;

void appendDecoded(QString &out, QStringView text, HtmlScanWork *work)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'&') {
            // References are short: the ";" is looked for only that far, so
            // a text of many "&" is read once, not once per "&".
            const QStringView window = text.mid(i + 1, maxReferenceLength + 1);
            const qsizetype offset = window.indexOf(u';');
            if (work) {
                work->referenceCharsSeen += offset < 0 ? window.size() : offset + 1;
            }
            const qsizetype end = offset < 0 ? -1 : i + 1 + offset;
            if (end > i + 1) {
                if (const std::optional<char32_t> value = referenceValue(text.mid(i + 1, end - i - 1))) {
                    out.append(QString::fromUcs4(&*value, 1));
                    i = end + 1;
                    continue;
                }
            }
        }
        out.append(c);
        ++i;
    }
}

bool isTagStart(QStringView html, qsizetype at)
{
    if (at + 1 >= html.size()) {
        return false;
    }
    const QChar next = html.at(at + 1);
    return next.isLetter() || next == u'/' || next == u'!' || next == u'?';
}

// Where the tag that starts at `at` ends: its ">" outside quoted attribute
// values; -1 when it does not end.
qsizetype tagEnd(QStringView html, qsizetype at)
{
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

// Where a tag puts a break into the lines of a description.
enum class TagBreak {
    none,
    blank, // a table cell: a blank between cells
    line, // a block or a line break
    listItem, // a line of its own behind a bullet
};

TagBreak tagBreak(const QString &name)
{
    static const QSet<QString> blocks{
        u"address"_s,  u"article"_s,    u"aside"_s,  u"blockquote"_s, u"br"_s,    u"dd"_s,  u"div"_s, u"dl"_s, u"dt"_s,
        u"fieldset"_s, u"figcaption"_s, u"figure"_s, u"footer"_s,     u"form"_s,  u"h1"_s,  u"h2"_s,  u"h3"_s, u"h4"_s,
        u"h5"_s,       u"h6"_s,         u"header"_s, u"hr"_s,         u"main"_s,  u"nav"_s, u"ol"_s,  u"p"_s,  u"pre"_s,
        u"section"_s,  u"table"_s,      u"tbody"_s,  u"tfoot"_s,      u"thead"_s, u"tr"_s,  u"ul"_s,
    };
    if (name == u"li"_s) {
        return TagBreak::listItem;
    }
    if (name == u"td"_s || name == u"th"_s) {
        return TagBreak::blank;
    }
    return blocks.contains(name) ? TagBreak::line : TagBreak::none;
}

// The name of the tag `tag` ("<", an optional "/", the name, ...) in lower
// case; names longer than any the breaks know are cut there.
QString tagName(QStringView tag)
{
    constexpr qsizetype longestKnown = 10;
    qsizetype start = tag.startsWith(u"</") ? 2 : 1;
    qsizetype end = start;
    while (end < tag.size() && end - start <= longestKnown && tag.at(end).isLetterOrNumber()) {
        ++end;
    }
    return tag.mid(start, end - start).toString().toLower();
}

// Lines of plain text as a description shows them: runs of blanks read as
// one, lines are trimmed and empty ones dropped, and a list item's first
// line starts with a bullet.
class PlainLines
{
public:
    void addText(QStringView text)
    {
        for (const QChar c : text) {
            if (c == u'\n') {
                breakLine();
            } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v') {
                _blankPending = !_line.isEmpty();
            } else {
                if (_line.isEmpty()) {
                    _bulleted = _bulletPending;
                    _bulletPending = false;
                } else if (_blankPending) {
                    _line.append(u' ');
                }
                _blankPending = false;
                _line.append(c);
            }
        }
    }

    void breakLine()
    {
        const QString line = _line.trimmed();
        if (!line.isEmpty()) {
            if (!_text.isEmpty()) {
                _text.append(u'\n');
            }
            if (_bulleted) {
                _text.append(u"\u2022 ");
            }
            _text.append(line);
        }
        _line.clear();
        _blankPending = false;
        _bulleted = false;
    }

    void startItem()
    {
        breakLine();
        _bulletPending = true;
    }

    void endItem()
    {
        breakLine();
        _bulletPending = false;
    }

    [[nodiscard]] QString finish()
    {
        breakLine();
        return std::move(_text);
    }

private:
    QString _text;
    QString _line;
    bool _blankPending = false;
    bool _bulletPending = false;
    bool _bulleted = false;
};

// A scan of `source` in document order: `onText` receives each run of
// text between tags (not yet decoded), `onTag` each tag by its name in
// lower case ("" for declarations and processing instructions) and whether
// it closes. Comments are skipped; a tag left open ends the scan.
template<typename OnText, typename OnTag>
void scanHtml(QStringView source, OnText onText, OnTag onTag)
{
    qsizetype i = 0;
    while (i < source.size()) {
        const qsizetype open = source.indexOf(u'<', i);
        const qsizetype textEnd = open < 0 ? source.size() : open;
        if (textEnd > i) {
            onText(source.mid(i, textEnd - i));
        }
        if (open < 0) {
            break;
        }
        if (!isTagStart(source, open)) {
            onText(source.mid(open, 1));
            i = open + 1;
            continue;
        }
        if (source.mid(open).startsWith(u"<!--")) {
            const qsizetype close = source.indexOf(u"-->", open + 4);
            i = close < 0 ? source.size() : close + 3;
            continue;
        }
        const qsizetype close = tagEnd(source, open);
        if (close < 0) {
            break;
        }
        onTag(tagName(source.mid(open, close - open)), source.at(open + 1) == u'/');
        i = close + 1;
    }
}

} // namespace

QString htmlBodyText(const QString &html)
{
    PlainLines lines;
    QString decoded;
    scanHtml(
        QStringView(html),
        [&](QStringView text) {
        decoded.clear();
        appendDecoded(decoded, text, nullptr);
        lines.addText(decoded);
        },
        [&](const QString &name, bool closing) {
        switch (tagBreak(name)) {
        case TagBreak::none:
            break;
        case TagBreak::blank:
            lines.addText(u" ");
            break;
        case TagBreak::line:
            lines.breakLine();
            break;
        case TagBreak::listItem:
            if (closing) {
                lines.endItem();
            } else {
                lines.startItem();
            }
            break;
        }
    });
    return lines.finish();
}

QString htmlTextContent(const QString &html)
{
    return htmlTextContent(html, nullptr);
}

QString htmlTextContent(const QString &html, HtmlScanWork *work)
{
    QString out;
    scanHtml(
        QStringView(html), [&](QStringView text) { appendDecoded(out, text, work); }, [](const QString &, bool) {});
    return out;
}

} // namespace pannel

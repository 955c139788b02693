#include "html_text.h"

#include <optional>

#include <QtCore/QHash>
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

} // namespace

QString htmlBodyText(const QString &html)
{
    return htmlTextContent(html).trimmed();
}

QString htmlTextContent(const QString &html)
{
    return htmlTextContent(html, nullptr);
}

QString htmlTextContent(const QString &html, HtmlScanWork *work)
{
    const QStringView source(html);
    QString out;
    qsizetype i = 0;
    while (i < source.size()) {
        const qsizetype open = source.indexOf(u'<', i);
        const qsizetype textEnd = open < 0 ? source.size() : open;
        if (textEnd > i) {
            appendDecoded(out, source.mid(i, textEnd - i), work);
        }
        if (open < 0) {
            break;
        }
        if (!isTagStart(source, open)) {
            out.append(u'<');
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
        i = close + 1;
    }
    return out;
}

} // namespace pannel

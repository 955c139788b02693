// The geolocation request and the reading of its reply, apart from the
// connection so that they can be exercised on their own.
#include <QtCore/QStringDecoder>
#include <QtCore/QStringList>

#include "physical_geo_query.h"

using namespace Qt::StringLiterals;

namespace runner {

namespace {

constexpr QByteArrayView headEnd("\r\n\r\n");
constexpr qsizetype contentLengthPrefix = 15; // "content-length:"

// Takes an optional sign and then ASCII digits only: "+42" gives 42, while "", "+" and "4 2" give
// none, as does a number beyond 64 bits. The digits are checked by hand because `toLongLong` alone
// would let surrounding white space pass.
std::optional<qint64> decimal(const QString &text)
{
    qsizetype i = 0;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        i = 1;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Blanks at both ends, Unicode space separators included.
QString trimmedOfBlanks(const QString &text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

} // namespace

QByteArray PhysicalGeoQuery::request(const QString &host)
{
    // "Connection: close" makes the server end the stream, which is what the query waits for
    // before it parses; "identity" asks for a body that needs no decompression.
    return "GET / HTTP/1.1\r\nHost: " + host.toUtf8()
           + "\r\nAccept: application/json\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

std::optional<QByteArray> PhysicalGeoQuery::parseResponse(QByteArrayView response)
{
    const qsizetype end = response.indexOf(headEnd);
    if (end < 0) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs when the result becomes a QString, so `hasError` may be asked only after this.
    const QString head = decoder.decode(response.first(end));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const QStringList lines = head.split(u"\r\n"_s);
    if (!lines.front().startsWith(u"HTTP/1.1 200 "_s)) {
        return std::nullopt;
    }
    std::optional<QString> lengthLine;
    for (const QString &line : lines) {
        const QString lower = line.toLower();
        // Looked for in every line, even after a length was found, since a chunked body could not
        // be measured by Content-Length.
        if (lower.startsWith(u"transfer-encoding:"_s)) {
            return std::nullopt;
        }
        if (!lengthLine && lower.startsWith(u"content-length:"_s)) {
            lengthLine = line;
        }
    }
    if (!lengthLine) {
        return std::nullopt;
    }
    // "Content-Length: 42" leaves " 42" after 15 characters, trimmed to 42; the body must then be
    // exactly 42 bytes, so a cut-off reply and one with extra bytes both give none.
    const std::optional<qint64> length = decimal(trimmedOfBlanks(lengthLine->mid(contentLengthPrefix)));
    if (!length || *length < 1 || *length > maxResponseBytes) {
        return std::nullopt;
    }
    const QByteArrayView body = response.sliced(end + headEnd.size());
    if (body.size() != *length) {
        return std::nullopt;
    }
    return body.toByteArray();
}

} // namespace runner

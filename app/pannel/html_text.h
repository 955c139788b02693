#pragma once

#include <QtCore/QString>

namespace pannel {

// The plain text of a piece of HTML as the panel sends plan descriptions:
// the text between the tags in document order, with tags, comments and
// declarations dropped and character references decoded. No separator is put where a tag was
// ("<p>a</p><p>b</p>" gives "ab"), and the result is trimmed. A reference
// the table does not know stays as written.
[[nodiscard]] QString htmlBodyText(const QString &html);
// The same text, untrimmed: every space of the source stays.
[[nodiscard]] QString htmlTextContent(const QString &html);

// The work a reading took, for checks that it grows in step with the text.
struct HtmlScanWork
{
    // Characters looked at while seeking the end of a character reference.
    qint64 referenceCharsSeen = 0;
};
// htmlTextContent, adding its work to `work` (when given).
[[nodiscard]] QString htmlTextContent(const QString &html, HtmlScanWork *work);

} // namespace pannel

#pragma once

#include <QtCore/QString>

namespace pannel {

// The plain text of a piece of HTML as the panel sends plan descriptions, in
// lines: tags, comments and declarations dropped, character references
// decoded to the characters they name (never read as markup again). Block
// tags ("<p>", "<div>", "<ul>", ...) and "<br>" break the line, as does a
// line feed of the source; a list item ("<li>") starts a line with a bullet
// ("\u2022 "); table cells are kept apart by a blank. Runs of blanks read as
// one, each line is trimmed and empty lines are dropped: "<p>a</p><ul><li>b
// </li></ul>" gives "a\n\u2022 b". A reference the table does not know stays
// as written.
[[nodiscard]] QString htmlBodyText(const QString &html);
// The text content: the text between the tags in document order, references
// decoded, with no separator where a tag was ("<p>a</p><p>b</p>" gives "ab")
// and every space of the source kept.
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

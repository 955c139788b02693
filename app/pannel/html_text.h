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

} // namespace pannel

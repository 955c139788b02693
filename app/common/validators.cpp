#include "validators.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace common {

bool isValidEmail(const QString &text)
{
    // \z rather than $: $ would also match before a final line feed.
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s]+\\.[A-Za-z][A-Za-z0-9-]+\\z"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace common

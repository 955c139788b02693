// libFuzzer target: the plain text of the panel's HTML (plan content and the
// dedicated texts). Besides crashes it checks that the work is linear: no
// character costs more than its own passes and one reference's look-ahead,
// in the input and in the input twice over. (Not "twice the input costs
// twice": a tag left open stops the reading, and the second copy can close
// it, so the first copy may have read almost nothing.)
// The work is counted, not timed: every character the reader passes, plus
// every position Qt's text search looks at on its behalf (the search is
// counted by standing in for Qt's exported function in this program and
// handing each call on to the real one).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QtCore/QStringView>

#include <dlfcn.h>

#include "pannel/html_text.h"

namespace {

qsizetype searchedPositions = 0;

using FindString = qsizetype (*)(QStringView, qsizetype, QStringView, Qt::CaseSensitivity) noexcept;

FindString qtFindString()
{
    static const auto real = reinterpret_cast<FindString>(
        dlvsym(RTLD_NEXT, "_ZN9QtPrivate10findStringE11QStringViewxS0_N2Qt15CaseSensitivityE", "Qt_6"));
    if (!real) {
        __builtin_trap();
    }
    return real;
}

// The steps of reading `html`: its length and the positions searched.
qsizetype steps(const QString &html)
{
    searchedPositions = 0;
    (void)pannel::htmlTextContent(html);
    (void)pannel::htmlBodyText(html);
    return 2 * html.size() + searchedPositions;
}

} // namespace

namespace QtPrivate {

// Counts the positions between the start of a search and where it ended.
qsizetype findString(QStringView haystack, qsizetype from, QStringView needle, Qt::CaseSensitivity cs) noexcept
{
    const qsizetype found = qtFindString()(haystack, from, needle, cs);
    const qsizetype start = from < 0 ? std::max<qsizetype>(0, from + haystack.size()) : from;
    searchedPositions += std::max<qsizetype>(0, (found < 0 ? haystack.size() : found + needle.size()) - start);
    return found;
}

} // namespace QtPrivate

namespace {

// The most a text of `size` characters may cost in `steps` (which reads it
// twice, as text content and as body text): per reading, one pass over it
// and, per character, the look-ahead for the ";" of a reference ("&" and at
// most 31 characters, then ";").
qsizetype linearBound(qsizetype size)
{
    return 2 * (1 + 33) * size + 64;
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString twice = html + html;
    if (steps(html) > linearBound(html.size()) || steps(twice) > linearBound(twice.size())) {
        __builtin_trap();
    }
    return 0;
}

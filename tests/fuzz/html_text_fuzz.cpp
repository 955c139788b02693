// libFuzzer target: the plain text of the panel's HTML (plan content and the
// dedicated texts). Besides crashes it checks that the work is linear:
// reading the input twice over costs at most about twice reading it once.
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype once = steps(html);
    if (html.size() < 64) {
        return 0;
    }
    // Twice the text: what crosses the seam adds at most one more pass.
    const QString twice = html + html;
    if (steps(twice) > 2 * once + 2 * twice.size() + 64) {
        __builtin_trap();
    }
    return 0;
}

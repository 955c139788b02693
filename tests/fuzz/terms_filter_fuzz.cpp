// libFuzzer target: the dedicated terms as the terms sheet shows them. The
// body is the terms' Markdown. What the filter leaves is read the way the
// sheet's text reads it (Qt's Markdown reader, GitHub dialect): it must
// hold no image, no background image and ask for no resource, so showing
// the terms fetches nothing. Filtering again changes nothing that matters:
// the second result is as clean as the first.
#include <cstddef>
#include <cstdint>

#include <QtCore/QtGlobal>

#include "markdown_references.h"
#include "pannel/dedicated/dedicated_terms_sheet.h"

namespace {

// Qt's text classes warn about fonts without a GUI application; the
// warnings say nothing about the input.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString shown = pannel::dedicated::termsMarkdownForDisplay(markdown);
    if (!testing_support::markdownReferences(shown).isEmpty()) {
        __builtin_trap();
    }
    if (!testing_support::markdownReferences(pannel::dedicated::termsMarkdownForDisplay(shown)).isEmpty()) {
        __builtin_trap();
    }
    return 0;
}

/*
 * Walks UTF-16 text one grapheme cluster at a time with ICU and joins neighbouring clusters of the
 * same kind into runs. Both public functions go through forEachCluster, which hands each pair of
 * boundaries to a callback; emojiRuns has isEmojiCluster judge the cluster, graphemeCount just
 * counts. The break iterator is shared within a thread, so a callback must not start another walk.
 */
#include "widgets/geometry/emoji_runs.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace widgets::geometry {

namespace {

constexpr char32_t variationSelector16 = 0xFE0F;
constexpr char32_t combiningKeycap = 0x20E3;
constexpr char32_t zeroWidthJoiner = 0x200D;

// One grapheme iterator per thread, made once: making one loads the rules.
icu::BreakIterator *graphemeIterator()
{
    // The root locale keeps the splitting independent of the user's language. If creation fails,
    // the null stays for the life of the thread and forEachCluster takes its fallback.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }();
    return iterator.get();
}

// The index must lie inside the text. A surrogate pair moves next by two; a lone surrogate is
// returned as it is and moves it by one, so loops always advance.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype *next)
{
    const char16_t unit = text[index].unicode();
    if (QChar::isHighSurrogate(unit) && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        *next = index + 2;
        return QChar::surrogateToUcs4(unit, text[index + 1].unicode());
    }
    *next = index + 1;
    return unit;
}

// A cluster is emoji when it starts with a code point shown as emoji by
// default, or with an emoji that a presentation selector, a keycap, a skin
// tone or a joiner makes one.
bool isEmojiCluster(QStringView cluster)
{
    qsizetype next = 0;
    const char32_t first = codePointAt(cluster, 0, &next);
    if (u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI_PRESENTATION)) {
        return true;
    }
    // Digits have this property too: a plain "1" passes here but finds nothing in the loop, while
    // 1, FE0F, 20E3 is accepted at FE0F.
    if (!u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI)) {
        return false;
    }
    for (qsizetype index = next; index < cluster.size();) {
        // The index goes in by value and comes back through the pointer, so this call also
        // advances the loop.
        const char32_t code = codePointAt(cluster, index, &index);
        if (code == variationSelector16 || code == combiningKeycap || code == zeroWidthJoiner
            || u_hasBinaryProperty(UChar32(code), UCHAR_EMOJI_MODIFIER)) {
            return true;
        }
    }
    return false;
}

template<typename OnCluster>
void forEachCluster(QStringView text, OnCluster &&onCluster)
{
    icu::BreakIterator *iterator = graphemeIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText *utext = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status) || !iterator) {
        utext_close(utext);
        // Without ICU the whole text counts as one cluster.
        onCluster(0, text.size());
        return;
    }
    iterator->setText(utext, status);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        onCluster(qsizetype(start), qsizetype(end));
    }
    utext_close(utext);
}

} // namespace

std::vector<TextRun> emojiRuns(QStringView text)
{
    std::vector<TextRun> runs;
    // Needed because the fallback would report an empty cluster, and isEmojiCluster reads its
    // first unit.
    if (text.isEmpty()) {
        return runs;
    }
    forEachCluster(text, [&runs, text](qsizetype start, qsizetype end) {
        const bool emoji = isEmojiCluster(text.sliced(start, end - start));
        // Clusters touch, so moving the end is enough: a letter, two emoji of two units each and a
        // letter give runs of length 1, 4 and 1.
        if (!runs.empty() && runs.back().isEmoji == emoji) {
            runs.back().length = end - runs.back().start;
        } else {
            runs.push_back(TextRun{start, end - start, emoji});
        }
    });
    return runs;
}

qsizetype graphemeCount(QStringView text)
{
    qsizetype count = 0;
    if (!text.isEmpty()) {
        forEachCluster(text, [&count](qsizetype, qsizetype) { ++count; });
    }
    return count;
}

} // namespace widgets::geometry

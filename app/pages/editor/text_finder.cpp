/*
 * Searches a document's plain text for a query and keeps the matches as start and end positions,
 * with the index of the current one. Setters and document edits do not search themselves; they
 * mark a search as pending and queue a flush that runs it. Stepping to another match flushes
 * first, so it works on positions that fit the present text and query. A new search tries to stay
 * near the former match.
 */
#include "text_finder.h"

#include <utility>

#include <QtCore/QRegularExpression>
#include <QtGui/QTextDocument>
#include <QtQuick/QQuickTextDocument>

#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace app {

TextFinder::TextFinder(QObject *parent) : QObject(parent) { }

TextFinder::~TextFinder() = default;

void TextFinder::setTextDocument(QQuickTextDocument *document)
{
    if (_textDocument == document) {
        return;
    }
    disconnect(_contentsConnection);
    _textDocument = document;
    if (document && document->textDocument()) {
        _contentsConnection =
            connect(document->textDocument(), &QTextDocument::contentsChanged, this, &TextFinder::_schedule);
    }
    _schedule();
    Q_EMIT textDocumentChanged();
}

void TextFinder::setQuery(const QString &query)
{
    if (_query != query) {
        _query = query;
        _schedule();
        Q_EMIT queryChanged();
    }
}

void TextFinder::setCaseSensitive(bool caseSensitive)
{
    if (_caseSensitive != caseSensitive) {
        _caseSensitive = caseSensitive;
        _schedule();
        Q_EMIT optionsChanged();
    }
}

void TextFinder::setRegex(bool regex)
{
    if (_regex != regex) {
        _regex = regex;
        _schedule();
        Q_EMIT optionsChanged();
    }
}

QString TextFinder::resultText() const
{
    if (_matches.isEmpty()) {
        return l10n::appLocalizations().none();
    }
    return QString::number(_current + 1) + u'/' + QString::number(_matches.size());
}

int TextFinder::matchStart() const
{
    return _current < 0 ? -1 : _matches.at(_current).first;
}

int TextFinder::matchEnd() const
{
    return _current < 0 ? -1 : _matches.at(_current).second;
}

void TextFinder::next()
{
    flush();
    if (!_matches.isEmpty()) {
        _current = (_current + 1) % static_cast<int>(_matches.size());
        Q_EMIT resultChanged();
    }
}

void TextFinder::previous()
{
    flush();
    if (!_matches.isEmpty()) {
        const int size = static_cast<int>(_matches.size());
        // Adding the size keeps the remainder from going negative: with 3 matches, index 0 gives
        // (0 - 1 + 3) % 3 = 2.
        _current = (_current - 1 + size) % size;
        Q_EMIT resultChanged();
    }
}

void TextFinder::_schedule()
{
    if (_pending) {
        return;
    }
    _pending = true;
    // If flush is called directly before this queued call arrives, the queued one finds nothing
    // pending and does nothing.
    QMetaObject::invokeMethod(this, &TextFinder::flush, Qt::QueuedConnection);
}

void TextFinder::flush()
{
    if (_pending) {
        // Cleared before the search, so a resultChanged handler that alters the query can schedule
        // another.
        _pending = false;
        _search();
    }
}

void TextFinder::_search()
{
    QList<std::pair<int, int>> matches;
    const QTextDocument *document = _textDocument ? _textDocument->textDocument() : nullptr;
    if (document && !_query.isEmpty()) {
        const QString text = document->toPlainText();
        QRegularExpression pattern(_regex ? _query : QRegularExpression::escape(_query),
                                   _caseSensitive ? QRegularExpression::NoPatternOption
                                                  : QRegularExpression::CaseInsensitiveOption);
        // A half-typed expression such as "(" is invalid and counts as having no matches.
        if (pattern.isValid()) {
            QRegularExpressionMatchIterator found = pattern.globalMatch(text);
            while (found.hasNext()) {
                const QRegularExpressionMatch match = found.next();
                // A pattern such as "a*" also matches empty strings, which have nothing to select.
                if (match.capturedLength() > 0) {
                    matches.append({static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedEnd())});
                }
            }
        }
    }
    // Read before the old matches are replaced. A former start of 12 with new matches at 4, 15 and
    // 30 picks index 1; with no former match, or none at or after it, index 0 is taken.
    const int previousStart = matchStart();
    _matches = std::move(matches);
    _current = -1;
    for (int i = 0; i < _matches.size() && previousStart >= 0; ++i) {
        if (_matches.at(i).first >= previousStart) {
            _current = i;
            break;
        }
    }
    if (_current < 0 && !_matches.isEmpty()) {
        _current = 0;
    }
    Q_EMIT resultChanged();
}

} // namespace app

#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>

namespace app {

// Find in the code editor: the matches of a query (plain or a regular
// expression, with or without case) in the document, the current one, and
// its "n/m" text ("none" without matches). Matching runs once per turn of
// the event loop after the query, the options or the text changed, so a
// burst of keystrokes in a large text costs one search.
class TextFinder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(TextFinder)

    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY optionsChanged)
    Q_PROPERTY(bool regex READ regex WRITE setRegex NOTIFY optionsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultChanged)
    // 0-based; -1 without matches.
    Q_PROPERTY(int current READ current NOTIFY resultChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultChanged)
    // The current match in the text: its start and end positions.
    Q_PROPERTY(int matchStart READ matchStart NOTIFY resultChanged)
    Q_PROPERTY(int matchEnd READ matchEnd NOTIFY resultChanged)

public:
    explicit TextFinder(QObject *parent = nullptr);
    ~TextFinder() override;

    [[nodiscard]] QQuickTextDocument *textDocument() const { return _textDocument; }
    void setTextDocument(QQuickTextDocument *document);
    [[nodiscard]] QString query() const { return _query; }
    void setQuery(const QString &query);
    [[nodiscard]] bool caseSensitive() const { return _caseSensitive; }
    void setCaseSensitive(bool caseSensitive);
    [[nodiscard]] bool regex() const { return _regex; }
    void setRegex(bool regex);
    [[nodiscard]] int count() const { return static_cast<int>(_matches.size()); }
    [[nodiscard]] int current() const { return _current; }
    [[nodiscard]] QString resultText() const;
    [[nodiscard]] int matchStart() const;
    [[nodiscard]] int matchEnd() const;

    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Runs a pending search now.
    Q_INVOKABLE void flush();

Q_SIGNALS:
    void textDocumentChanged();
    void queryChanged();
    void optionsChanged();
    void resultChanged();

private:
    void _schedule();
    void _search();

    QPointer<QQuickTextDocument> _textDocument;
    QMetaObject::Connection _contentsConnection;
    QString _query;
    bool _caseSensitive = false;
    bool _regex = false;
    bool _pending = false;
    QList<std::pair<int, int>> _matches;
    int _current = -1;
};

} // namespace app

#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QColor>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>

namespace app {

// Colours YAML, JSON or JavaScript text in a light or a dark scheme, block
// by block as the document changes (only the edited blocks and those whose
// state follows from them are redone). Attached to a TextArea's document
// from QML, which also takes the scheme's paper, plain text and line-number
// colours from it.
class CodeHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CodeHighlighter)

    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    // "yaml", "json" or "javaScript".
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // The dark scheme (for the theme's dark mode) instead of the light one.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY darkChanged)
    Q_PROPERTY(QColor plainColor READ plainColor NOTIFY darkChanged)
    Q_PROPERTY(QColor gutterColor READ gutterColor NOTIFY darkChanged)

public:
    explicit CodeHighlighter(QObject *parent = nullptr);
    ~CodeHighlighter() override;

    [[nodiscard]] QQuickTextDocument *textDocument() const { return _textDocument; }
    void setTextDocument(QQuickTextDocument *document);
    [[nodiscard]] QString language() const { return _language; }
    void setLanguage(const QString &language);
    [[nodiscard]] bool dark() const { return _dark; }
    void setDark(bool dark);
    [[nodiscard]] QColor paperColor() const;
    [[nodiscard]] QColor plainColor() const;
    [[nodiscard]] QColor gutterColor() const;

Q_SIGNALS:
    void textDocumentChanged();
    void languageChanged();
    void darkChanged();

protected:
    void highlightBlock(const QString &text) override;

private:
    struct Rule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
        // The capture group that is coloured (0: the whole match).
        int group = 0;
    };

    void _buildRules();
    void _highlightBlockComments(const QString &text);

    QPointer<QQuickTextDocument> _textDocument;
    QString _language = QStringLiteral("javaScript");
    bool _dark = false;
    QList<Rule> _rules;
    QTextCharFormat _commentFormat;
};

} // namespace app

#pragma once

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickTextDocument>

class QTextDocument;

namespace app {

// The gutter of the code editor: the numbers of the lines (text blocks) in
// view, and beside them a column of fold markers on the lines that open a
// bracket or an indented block. Only the blocks in view are painted; the
// first of them is found by a binary search over the block positions.
class LineGutter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(LineGutter)

    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    // How far the text is scrolled, and where its first line starts.
    Q_PROPERTY(double contentY READ contentY WRITE setContentY NOTIFY contentYChanged)
    Q_PROPERTY(double textTop READ textTop WRITE setTextTop NOTIFY textTopChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The width the numbers need plus the 20 px fold column.
    Q_PROPERTY(double neededWidth READ neededWidth NOTIFY neededWidthChanged)
    // The lines painted by the last paint (for tests and benchmarks).
    Q_PROPERTY(int paintedLines READ paintedLines NOTIFY painted)

public:
    explicit LineGutter(QQuickItem *parent = nullptr);
    ~LineGutter() override;

    [[nodiscard]] QQuickTextDocument *textDocument() const { return _textDocument; }
    void setTextDocument(QQuickTextDocument *document);
    [[nodiscard]] double contentY() const { return _contentY; }
    void setContentY(double contentY);
    [[nodiscard]] double textTop() const { return _textTop; }
    void setTextTop(double textTop);
    [[nodiscard]] QFont font() const { return _font; }
    void setFont(const QFont &font);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] double neededWidth() const;
    [[nodiscard]] int paintedLines() const { return _paintedLines; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textDocumentChanged();
    void contentYChanged();
    void textTopChanged();
    void fontChanged();
    void colorChanged();
    void neededWidthChanged();
    void painted();

private:
    [[nodiscard]] QTextDocument *_document() const;
    void _documentChanged();

    QPointer<QQuickTextDocument> _textDocument;
    QMetaObject::Connection _contentsConnection;
    double _contentY = 0;
    double _textTop = 0;
    QFont _font;
    QColor _color = Qt::gray;
    int _digits = 1;
    int _paintedLines = 0;
};

} // namespace app

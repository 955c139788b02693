/*
 * Paints line numbers and fold markers beside a text document, mapping document positions to the
 * item through the scroll offset and the text's top. Changed properties and a changed block count
 * ask for a repaint, which finds the first visible block and walks down until it leaves the view.
 * The digit count of the last line number is cached, because it decides the width reported as
 * needed; the item does not resize itself.
 */
#include "line_gutter.h"

#include <algorithm>

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtQuick/QQuickTextDocument>

using namespace Qt::StringLiterals;

namespace app {

namespace {

constexpr double foldColumn = 20;
constexpr double numberPadding = 8;

// The block opens something that folds: a bracket left open at its end, or
// a YAML key whose value follows on the next lines.
bool opensFold(const QTextBlock &block)
{
    const QString text = block.text().trimmed();
    if (text.isEmpty()) {
        return false;
    }
    const QChar last = text.back();
    // The # test guards only the colon: "items:" opens a fold, "# note:" does not.
    return last == u'{' || last == u'[' || last == u'(' || (last == u':' && !text.startsWith(u'#'));
}

} // namespace

LineGutter::LineGutter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

LineGutter::~LineGutter() = default;

QTextDocument *LineGutter::_document() const
{
    return _textDocument ? _textDocument->textDocument() : nullptr;
}

void LineGutter::setTextDocument(QQuickTextDocument *document)
{
    if (_textDocument == document) {
        return;
    }
    // Otherwise the former document would go on driving this gutter. On the first call the
    // connection is empty and this does nothing.
    disconnect(_contentsConnection);
    _textDocument = document;
    if (QTextDocument *text = _document()) {
        _contentsConnection = connect(text, &QTextDocument::blockCountChanged, this, &LineGutter::_documentChanged);
    }
    _documentChanged();
    Q_EMIT textDocumentChanged();
}

void LineGutter::_documentChanged()
{
    const QTextDocument *text = _document();
    const int digits = text ? static_cast<int>(QString::number(text->blockCount()).size()) : 1;
    // Going from 99 to 100 lines turns 2 digits into 3; only such a step signals a new width.
    if (digits != _digits) {
        _digits = digits;
        Q_EMIT neededWidthChanged();
    }
    update();
}

void LineGutter::setContentY(double contentY)
{
    if (_contentY != contentY) {
        _contentY = contentY;
        update();
        Q_EMIT contentYChanged();
    }
}

void LineGutter::setTextTop(double textTop)
{
    if (_textTop != textTop) {
        _textTop = textTop;
        update();
        Q_EMIT textTopChanged();
    }
}

void LineGutter::setFont(const QFont &font)
{
    if (_font != font) {
        _font = font;
        update();
        Q_EMIT fontChanged();
        Q_EMIT neededWidthChanged();
    }
}

void LineGutter::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        update();
        Q_EMIT colorChanged();
    }
}

double LineGutter::neededWidth() const
{
    const QFontMetricsF metrics(_font);
    return metrics.horizontalAdvance(QString(std::max(_digits, 2), u'9')) + 2 * numberPadding + foldColumn;
}

void LineGutter::paint(QPainter *painter)
{
    QTextDocument *text = _document();
    _paintedLines = 0;
    if (!text) {
        Q_EMIT painted();
        return;
    }
    QAbstractTextDocumentLayout *layout = text->documentLayout();
    // The view's top in document coordinates: scrolled by 100 with the text starting at 10, it is
    // 90.
    const double top = _contentY - _textTop;
    const double bottom = top + height();

    // The first block whose bottom is below the top of the view.
    int low = 0;
    int high = text->blockCount() - 1;
    // Relies on blocks being laid out from top to bottom. `high` stays a candidate, so `low` ends
    // on the first block that reaches the view, or on the last block if all lie above it.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (layout->blockBoundingRect(text->findBlockByNumber(middle)).bottom() < top) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }

    painter->setFont(_font);
    const QFontMetricsF metrics(_font);
    const double numbersWidth = width() - foldColumn;
    for (QTextBlock block = text->findBlockByNumber(low); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() > bottom) {
            break;
        }
        const double y = rect.top() - top;
        // One text line high even where the block wraps, so the number stands beside the block's
        // first row.
        const QRectF line(0, y, numbersWidth - numberPadding, metrics.height());
        painter->setPen(_color);
        painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
        if (opensFold(block)) {
            const double middle = y + metrics.height() / 2;
            const double x = numbersWidth + foldColumn / 2;
            QPolygonF marker;
            marker << QPointF(x - 4, middle - 2) << QPointF(x + 4, middle - 2) << QPointF(x, middle + 3);
            painter->setPen(Qt::NoPen);
            painter->setBrush(_color);
            painter->drawPolygon(marker);
        }
        ++_paintedLines;
    }
    Q_EMIT painted();
}

} // namespace app

/*
 * Encodes a text as a QR code when it changes and draws the stored result on each paint, so
 * repainting costs no new encoding.
 */
#include "qr_code_item.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

namespace app {

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(pannel::qrLogicalSize, pannel::qrLogicalSize);
    setFillColor(Qt::white);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == _text) {
        return;
    }
    _text = text;
    _matrix = pannel::encodeQr(text);
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    // Renders at device resolution to keep the modules sharp: with a logical size of 200, a 100
    // wide item at a pixel ratio of 2 gives scale 1.
    const qreal scale = (window() ? window()->effectiveDevicePixelRatio() : 1.0) * width() / pannel::qrLogicalSize;
    const QImage image = pannel::renderQr(_matrix.value_or(pannel::QrMatrix{}), scale);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

} // namespace app

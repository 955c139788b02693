/*
 * Turns a text into a grid of modules with libqrencode and paints such a grid with QPainter. The
 * grid carries no margin; the drawing step adds it, so encoding stays independent of size and
 * scale.
 */
#include "qr_code.h"

#include <memory>

#include <QtGui/QPainter>

#include <qrencode.h>

namespace pannel {

std::optional<QrMatrix> encodeQr(const QString &text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray data = text.toUtf8();
    // The library allocates the symbol, so QRcode_free must release it on every way out. Version 0
    // lets the library choose the size.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0, QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) {
        return std::nullopt;
    }
    QrMatrix matrix;
    matrix.size = code->width;
    matrix.modules.reserve(qsizetype(code->width) * code->width);
    for (int index = 0; index < code->width * code->width; ++index) {
        // The lowest bit of each byte is the module's colour.
        matrix.modules.append((code->data[index] & 1) != 0);
    }
    return matrix;
}

QImage renderQr(const QrMatrix &matrix, qreal scale)
{
    const int side = qRound(qrLogicalSize * scale);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Leaves before the division by the matrix size below.
    if (matrix.size <= 0) {
        return image;
    }
    const qreal margin = qrLogicalMargin * scale;
    // At scale 1 a symbol of 21 modules gets (200 - 20) / 21, about 8.57 pixels per module.
    const qreal module = (side - 2 * margin) / matrix.size;
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Whole-pixel edges, so neighbouring modules meet without a seam.
    const auto edge = [margin, module](int index) { return qRound(margin + index * module); };
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (matrix.isDark(x, y)) {
                // A QRect made of two points includes both, hence the - 1: with 8.57 pixels per
                // module, module 0 covers pixels 10 to 18 and module 1 starts at 19.
                painter.drawRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)));
            }
        }
    }
    painter.end();
    return image;
}

} // namespace pannel

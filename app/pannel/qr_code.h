#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QImage>

namespace pannel {

// The modules of a QR Code symbol, row by row (true is dark), without its
// quiet zone.
struct QrMatrix
{
    int size = 0;
    QList<bool> modules;

    [[nodiscard]] bool isDark(int x, int y) const { return modules.at(y * size + x); }
};

// The symbol of `text`: level L, 8-bit data, the smallest version that
// holds it. None for an empty text or when the text does not fit.
[[nodiscard]] std::optional<QrMatrix> encodeQr(const QString &text);

// The drawn code: 200 logical pixels square with a 10-pixel margin, at
// `scale` device pixels per logical one, dark modules on white.
inline constexpr int qrLogicalSize = 200;
inline constexpr int qrLogicalMargin = 10;
[[nodiscard]] QImage renderQr(const QrMatrix &matrix, qreal scale);

} // namespace pannel

#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include "pannel/qr_code.h"

namespace app {

// The QR code of `text`, drawn on white with its margin; 200 logical
// pixels square unless sized otherwise. Blank white without a text.
// Not final: its QML registration derives from it.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(QrCodeItem)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Modules per side; 0 without a code.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);
    [[nodiscard]] int modules() const { return _matrix ? _matrix->size : 0; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString _text;
    std::optional<pannel::QrMatrix> _matrix;
};

} // namespace app

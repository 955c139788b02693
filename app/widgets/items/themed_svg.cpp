/*
 * Shows an SVG file recoloured to the current scheme. setSource() keeps the file's text, and
 * _reload() turns that text into recoloured bytes whenever the source, the colours object or its
 * scheme changes, so a scheme change never reads the file again. paint() renders those bytes.
 */
#include "widgets/items/themed_svg.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include "common/theme/theme_colors.h"
#include "widgets/geometry/svg_recolor.h"

namespace widgets {

ThemedSvg::ThemedSvg(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ThemedSvg::setSource(const QString &source)
{
    if (_source == source) {
        return;
    }
    _source = source;
    // QFile knows resources by a leading colon, so three characters go: "qrc:/a.svg" becomes
    // ":/a.svg".
    QFile file(source.startsWith(u"qrc:") ? source.mid(3) : source);
    const bool read = file.open(QIODevice::ReadOnly);
    _text = read ? QString::fromUtf8(file.readAll()) : QString();
    const bool failed = !read;
    if (failed != _failed) {
        _failed = failed;
        Q_EMIT failedChanged();
    }
    Q_EMIT sourceChanged();
    _reload();
}

void ThemedSvg::setColors(theme::ThemeColors *colors)
{
    if (_colors == colors) {
        return;
    }
    if (_colors) {
        // Without this, a replaced colours object would still trigger reloads.
        disconnect(_colors, nullptr, this, nullptr);
    }
    _colors = colors;
    if (_colors) {
        connect(_colors, &theme::ThemeColors::schemeChanged, this, &ThemedSvg::_reload);
    }
    Q_EMIT colorsChanged();
    _reload();
}

void ThemedSvg::_reload()
{
    // Source and colours may arrive in either order; until both are there the bytes stay empty and
    // paint() draws nothing.
    _rendered = _colors && !_text.isEmpty() ? geometry::recolorSvg(_text, _colors->scheme()).toUtf8() : QByteArray();
    update();
}

void ThemedSvg::paint(QPainter *painter)
{
    if (_rendered.isEmpty()) {
        return;
    }
    QSvgRenderer renderer(_rendered);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(painter, QRectF(QPointF(0, 0), size()));
}

} // namespace widgets

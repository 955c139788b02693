/*
 * Draws round avatars with a glyph and shares their textures among the items of a window. An item
 * entering a window takes that window's texture set; at paint time it packs its colours, sizes and
 * pixel ratio into a look and asks the set for the matching texture. The set draws a look the
 * first time it is asked for and owns the result until the scene graph is invalidated or the set
 * is destroyed. The image nodes only borrow these textures.
 */
#include "support_avatar_item.h"

#include <cmath>

#include <QtCore/QHashFunctions>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>

#include "widgets/kit_services.h"

namespace app {

namespace {

// The agent glyph ("support_agent") of the icon font.
constexpr char16_t agentGlyph = 0xF0E2;
constexpr qreal avatarSize = 32;

} // namespace

// Covers the same five fields as the defaulted operator==. A field added to the look belongs here
// too, so that looks differing only in it spread over the hash.
size_t qHash(const SupportAvatarLook &look, size_t seed) noexcept
{
    return qHashMulti(seed, look.color, look.iconColor, look.size, look.iconSize, look.devicePixelRatio);
}

SupportAvatarTextures::SupportAvatarTextures(QQuickWindow *window)
    : QObject(window), _window(window), _iconFamily(widgets::iconFontFamily())
{
    // Emitted on the render thread once the window's nodes are gone: the
    // textures go with the graphics resources they live in.
    connect(window, &QQuickWindow::sceneGraphInvalidated, this, &SupportAvatarTextures::_drop, Qt::DirectConnection);
}

SupportAvatarTextures::~SupportAvatarTextures()
{
    _drop();
}

SupportAvatarTextures *SupportAvatarTextures::of(QQuickWindow *window)
{
    // Finding the set among the window's direct children gives one set per window, with no
    // separate registry, and the window deletes it as its parent.
    if (auto *textures = window->findChild<SupportAvatarTextures *>(QString(), Qt::FindDirectChildrenOnly)) {
        return textures;
    }
    return new SupportAvatarTextures(window);
}

QSGTexture *SupportAvatarTextures::texture(const SupportAvatarLook &look)
{
    auto found = _textures.constFind(look);
    if (found != _textures.constEnd()) {
        return found.value();
    }
    // The key is the whole look, so a new size, colour or pixel ratio adds an entry, and earlier
    // ones stay until _drop().
    QSGTexture *texture = _window->createTextureFromImage(SupportAvatarItem::draw(look, _iconFamily));
    _textures.insert(look, texture);
    return texture;
}

void SupportAvatarTextures::_drop()
{
    // Runs on scene graph invalidation and again from the destructor. Clearing the hash is what
    // keeps the second run from deleting the same textures twice.
    qDeleteAll(_textures);
    _textures.clear();
}

SupportAvatarItem::SupportAvatarItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setImplicitSize(avatarSize, avatarSize);
}

void SupportAvatarItem::setColor(const QColor &color)
{
    if (color == _color) {
        return;
    }
    _color = color;
    Q_EMIT colorChanged();
    update();
}

void SupportAvatarItem::setIconColor(const QColor &color)
{
    if (color == _iconColor) {
        return;
    }
    _iconColor = color;
    Q_EMIT iconColorChanged();
    update();
}

void SupportAvatarItem::setIconSize(qreal size)
{
    if (qFuzzyCompare(size, _iconSize)) {
        return;
    }
    _iconSize = size;
    Q_EMIT iconSizeChanged();
    update();
}

QImage SupportAvatarItem::draw(const SupportAvatarLook &look, const QString &iconFamily)
{
    // Rounded up so that the circle is not cut off: size 32 at ratio 1.5 gives 48 pixels, and 33
    // at 1.25 gives 42 from 41.25. At least one pixel keeps the image valid for the painter.
    const int side = std::max(1, int(std::ceil(look.size * look.devicePixelRatio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // From here the painter works in logical pixels, which is why the circle and the font below
    // use look.size and look.iconSize, not `side`.
    image.setDevicePixelRatio(look.devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(look.color));
    const QRectF bounds(0, 0, look.size, look.size);
    painter.drawEllipse(bounds);
    QFont font(iconFamily);
    // QFont accepts only pixel sizes above zero, so a tiny icon size is raised to 1.
    font.setPixelSize(std::max(1, qRound(look.iconSize)));
    // Unhinted, as the text items of the kit draw it.
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(look.iconColor));
    painter.drawText(bounds, Qt::AlignCenter, QString(QChar(agentGlyph)));
    return image;
}

// Runs on the render thread while the GUI thread is blocked, so the item's fields can be read
// here. Returning null without deleting the old node would leak it, since the item owns that
// decision.
QSGNode *SupportAvatarItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData * /*data*/)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!_textures || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    const SupportAvatarLook look{
        .color = _color.rgba(),
        .iconColor = _iconColor.rgba(),
        .size = width(),
        .iconSize = _iconSize,
        .devicePixelRatio = window()->effectiveDevicePixelRatio(),
    };
    if (!node) {
        node = window()->createImageNode();
        // Other nodes show the same texture. A node that owned it would delete it under them and
        // under the set.
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
    }
    QSGTexture *texture = _textures->texture(look);
    if (node->texture() != texture) {
        node->setTexture(texture);
    }
    // Square by the width, matching look.size; a height that differs from the width does not
    // stretch the circle.
    node->setRect(QRectF(0, 0, width(), width()));
    return node;
}

void SupportAvatarItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // The window is null when the item leaves its scene. The old set must be let go then, as
        // its textures belong to the other window's graphics resources.
        _textures = value.window ? SupportAvatarTextures::of(value.window) : nullptr;
        update();
    } else if (change == ItemDevicePixelRatioHasChanged) {
        // The ratio is part of the look, so the next paint picks or draws a texture of the right
        // sharpness.
        update();
    }
    QQuickItem::itemChange(change, value);
}

void SupportAvatarItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the look and the node's rectangle, so it needs no repaint.
    if (newGeometry.size() != oldGeometry.size()) {
        update();
    }
}

} // namespace app

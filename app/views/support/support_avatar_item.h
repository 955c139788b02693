#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

class QSGTexture;
class QQuickWindow;

namespace app {

// What a drawn avatar depends on: its two colours, its size and the
// glyph's in logical pixels, and the window's device pixel ratio.
struct SupportAvatarLook
{
    QRgb color = 0;
    QRgb iconColor = 0;
    qreal size = 0;
    qreal iconSize = 0;
    qreal devicePixelRatio = 1;

    bool operator==(const SupportAvatarLook &other) const = default;
};

size_t qHash(const SupportAvatarLook &look, size_t seed = 0) noexcept;

// The avatars' textures of one window, one per look, shared by every row.
// A child of its window, made on the GUI thread; the textures are made
// and used on the render thread (while the GUI thread waits) and dropped
// when the window's scene graph goes.
class SupportAvatarTextures final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportAvatarTextures)

public:
    ~SupportAvatarTextures() override;

    // The window's set, made on the first call (GUI thread).
    [[nodiscard]] static SupportAvatarTextures *of(QQuickWindow *window);

    // The texture of `look`, drawn and uploaded on its first use (render
    // thread). The set keeps it: nodes must not own it.
    [[nodiscard]] QSGTexture *texture(const SupportAvatarLook &look);

private:
    explicit SupportAvatarTextures(QQuickWindow *window);
    void _drop();

    QQuickWindow *_window;
    // The icon font's family, read on the GUI thread (its first reading
    // adds the font to the database).
    QString _iconFamily;
    QHash<SupportAvatarLook, QSGTexture *> _textures;
};

// Support's avatar beside its messages: a circle in `color` with the agent
// glyph of the icon font in `iconColor`. Drawn once per look and window into
// a texture every avatar of the window shows, instead of a shaped text
// each. Not final: its QML registration derives from it.
class SupportAvatarItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SupportAvatarItem)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor NOTIFY iconColorChanged)
    // The glyph's pixel size.
    Q_PROPERTY(qreal iconSize READ iconSize WRITE setIconSize NOTIFY iconSizeChanged)

public:
    explicit SupportAvatarItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] QColor iconColor() const { return _iconColor; }
    void setIconColor(const QColor &color);
    [[nodiscard]] qreal iconSize() const { return _iconSize; }
    void setIconSize(qreal size);

    // The avatar of `look` as an image of its device pixels, its glyph
    // from the icon font `iconFamily`.
    [[nodiscard]] static QImage draw(const SupportAvatarLook &look, const QString &iconFamily);

Q_SIGNALS:
    void colorChanged();
    void iconColorChanged();
    void iconSizeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor _color;
    QColor _iconColor;
    qreal _iconSize = 18;
    // The window's textures, set on the GUI thread when the item enters it.
    QPointer<SupportAvatarTextures> _textures;
};

} // namespace app

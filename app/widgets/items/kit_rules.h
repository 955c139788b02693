#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "common/theme/theme_colors.h"

namespace widgets {

// The kit's rules with numbers in them, for QML: each a pure function of its
// arguments, so a binding that calls one follows the values it passes.
class KitRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitRules)
    QML_ELEMENT
    QML_SINGLETON
    // The widest window that still counts as the mobile view.
    Q_PROPERTY(double mobileMaxWidth READ mobileMaxWidth CONSTANT)
    Q_PROPERTY(double sideSheetWidth READ sideSheetWidth CONSTANT)
    // The time between two steps of the editable grid's edge auto-scroll.
    Q_PROPERTY(int edgeScrollInterval READ edgeScrollInterval CONSTANT)
    // How much of the scheme's scrim dims the window under a dialog.
    Q_PROPERTY(double scrimOpacity READ scrimOpacity CONSTANT)
    // The factor of every animation's duration (`duration: 300 * KitRules.motion`):
    // the installed kit services' motionFactor. A test of an animation itself
    // sets it to 1 while it runs.
    Q_PROPERTY(double motion READ motion WRITE setMotion NOTIFY motionChanged)

public:
    using QObject::QObject;

    [[nodiscard]] static double mobileMaxWidth() { return 600.0; }
    [[nodiscard]] static double sideSheetWidth() { return 360.0; }
    [[nodiscard]] static int edgeScrollInterval();
    [[nodiscard]] static double scrimOpacity() { return 0.32; }
    [[nodiscard]] static double motion();
    void setMotion(double factor);

    Q_INVOKABLE static bool isMobile(double windowWidth);
    // The nearest Navigator at or above an item (the item whose
    // `isNavigator` is true), or null.
    Q_INVOKABLE static QQuickItem *navigatorOf(QQuickItem *item);
    // The route name a page was pushed under ("" when none): kept on the
    // page itself, so it moves with it from one navigator to another.
    Q_INVOKABLE static QString routeNameOf(const QObject *page);
    Q_INVOKABLE static void setRouteName(QObject *page, const QString &routeName);
    // A page made from `component` under `parent` in a context of its own,
    // so that it can move from one navigator to another; disposePage() ends
    // that context before the page goes, as a stack view does with the
    // pages it makes (the page's bindings stop before its items unravel).
    Q_INVOKABLE static QQuickItem *makePage(QQmlComponent *component, QQuickItem *parent,
                                            const QVariantMap &properties);
    Q_INVOKABLE static void disposePage(QQuickItem *page);
    // The standard cubic easing curve through (x1, y1) and (x2, y2) at t.
    Q_INVOKABLE static double cubic(double x1, double y1, double x2, double y2, double t);
    Q_INVOKABLE static QSizeF dialogBounds(double windowWidth, double windowHeight);
    Q_INVOKABLE static QPointF popupPosition(QPointF anchor, QSizeF popup, QSizeF area);

    // CommonCard: `filled` or plain, selected, and (for the border) hovered,
    // focused or pressed. A card without a border gives a transparent one.
    Q_INVOKABLE static QColor cardBackground(theme::ThemeColors *colors, bool filled, bool selected);
    Q_INVOKABLE static QColor cardForeground(theme::ThemeColors *colors, bool filled, bool selected);
    Q_INVOKABLE static QColor cardBorder(theme::ThemeColors *colors, bool filled, bool selected, bool interacting);

    // The text as rich text with its emoji runs in the emoji font.
    Q_INVOKABLE static QString emojiRichText(const QString &text, const QString &emojiFamily);

    // The segmented tab bar: the row for n labels, the entry at x and the
    // thumb behind a drawn index.
    Q_INVOKABLE static double segmentWidth(int count, double widestLabel, double minWidth, double maxWidth);
    Q_INVOKABLE static int segmentEntryAt(int count, double segmentWidth, double x, bool rightToLeft);
    Q_INVOKABLE static bool hasDraggedTooFar(QSizeF size, QPointF position);
    Q_INVOKABLE static QRectF segmentThumbRect(int count, int drawnIndex, double segmentWidth, double height,
                                               double scale);

    // The scroll bar's track in bands: for each, its place (`x`, `y`,
    // `width`, `height`), whether it clips (`clip`) and the bar drawn in it
    // (`barX`, `barY`, `barWidth`, `barHeight`, `radius`) in the track's
    // `color` (a delegate sees only its own data).
    Q_INVOKABLE static QVariantList scrollTrackBands(double length, double thickness, bool vertical,
                                                     const QColor &color);

    // The editable grid: the order after the dragged item moves to a
    // position, and the packed corner of each position.
    Q_INVOKABLE static QVariantList moveInOrder(const QVariantList &order, int fromPosition, int toPosition,
                                                int dragIndex);
    Q_INVOKABLE static QVariantList repackOffsets(const QVariantList &order, const QVariantList &sizes,
                                                  QSizeF container, double mainAxisSpacing, double crossAxisSpacing);
    Q_INVOKABLE static QVariantList dropOrder(int count, int dragIndex, int targetIndex);
    // One step of the editable grid's edge auto-scroll (a scroll position).
    Q_INVOKABLE static double edgeScrollPosition(double dragTop, double dragBottom, double viewHeight, double position,
                                                 double maxPosition);

    // Traffic as "1.5MB" (1024 per unit up to TB, one decimal without a
    // trailing zero), and a date of epoch seconds as year, month and day.
    Q_INVOKABLE static QString traffic(double bytes);
    Q_INVOKABLE static QString dateShow(double epochSeconds);

    // A data address for the Base64 picture after "base64," in a text, or
    // "" when there is none (the text is then an address).
    Q_INVOKABLE static QString base64ImageUrl(const QString &text);

Q_SIGNALS:
    void motionChanged();
};

} // namespace widgets

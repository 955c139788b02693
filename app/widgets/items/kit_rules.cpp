/*
 * Gives QML the widgets' numeric rules and a way to make and drop pages. Most methods are thin
 * bridges: they turn QML's lists and colours into the types the `geometry` functions take, call
 * one, and turn the answer back. The page methods share state kept on the page itself as dynamic
 * properties, so a page from makePage() is meant to end in disposePage(), which looks up the
 * context stored there. The motion factor lives in the KitServices instance and not here.
 */
#include "widgets/items/kit_rules.h"

#include <algorithm>

#include <QtCore/QDateTime>
#include <QtCore/QEasingCurve>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include "common/extensions.h"
#include "common/heap_release.h"
#include "common/theme/color_extension.h"
#include "widgets/geometry/card_colors.h"
#include "widgets/geometry/dialog_bounds.h"
#include "widgets/geometry/edge_scroll.h"
#include "widgets/geometry/emoji_runs.h"
#include "widgets/geometry/grid_layout.h"
#include "widgets/geometry/popup_placement.h"
#include "widgets/geometry/scroll_track.h"
#include "widgets/geometry/segment_layout.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

// Shared by the three card colour methods. Without a theme object it answers a default CardColors,
// so a binding that runs while `colors` is still null gets a value and no crash.
geometry::CardColors card(theme::ThemeColors *colors, bool filled, bool selected, bool interacting)
{
    if (!colors) {
        return {};
    }
    return geometry::cardColors(colors->scheme(), filled ? geometry::CardType::filled : geometry::CardType::plain,
                                selected, interacting);
}

// Keeps one entry per list element, so positions stay the same; an element that is no number
// becomes 0 and is not dropped.
std::vector<int> toInts(const QVariantList &list)
{
    std::vector<int> result;
    result.reserve(std::size_t(list.size()));
    for (const QVariant &value : list) {
        result.push_back(value.toInt());
    }
    return result;
}

QVariantList toList(const std::vector<int> &values)
{
    QVariantList result;
    for (const int value : values) {
        result.append(value);
    }
    return result;
}

} // namespace

// The limit itself counts as mobile: 600 gives true, 600.5 gives false.
bool KitRules::isMobile(double windowWidth)
{
    return windowWidth <= mobileMaxWidth();
}

// Climbs the visual parents, not the QObject parents, starting with the item itself. An item
// without the property yields an invalid QVariant, which reads as false, so the climb goes on; a
// null item gives null at once.
QQuickItem *KitRules::navigatorOf(QQuickItem *item)
{
    for (QQuickItem *current = item; current; current = current->parentItem()) {
        if (current->property("isNavigator").toBool()) {
            return current;
        }
    }
    return nullptr;
}

namespace {

// Both route name methods must use this same key: the name is a dynamic property, so a differing
// key would read back as an empty string instead of failing.
constexpr const char *routeNameProperty = "qelRouteName";
// The dynamic property of a page made by makePage() that holds its context.
constexpr const char *pageContextProperty = "qelPageContext";

} // namespace

QString KitRules::routeNameOf(const QObject *page)
{
    return page ? page->property(routeNameProperty).toString() : QString();
}

void KitRules::setRouteName(QObject *page, const QString &routeName)
{
    if (page) {
        page->setProperty(routeNameProperty, routeName);
    }
}

// The curve starts at (0, 0) by definition and is closed at (1, 1), so the arguments are just its
// two control points. `t` is the progress along x and the result is the y there: with (0.25, 0.25)
// and (0.75, 0.75) the curve is a straight line and 0.5 gives 0.5. A `t` of 1.2 is taken as 1.
double KitRules::cubic(double x1, double y1, double x2, double y2, double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

QSizeF KitRules::dialogBounds(double windowWidth, double windowHeight)
{
    return geometry::dialogContentBounds(QSizeF(windowWidth, windowHeight));
}

QPointF KitRules::popupPosition(QPointF anchor, QSizeF popup, QSizeF area)
{
    return geometry::popupPosition(anchor, popup, area);
}

// Background and foreground pass false for `interacting`, so hover, focus and press can change the
// border alone.
QColor KitRules::cardBackground(theme::ThemeColors *colors, bool filled, bool selected)
{
    return QColor::fromRgba(card(colors, filled, selected, false).background);
}

QColor KitRules::cardForeground(theme::ThemeColors *colors, bool filled, bool selected)
{
    return QColor::fromRgba(card(colors, filled, selected, false).foreground);
}

QColor KitRules::cardBorder(theme::ThemeColors *colors, bool filled, bool selected, bool interacting)
{
    const auto border = card(colors, filled, selected, interacting).border;
    // The border is optional; none becomes a transparent colour so that QML has a valid colour to
    // bind.
    return border ? QColor::fromRgba(*border) : QColor(Qt::transparent);
}

QString KitRules::emojiRichText(const QString &text, const QString &emojiFamily)
{
    QString html;
    for (const geometry::TextRun &run : geometry::emojiRuns(text)) {
        // Runs are positions in the raw text, so each is cut out first and escaped afterwards.
        // Escaping the whole text first would shift them: "a<b" has 3 characters, but 6 once
        // escaped.
        const QString part = text.mid(run.start, run.length).toHtmlEscaped();
        html += run.isEmoji ? u"<span style=\"font-family:'"_s + emojiFamily + u"'\">"_s + part + u"</span>"_s : part;
    }
    return html;
}

double KitRules::segmentWidth(int count, double widestLabel, double minWidth, double maxWidth)
{
    return geometry::layoutSegments(count, widestLabel, 0, minWidth, maxWidth).segmentWidth;
}

int KitRules::segmentEntryAt(int count, double segmentWidth, double x, bool rightToLeft)
{
    return geometry::segmentEntryAt(count, segmentWidth, x, rightToLeft);
}

bool KitRules::hasDraggedTooFar(QSizeF size, QPointF position)
{
    return geometry::hasDraggedTooFar(size, position);
}

QRectF KitRules::segmentThumbRect(int count, int drawnIndex, double segmentWidth, double height, double scale)
{
    return geometry::segmentThumbRect(count, drawnIndex, segmentWidth, height, scale);
}

QVariantList KitRules::scrollTrackBands(double length, double thickness, bool vertical, const QColor &color)
{
    QVariantList list;
    for (const geometry::TrackBand &band : geometry::scrollTrackBands(length, thickness, vertical)) {
        // The keys are what the QML delegate reads by name; renaming one here leaves the delegate
        // with an undefined value.
        list.append(QVariantMap{
            {u"x"_s, band.band.x()},
            {u"y"_s, band.band.y()},
            {u"width"_s, band.band.width()},
            {u"height"_s, band.band.height()},
            {u"clip"_s, band.clip},
            {u"barX"_s, band.bar.x()},
            {u"barY"_s, band.bar.y()},
            {u"barWidth"_s, band.bar.width()},
            {u"barHeight"_s, band.bar.height()},
            {u"radius"_s, band.radius},
            {u"color"_s, color},
        });
    }
    return list;
}

QVariantList KitRules::moveInOrder(const QVariantList &order, int fromPosition, int toPosition, int dragIndex)
{
    return toList(geometry::moveInOrder(toInts(order), fromPosition, toPosition, dragIndex));
}

QVariantList KitRules::repackOffsets(const QVariantList &order, const QVariantList &sizes, QSizeF container,
                                     double mainAxisSpacing, double crossAxisSpacing)
{
    std::vector<QSizeF> measured;
    // An entry that holds no size is still added, as an invalid QSizeF, so the later sizes keep
    // their index.
    for (const QVariant &size : sizes) {
        measured.push_back(size.toSizeF());
    }
    const std::vector<int> positions = toInts(order);
    QVariantList result;
    for (const QPointF point :
         geometry::repackOffsets(positions, measured, container, mainAxisSpacing, crossAxisSpacing)) {
        result.append(point);
    }
    return result;
}

QVariantList KitRules::dropOrder(int count, int dragIndex, int targetIndex)
{
    return toList(geometry::dropOrder(count, dragIndex, targetIndex));
}

double KitRules::edgeScrollPosition(double dragTop, double dragBottom, double viewHeight, double position,
                                    double maxPosition)
{
    return geometry::edgeScrollPosition(dragTop, dragBottom, viewHeight, position, maxPosition);
}

int KitRules::edgeScrollInterval()
{
    // The bare count drops the duration's unit, so a change of that unit in the geometry code
    // changes what QML receives.
    return static_cast<int>(geometry::edgeScrollInterval.count());
}

double KitRules::motion()
{
    return KitServices::instance().motionFactor;
}

void KitRules::setMotion(double factor)
{
    // A reference into the shared services, so the assignment below changes the factor for all who
    // read it there. Writing motionFactor directly skips motionChanged(), and bindings would keep
    // the old value.
    double &current = KitServices::instance().motionFactor;
    if (current != factor) {
        current = factor;
        Q_EMIT motionChanged();
    }
}

QString KitRules::traffic(double bytes)
{
    return common::NumExt::traffic(bytes).show();
}

QString KitRules::base64ImageUrl(const QString &text)
{
    const auto bytes = common::StringExtension::getBase64(text);
    // The decoded bytes are encoded afresh, and the type is given as PNG whatever the picture's
    // format is.
    return bytes ? u"data:image/png;base64,"_s + QString::fromLatin1(bytes->toBase64()) : QString();
}

QString KitRules::dateShow(double epochSeconds)
{
    // The cast cuts off the fraction of a second, and the date is the one in local time.
    return common::DateTimeExtension::show(QDateTime::fromSecsSinceEpoch(qint64(epochSeconds)));
}

// Works in two phases: beginCreate() builds the object with its bindings still waiting, and
// completeCreate() runs them. What the bindings rely on has to be set in between. Returns null for
// a missing argument, a failed creation or a root that is no QQuickItem.
QQuickItem *KitRules::makePage(QQmlComponent *component, QQuickItem *parent, const QVariantMap &properties)
{
    if (!component || !parent) {
        return nullptr;
    }
    // A component with no creation context falls back on the context of `parent`, so names visible
    // there resolve in the page too.
    QQmlContext *outer = component->creationContext() ? component->creationContext() : qmlContext(parent);
    // A component written with bound components is made only in the
    // context it was written in; any other is given a context of its own.
    QQmlContext *context = nullptr;
    QObject *made = nullptr;
    if (component->creationContext()) {
        made = component->beginCreate(outer);
    } else {
        context = new QQmlContext(outer);
        made = component->beginCreate(context);
    }
    // The page is under `parent` and of its size before its bindings first
    // run, as a stack view's own pages are: those looking up through the
    // items (the navigator a page belongs to) find it, and its layouts are
    // first arranged at their real width.
    auto *page = qobject_cast<QQuickItem *>(made);
    if (!page) {
        if (made) {
            // An object that was begun must be completed even if it is thrown away. It is then
            // deleted before the context its bindings live in.
            component->completeCreate();
        }
        delete made;
        delete context;
        return nullptr;
    }
    // The page is handed to QML, whose garbage collector must not take it while C++ still manages
    // it.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    if (context) {
        // Ties the context's life to the page, so it is freed even when the page is destroyed
        // without disposePage().
        context->setParent(page);
    }
    // The QObject parent owns the page and deletes it with itself; the item parent puts it in the
    // scene and is the path navigatorOf() climbs.
    page->setParent(parent);
    page->setParentItem(parent);
    page->setSize(parent->size());
    // Must come before completeCreate(): required properties have to be set by then, and bindings
    // see these values on their first run.
    component->setInitialProperties(page, properties);
    component->completeCreate();
    // Stored as a QObject pointer because disposePage() reads it back as that type. It is null
    // when the page was made in its component's own creation context.
    page->setProperty(pageContextProperty, QVariant::fromValue(static_cast<QObject *>(context)));
    return page;
}

void KitRules::disposePage(QQuickItem *page)
{
    if (!page) {
        return;
    }
    // Deleted right away, while the page waits for the event loop, so that bindings stop first and
    // code of the page still on the call stack can return. For a page without a stored context
    // this deletes null, which does nothing.
    delete page->property(pageContextProperty).value<QObject *>();
    page->deleteLater();
    // What the page held (its items, images, models) is freed among pages
    // still in use; the free pages go back to the system once it is gone.
    common::releaseFreedMemorySoon();
}

} // namespace widgets

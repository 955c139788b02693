/*
 * Drives the QML navigator item that holds `_page` by calling its functions by name and reading
 * its properties. Each call looks the navigator up anew, and without one it does nothing or
 * returns an empty result. A push turns the route name into a file, takes the component cached for
 * that file, lets the navigator make the page and marks it with the route name, which topRouteName
 * and removeRoute read back later.
 */
#include "quick_navigator.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "page_routes.h"
#include "widgets/items/kit_rules.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// The dynamic property of a page item that holds its route name.

// One component per file and navigator, made the first time it is pushed.
QQmlComponent *componentFor(QQuickItem *navigator, QQmlEngine *engine, const QUrl &url)
{
    // The URL string is the component's object name, so the navigator's direct children are the
    // cache and go with it. A component that failed to load stays there too, and later pushes meet
    // the same error.
    const QString key = url.toString();
    for (QQmlComponent *known : navigator->findChildren<QQmlComponent *>(key, Qt::FindDirectChildrenOnly)) {
        return known;
    }
    auto *component = new QQmlComponent(engine, url, QQmlComponent::PreferSynchronous, navigator);
    component->setObjectName(key);
    return component;
}

} // namespace

QuickNavigator::QuickNavigator(QQuickItem *page) : _page(page) { }

QQuickItem *QuickNavigator::_navigator() const
{
    return _page ? widgets::KitRules::navigatorOf(_page) : nullptr;
}

QQuickItem *QuickNavigator::_push(const QString &routeName, const QVariantMap &arguments)
{
    QQuickItem *navigator = _navigator();
    QQmlEngine *engine = navigator ? qmlEngine(navigator) : nullptr;
    // Also covers a page that is gone or not placed yet, since `_navigator()` then gives null.
    if (!engine) {
        return nullptr;
    }
    QUrl url = pageRouteTable().pageUrl(routeName);
    QVariantMap properties = arguments;
    if (url.isEmpty()) {
        // The caller's arguments are dropped here: the placeholder gets `routeName` and nothing
        // else.
        url = placeholderPageUrl();
        properties = {{u"routeName"_s, routeName}};
    }
    QQmlComponent *component = componentFor(navigator, engine, url);
    if (component->isError()) {
        common::commonPrint().log(u"route "_s + routeName + u" cannot load: "_s + component->errorString(),
                                  LogLevel::warning);
        return nullptr;
    }
    QVariant pushed;
    QMetaObject::invokeMethod(navigator, "pushPage", Q_RETURN_ARG(QVariant, pushed),
                              Q_ARG(QVariant, QVariant::fromValue(component)), Q_ARG(QVariant, properties),
                              Q_ARG(QVariant, QVariant()));
    // If the call fails, `pushed` stays empty and the cast gives null, which means nothing was
    // pushed.
    auto *page = qobject_cast<QQuickItem *>(pushed.value<QObject *>());
    if (page) {
        widgets::KitRules::setRouteName(page, routeName);
    }
    return page;
}

void QuickNavigator::push(const QString &routeName, const QVariantMap &arguments)
{
    _push(routeName, arguments);
}

QCoro::Task<void> QuickNavigator::pushAndWait(QString routeName, QVariantMap arguments)
{
    QQuickItem *page = _push(routeName, arguments);
    // With no page there is nothing whose end could complete the wait, so it ends at once.
    if (!page) {
        co_return;
    }
    common::Completer<common::Unit> gone;
    // The wait lasts until the page item is destroyed, not merely until a pop is asked for.
    QObject::connect(page, &QObject::destroyed, [gone]() mutable { gone.safeComplete(); });
    co_await gone.future();
}

void QuickNavigator::pop()
{
    if (QQuickItem *navigator = _navigator()) {
        QMetaObject::invokeMethod(navigator, "popPage", Q_ARG(QVariant, QVariant()));
    }
}

bool QuickNavigator::canPop() const
{
    QQuickItem *navigator = _navigator();
    return navigator && navigator->property("depth").toInt() > 1;
}

QString QuickNavigator::topRouteName() const
{
    QQuickItem *navigator = _navigator();
    return navigator ? routeNameOf(navigator->property("currentItem").value<QObject *>()) : QString();
}

void QuickNavigator::popToFirst()
{
    if (QQuickItem *navigator = _navigator()) {
        QMetaObject::invokeMethod(navigator, "popToFirst");
    }
}

void QuickNavigator::removeRoute(const QString &routeName)
{
    QQuickItem *navigator = _navigator();
    if (!navigator) {
        return;
    }
    const int depth = navigator->property("depth").toInt();
    // Index 0 is left alone, so that page stays even under a matching name. With a depth of 3 the
    // loop looks at 1 and 2, and the first match ends it.
    for (int i = 1; i < depth; ++i) {
        QVariant page;
        QMetaObject::invokeMethod(navigator, "pageAt", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, i));
        QObject *item = page.value<QObject *>();
        if (item && routeNameOf(item) == routeName) {
            QVariant removed;
            QMetaObject::invokeMethod(navigator, "removePage", Q_RETURN_ARG(QVariant, removed),
                                      Q_ARG(QVariant, QVariant::fromValue(item)));
            return;
        }
    }
}

QString QuickNavigator::routeNameOf(const QObject *page)
{
    return widgets::KitRules::routeNameOf(page);
}

} // namespace app

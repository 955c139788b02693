#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include "pannel/payment_seams.h"
#include "qel_export.h"

class QQuickItem;

namespace app {

// The navigator seam over the kit's Navigator that holds a page (found
// from the page at each call, so a page not yet placed finds it later).
// A named route opens the QML file of the route table, loaded when it is
// pushed, with the arguments as its (required) properties; a name without
// a view opens a placeholder titled with the name. Each pushed page
// remembers its route name.
class QEL_EXPORT QuickNavigator final : public pannel::Navigator
{
public:
    explicit QuickNavigator(QQuickItem *page);

    void push(const QString &routeName, const QVariantMap &arguments = {}) override;
    [[nodiscard]] QCoro::Task<void> pushAndWait(QString routeName, QVariantMap arguments = {}) override;
    void pop() override;
    [[nodiscard]] bool canPop() const override;
    [[nodiscard]] QString topRouteName() const override;
    void popToFirst() override;
    void removeRoute(const QString &routeName) override;

    // The route name a page was pushed under; empty for other pages.
    [[nodiscard]] static QString routeNameOf(const QObject *page);

private:
    [[nodiscard]] QQuickItem *_navigator() const;
    // The pushed page, or null when nothing could be pushed.
    QQuickItem *_push(const QString &routeName, const QVariantMap &arguments);

    QPointer<QQuickItem> _page;
};

} // namespace app

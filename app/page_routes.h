#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include "common/process_instance.h"
#include "qel_export.h"

namespace app {

// A named page or dialog that page models open through the navigator and
// the dialog service, and the QML file that shows it: a path in the Qel
// module (or a whole address); empty while its view has not landed (a
// placeholder titled with the name stands in).
struct PageRoute
{
    QString name;
    QString file;
    // A dialog shown as a bottom sheet over the asking page's navigator
    // rather than as a popup over its window.
    bool bottomSheet = false;
};

// The route and dialog tables of the page seams: the application's, or one
// a test installs for pages of its own.
class QEL_EXPORT PageRouteTable : public common::ProcessInstance<PageRouteTable>
{
public:
    PageRouteTable(QList<PageRoute> pages, QList<PageRoute> dialogs);
    virtual ~PageRouteTable() = default;

    [[nodiscard]] const QList<PageRoute> &pages() const { return _pages; }
    [[nodiscard]] const QList<PageRoute> &dialogs() const { return _dialogs; }
    // The view of a name; none for a name without one (unknown, or not
    // landed yet).
    [[nodiscard]] QUrl pageUrl(const QString &name) const;
    [[nodiscard]] QUrl dialogUrl(const QString &name) const;
    [[nodiscard]] bool isBottomSheet(const QString &name) const;

    // The application's tables: every page route and every dialog the page
    // models name.
    [[nodiscard]] static PageRouteTable &fallbackInstance();

private:
    QList<PageRoute> _pages;
    QList<PageRoute> _dialogs;
};

inline PageRouteTable &pageRouteTable()
{
    return PageRouteTable::instance();
}

// What stands in for a route without a view; it takes the route's name.
[[nodiscard]] QUrl placeholderPageUrl();
[[nodiscard]] QUrl placeholderDialogUrl();

} // namespace app

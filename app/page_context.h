#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "pannel/page_messages.h"
#include "pannel/page_seams.h"
#include "qel_export.h"

namespace app {

// The seams of one account or store page, made in the page's QML (PageFrame
// makes one for its page): the navigator that holds the page (the kit's
// Navigator found from `page`), the dialogs over its window on the root's
// one-dialog queue, the page's lifetime (ended when this goes, with the
// page) and its message bar (`messages`). Page models take `seams()`.
// Not final: its QML registration derives from it.
//
// A page model is made by its page in QML, with this context and its other
// inputs as required properties (`LoginPageModel { context: root.context }`),
// and takes the seams in `componentComplete()`, once all of them are set. It
// is a class of the views registered under its own name (QML_ELEMENT) that
// implements QQmlParserStatus. Where its logic lives in `pannel/` (QtQml-free),
// the view class derives from the logic class, which carries a name of its
// own (`app::LoginPageModel` over `pannel::LoginFormModel`) and is known to
// QML only as an anonymous or uncreatable foreign type (qml_types.h) where a
// property has that type.
class QEL_EXPORT PageContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PageContext)
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged REQUIRED)
    Q_PROPERTY(pannel::PageMessages *messages READ messages CONSTANT)

public:
    explicit PageContext(QObject *parent = nullptr);
    // The page is gone: its lifetime ends and its messages with it.
    ~PageContext() override;

    [[nodiscard]] QQuickItem *page() const { return _page; }
    void setPage(QQuickItem *page);
    [[nodiscard]] pannel::PageMessages *messages() { return &_messages; }

    [[nodiscard]] pannel::PageSeams seams() const { return _seams; }

Q_SIGNALS:
    void pageChanged();

private:
    QPointer<QQuickItem> _page;
    pannel::PageMessages _messages;
    pannel::PageSeams _seams;
};

// The context once it knows its page: a page's binding may read its context
// before the context's own `page` binding ran (the context's parent is that
// page); null without a page.
[[nodiscard]] PageContext *readyPageContext(PageContext *context);

// The seams of a page's context; none without one (a model made outside
// a page).
[[nodiscard]] inline pannel::PageSeams seamsOf(const PageContext *context)
{
    return context ? context->seams() : pannel::PageSeams{};
}

} // namespace app

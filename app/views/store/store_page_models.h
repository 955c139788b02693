#pragma once

#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/order_list_model.h"

// The store pages' models as the views make them: each takes the page's
// context and attaches its seams once it is made. Not final: their QML
// registration derives from them.

namespace app {

class OrderRecordModel : public pannel::OrderListModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(OrderRecordModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::OrderListModel::OrderListModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

} // namespace app

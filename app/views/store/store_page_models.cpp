/*
 * Joins the store models to QML creation: the context and route inputs are plain members until the
 * component completes, and only then are they handed to `attach`. `start` follows, as it needs
 * what was attached.
 */
#include "store_page_models.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "pannel/dedicated/dedicated_constants.h"

namespace app {

namespace routes = pannel::dedicated::routes;

void PurchasePageModel::componentComplete()
{
    attach(seamsOf(_context));
    start();
}

void PurchasePaymentModel::componentComplete()
{
    Options options;
    options.copyText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    };
    // The properties are packed under the route's argument names, so `fromMap` reads them as it
    // would a route's own map.
    attach(seamsOf(_context),
           pannel::PaymentPageArguments::fromMap({{routes::tradeNoArgument, _tradeNo},
                                                  {routes::amountArgument, _amount},
                                                  {routes::nameArgument, _orderName},
                                                  {routes::kindArgument, _kind},
                                                  {routes::machineIdArgument, _machineId}}),
           std::move(options));
    start();
}

} // namespace app

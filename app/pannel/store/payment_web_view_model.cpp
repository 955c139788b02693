/*
 * Turns web view events into page state and payment hints: a finished load first clears the
 * spinner, then may wake the payment page's completion, while navigation requests are answered
 * without touching the model's state.
 */
#include "payment_web_view_model.h"

#include "pannel/store/order_payment_model.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// What the gateway's success address carries.
const QString successMarker = u"payment_success"_s;

} // namespace

PaymentWebViewModel::PaymentWebViewModel(QObject *parent) : QObject(parent) { }

void PaymentWebViewModel::setCompletion(PaymentCompletion *completion)
{
    if (_completion != completion) {
        _completion = completion;
        Q_EMIT completionChanged();
    }
}

void PaymentWebViewModel::loadFinished(const QUrl &url)
{
    if (_pageLoading) {
        _pageLoading = false;
        Q_EMIT pageLoadingChanged();
    }
    if (_completion && url.toString().contains(successMarker)) {
        _completion->onSuccessAddress();
    }
}

bool PaymentWebViewModel::allowsNavigation(const QUrl &url, bool mainFrame)
{
    // The fully encoded form is tested, and the gateway address rule holds for the page and its
    // inner frames alike.
    if (isGatewayAddress(url.toString(QUrl::FullyEncoded))) {
        return true;
    }
    const QString scheme = url.scheme().toLower();
    return !mainFrame && (scheme == u"about"_s || scheme == u"data"_s || scheme == u"blob"_s);
}

} // namespace pannel

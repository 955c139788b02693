#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "pannel/payment_completion.h"

namespace pannel {

// The gateway page's model: the spinner until the first load has finished,
// the success address as a hint to the payment's completion, and which
// addresses the web view may go to. The web view asks; the page stays thin.
// Not final: the page makes it, and QML derives from what it makes.
class PaymentWebViewModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentWebViewModel)
    // The payment page's completion (the route's argument); may be gone.
    Q_PROPERTY(pannel::PaymentCompletion *completion READ completion WRITE setCompletion NOTIFY completionChanged)
    // True until a first load has finished, well or badly; never again.
    Q_PROPERTY(bool pageLoading READ isPageLoading NOTIFY pageLoadingChanged)

public:
    explicit PaymentWebViewModel(QObject *parent = nullptr);

    [[nodiscard]] PaymentCompletion *completion() const { return _completion; }
    void setCompletion(PaymentCompletion *completion);
    [[nodiscard]] bool isPageLoading() const { return _pageLoading; }

    // A load of `url` finished (succeeded or failed): the spinner goes, and
    // an address with the success marker has the completion check the
    // order (the watcher decides; the address alone proves nothing).
    Q_INVOKABLE void loadFinished(const QUrl &url);
    // Whether the web view may go to `url`: web addresses only, so a
    // gateway page cannot open local files or hand an address to another
    // program. A frame inside the page may also show its own blank, inline
    // or in-memory documents.
    [[nodiscard]] Q_INVOKABLE static bool allowsNavigation(const QUrl &url, bool mainFrame);

Q_SIGNALS:
    void completionChanged();
    void pageLoadingChanged();

private:
    QPointer<PaymentCompletion> _completion;
    bool _pageLoading = true;
};

} // namespace pannel

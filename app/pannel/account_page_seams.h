#pragma once

#include <functional>
#include <memory>

#include <QtCore/QString>

#include "pannel/payment_seams.h"

// What an account page model reaches outside itself: the navigator of its
// window, the dialogs, whether the page is still shown, and the page's
// message bar. The view fills it from its page context; tests fill it with
// fakes.

namespace pannel {

namespace routes {
inline const QString registerPage = QStringLiteral("RegisterFragment");
inline const QString forgetPasswordPage = QStringLiteral("ForgetPasswordPage");
} // namespace routes

// How a message of the page's bar looks.
enum class MessageTone {
    plain,
    error
};

using MessageSink = std::function<void(const QString &text, MessageTone tone)>;

struct AccountPageSeams
{
    std::shared_ptr<Navigator> navigator;
    std::shared_ptr<DialogService> dialogs;
    PageLifetime page;
    MessageSink showMessage;

    // Shows a message on the page's bar while the page is shown.
    void message(const QString &text, MessageTone tone = MessageTone::plain) const;
    // Closes the page while it is shown.
    void close() const;
    // Closes the page while it is shown and says why on the window's status
    // line, which outlives the page.
    void closeWithMessage(const QString &text) const;
};

} // namespace pannel

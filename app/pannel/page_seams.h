#pragma once

#include <memory>

#include <QtCore/QString>

#include "pannel/payment_seams.h"

namespace pannel {

namespace routes {
// The account entry's pages.
inline const QString loginFragment = QStringLiteral("LoginFragment");
inline const QString registerFragment = QStringLiteral("RegisterFragment");
inline const QString forgetPasswordPage = QStringLiteral("ForgetPasswordPage");
inline const QString userInfoPage = QStringLiteral("UserInfoPage");
} // namespace routes

// How a page's message reads: plain, or on the error colour.
enum class MessageTone {
    normal,
    error
};

// The message bar at the bottom of a page. A message given after the page
// went is dropped.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString &text, MessageTone tone = MessageTone::normal) = 0;
};

// What an account or store page model reaches outside itself: the navigator
// of its window, the dialogs, whether the page is still shown (every step
// after a wait checks it) and the page's message bar. The view's
// PageContext fills it; tests fill it with fakes.
struct PageSeams
{
    std::shared_ptr<Navigator> navigator;
    std::shared_ptr<DialogService> dialogs;
    PageLifetime page;
    std::shared_ptr<MessageSink> messages;
};

} // namespace pannel

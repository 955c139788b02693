/*
 * Ties three panel form models to QML objects. QML creates the object, sets its required context
 * and then reports completion, and only at that point does the model get the context's seams. The
 * three classes differ only in the form model they extend.
 */
#pragma once

#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/forget_password_form_model.h"
#include "pannel/login_form_model.h"
#include "pannel/register_form_model.h"

// The account forms' models as the views make them: each takes the page's
// context and attaches its seams once it is made. Not final: their QML
// registration derives from them.

namespace app {

class LoginPageModel : public pannel::LoginFormModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(LoginPageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::LoginFormModel::LoginFormModel;
    void classBegin() override { }
    // The context is still null during construction and is set by the time QML calls this, so
    // attaching can't move to the constructor or to classBegin.
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    // Written directly by the property, with no setter: a context assigned after completion is
    // stored but not attached again. The model never deletes it.
    PageContext *_context = nullptr;
};

class RegisterPageModel : public pannel::RegisterFormModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(RegisterPageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::RegisterFormModel::RegisterFormModel;
    void classBegin() override { }
    // As in the login model, this waits for the context to be set.
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

class ForgetPasswordPageModel : public pannel::ForgetPasswordFormModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(ForgetPasswordPageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::ForgetPasswordFormModel::ForgetPasswordFormModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    // Borrowed from the page; seamsOf copes with null.
    PageContext *_context = nullptr;
};

} // namespace app

#pragma once

#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/forget_password_page_model.h"
#include "pannel/login_page_model.h"
#include "pannel/register_page_model.h"

// The account forms' models as the views make them: each takes the page's
// context and attaches its seams once it is made. Not final: their QML
// registration derives from them.

namespace app {

class LoginPageModelView : public pannel::LoginPageModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LoginPageModel)
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(LoginPageModelView)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::LoginPageModel::LoginPageModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

class RegisterPageModelView : public pannel::RegisterPageModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RegisterPageModel)
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(RegisterPageModelView)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::RegisterPageModel::RegisterPageModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

class ForgetPasswordPageModelView : public pannel::ForgetPasswordPageModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ForgetPasswordPageModel)
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(ForgetPasswordPageModelView)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::ForgetPasswordPageModel::ForgetPasswordPageModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

} // namespace app

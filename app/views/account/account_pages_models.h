#pragma once

#include <QtCore/QObject>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/account_content_model.h"
#include "pannel/recharge_cards_model.h"
#include "pannel/referral_model.h"

// The help pages' models as the views make them, on the page's context.

namespace app {

// The FAQ page asks nothing of the panel: it only opens the support chat.
// Not final: its QML registration derives from it.
class FaqPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(FaqPageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)
    // How many questions the page lists ("faqQ1".."faqQ9", each with its
    // "faqA" answer).
    Q_PROPERTY(int count READ count CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static int count() { return 9; }
    // Pushes the support chat above the FAQ page.
    Q_INVOKABLE void contactSupport() const;

private:
    PageContext *_context = nullptr;
};

// The referral page's model; the view starts its first load. Not final:
// its QML registration derives from it.
class RefererPageModel : public pannel::ReferralModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(RefererPageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::ReferralModel::ReferralModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

// The recharge card page's model; the view starts its first load. Not
// final: its QML registration derives from it.
class RechargeCardPageModel : public pannel::RechargeCardsModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(RechargeCardPageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::RechargeCardsModel::RechargeCardsModel;
    void classBegin() override { }
    void componentComplete() override { attach(seamsOf(_context)); }

private:
    PageContext *_context = nullptr;
};

// The signed-in account page's model: profiles go through the controller,
// links open with the desktop's handler. Not final: its QML registration
// derives from it.
class UserInfoContentModel : public pannel::AccountContentModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(UserInfoContentModel)
    // Set from the page the content sits in, which may come after this is
    // made: the seams are taken once both are there.
    Q_PROPERTY(app::PageContext *context READ context WRITE setContext NOTIFY contextChanged REQUIRED)

public:
    using pannel::AccountContentModel::AccountContentModel;
    void classBegin() override { }
    void componentComplete() override;
    [[nodiscard]] PageContext *context() const { return _context; }
    void setContext(PageContext *context);
    // "website", "groupChat" or "download".
    Q_INVOKABLE void openLink(const QString &which) const;

Q_SIGNALS:
    void contextChanged();

private:
    void _attachWhenReady();

    PageContext *_context = nullptr;
    bool _complete = false;
};

} // namespace app

/*
 * Acts on a page's seams the way a page model would, so that tests can call them from QML. Calls
 * that take a context resolve it to that page's navigator, dialogs and messages; where the wanted
 * seam is absent they do nothing or answer false or an empty name. Work that ends later runs in a
 * detached coroutine, which shares ownership of what it awaits, watches the harness through a
 * QPointer, and reports by raising a counter and emitting seamsChanged.
 */
#include "seams_harness.h"

#include <utility>

#include <QtQuick/QQuickItem>

#include "harness_parts.h"
#include "page_context.h"
#include "pannel/choice_model.h"

namespace views_testing {

namespace {

// An object that is not a PageContext is passed on as null, so callers test the navigator, dialogs
// or messages they get before using them.
pannel::PageSeams seamsOf(QObject *context)
{
    return app::seamsOf(qobject_cast<app::PageContext *>(context));
}

QStringList namesOf(const QList<app::PageRoute> &routes)
{
    QStringList names;
    for (const app::PageRoute &route : routes) {
        names.append(route.name);
    }
    return names;
}

} // namespace

SeamsHarness::SeamsHarness(bool dark, QObject *parent) : StackHarness(dark, parent) { }

void SeamsHarness::push(QObject *context, const QString &routeName, const QVariantMap &arguments)
{
    if (const auto navigator = seamsOf(context).navigator) {
        navigator->push(routeName, arguments);
    }
}

void SeamsHarness::pushAndWait(QObject *context, const QString &routeName)
{
    const auto navigator = seamsOf(context).navigator;
    if (!navigator) {
        return;
    }
    // The lambda captures nothing: its parameters are copied into the coroutine frame, whereas
    // captures would be gone with the temporary lambda once the coroutine suspends.
    common::detach([](std::shared_ptr<pannel::Navigator> navigator, QString routeName,
                      QPointer<SeamsHarness> self) -> QCoro::Task<void> {
        co_await navigator->pushAndWait(routeName);
        // The page can outlast the harness; the QPointer is null by then and nothing is counted.
        if (self) {
            ++self->_waitsEnded;
            Q_EMIT self->seamsChanged();
        }
    }(navigator, routeName, QPointer<SeamsHarness>(this)));
}

void SeamsHarness::pop(QObject *context)
{
    if (const auto navigator = seamsOf(context).navigator) {
        navigator->pop();
    }
}

void SeamsHarness::popToFirst(QObject *context)
{
    if (const auto navigator = seamsOf(context).navigator) {
        navigator->popToFirst();
    }
}

bool SeamsHarness::canPop(QObject *context) const
{
    const auto navigator = seamsOf(context).navigator;
    return navigator && navigator->canPop();
}

QString SeamsHarness::topRouteName(QObject *context) const
{
    const auto navigator = seamsOf(context).navigator;
    return navigator ? navigator->topRouteName() : QString();
}

void SeamsHarness::askChoice(QObject *context)
{
    const auto dialogs = seamsOf(context).dialogs;
    if (!dialogs) {
        return;
    }
    auto *model = new pannel::ChoiceModel(u"Unpaid order"_s, u"Deal with this order first."_s, {u"Order 20240101"_s},
                                          {{u"cancel"_s, u"Cancel"_s, false},
                                           {u"cancelContinue"_s, u"Cancel that order"_s, true},
                                           {u"goPay"_s, u"Pay now"_s, false}},
                                          this);
    // Remembered weakly so that destroyDialogModel can delete the model under an open dialog. The
    // harness is the model's parent and deletes it at the latest with itself.
    _dialogModel = model;
    common::detach([](std::shared_ptr<pannel::DialogService> dialogs, pannel::ChoiceModel *model,
                      QPointer<SeamsHarness> self) -> QCoro::Task<void> {
        const std::optional<QString> answer = co_await pannel::askChoice(dialogs, model);
        if (self) {
            // Closing without a choice stores an empty string, which also clears the answer of an
            // earlier question.
            self->_lastChoice = answer.value_or(QString());
            ++self->_dialogsEnded;
            Q_EMIT self->seamsChanged();
        }
    }(dialogs, model, QPointer<SeamsHarness>(this)));
}

void SeamsHarness::openDialog(QObject *context, const QString &name)
{
    const auto dialogs = seamsOf(context).dialogs;
    if (!dialogs) {
        return;
    }
    auto *model = new pannel::ChoiceModel(name, QString(), {}, {}, this);
    _dialogModel = model;
    // The coroutine below gets its own share of this handle, so opening a second dialog replaces
    // the member without ending the wait on the first. closeDialog then reaches the second one.
    _dialog = dialogs->showModal(name, model);
    common::detach([](std::shared_ptr<pannel::DialogHandle> dialog, QPointer<SeamsHarness> self) -> QCoro::Task<void> {
        co_await dialog->closed();
        if (self) {
            ++self->_dialogsEnded;
            Q_EMIT self->seamsChanged();
        }
    }(_dialog, QPointer<SeamsHarness>(this)));
}

// Only asks the handle to close; dialogsEnded goes up in openDialog's coroutine, once closed() has
// finished.
void SeamsHarness::closeDialog()
{
    if (_dialog) {
        _dialog->close();
    }
}

// The QPointer clears itself when the model dies, so a second call deletes null, which does
// nothing.
void SeamsHarness::destroyDialogModel()
{
    delete _dialogModel.data();
}

void SeamsHarness::showMessage(QObject *context, const QString &text, bool isError)
{
    if (const auto messages = seamsOf(context).messages) {
        messages->showMessage(text, isError ? pannel::MessageTone::error : pannel::MessageTone::normal);
    }
}

void SeamsHarness::showStatusMessage(const QString &text)
{
    _parts->messages.message(text);
}

void SeamsHarness::showMessageAfterWait(QObject *context, const QString &text)
{
    const pannel::PageSeams seams = seamsOf(context);
    // The seams are captured by value now, while isShown is asked when the step runs. A second
    // call before finishWait replaces the waiting step.
    _finishWait = [seams, text] {
        if (seams.messages) {
            seams.messages->showMessage(text, pannel::MessageTone::normal);
        }
        return seams.page.isShown();
    };
}

// Takes the step out of the member before running it, so each step runs once. False means either
// that the page is no longer shown or that no step was waiting.
bool SeamsHarness::finishWait()
{
    const auto finish = std::exchange(_finishWait, {});
    return finish ? finish() : false;
}

void SeamsHarness::addPageRoute(const QString &name, const QUrl &url)
{
    const app::PageRouteTable &current = app::pageRouteTable();
    QList<app::PageRoute> pages = current.pages();
    pages.append({name, url.toString()});
    // Built in full before anything is released, because after an earlier call `current` can be
    // the very table that is replaced below. Starting from the current pages also keeps those
    // added before.
    auto table = std::make_unique<app::PageRouteTable>(pages, current.dialogs());
    _parts->routesInstance.reset();
    _parts->routes = std::move(table);
    _parts->routesInstance.emplace(*_parts->routes);
}

// Reads the fallback table rather than the current one, so pages added by addPageRoute do not
// appear.
QStringList SeamsHarness::pageRouteNames() const
{
    return namesOf(app::PageRouteTable::fallbackInstance().pages());
}

QStringList SeamsHarness::dialogRouteNames() const
{
    return namesOf(app::PageRouteTable::fallbackInstance().dialogs());
}

QObject *SeamsHarness::dialogNamed(const QString &name) const
{
    QQuickItem *layer = _parts->root->dialogLayer();
    return layer ? layer->findChild<QObject *>(name) : nullptr;
}

} // namespace views_testing

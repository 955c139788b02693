#include "quick_dialog_service.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "common/common_print.h"
#include "page_routes.h"
#include "root_view.h"
#include "widgets/items/kit_rules.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

class SessionHandle final : public pannel::DialogHandle
{
public:
    explicit SessionHandle(QuickDialogSession *session) : _session(session), _closed(session->closed()) { }

    void close() override
    {
        if (_session) {
            _session->close();
        }
    }
    QCoro::Task<void> closed() override { co_await _closed.future(); }

private:
    QPointer<QuickDialogSession> _session;
    common::Completer<common::Unit> _closed;
};

} // namespace

QuickDialogService::QuickDialogService(QQuickItem *page) : _page(page) { }

std::shared_ptr<pannel::DialogHandle> QuickDialogService::showModal(const QString &dialogName, QObject *model)
{
    return _open(dialogName, model, Opening{});
}

std::shared_ptr<pannel::DialogHandle> QuickDialogService::_open(const QString &dialogName, QObject *model,
                                                                Opening opening)
{
    auto *session = new QuickDialogSession(dialogName, model, _page, std::move(opening.url), opening.drawsLastState);
    auto handle = std::make_shared<SessionHandle>(session);
    session->start();
    return handle;
}

QuickDialogSession::QuickDialogSession(QString name, QObject *model, QQuickItem *page, QUrl url, bool drawsLastState)
    : _name(std::move(name)),
      _url(std::move(url)),
      _drawsLastState(drawsLastState),
      _model(model),
      _page(page),
      _onLayer(page == nullptr)
{
    if (!model) {
        return;
    }
    // The view goes at once: its bindings must not outlive the model.
    connect(model, &QObject::destroyed, this, [this] {
        delete _view.data();
        _finish();
    });
    const int closeRequested = model->metaObject()->indexOfSignal("closeRequested()");
    if (closeRequested >= 0) {
        connect(model, model->metaObject()->method(closeRequested), this,
                metaObject()->method(metaObject()->indexOfSlot("close()")));
    }
}

QQuickItem *QuickDialogSession::_anchor() const
{
    if (!_onLayer) {
        return _page;
    }
    return _root ? _root->dialogLayer() : nullptr;
}

void QuickDialogSession::start()
{
    if (pageRouteTable().isBottomSheet(_name)) {
        // A sheet stacks on its page's navigator and takes no turn on the
        // root's queue: the dialogs it opens itself (a question, the
        // terms) would wait for it otherwise.
        _begin();
        return;
    }
    _root = RootView::installedInstance();
    if (!_root || !_model || !_anchor()) {
        _finish();
        return;
    }
    const QPointer<QuickDialogSession> self(this);
    _turn = _root->requestDialogTurn(RootView::DialogTurn{
        .begin =
            [self] {
        if (self) {
            self->_begin();
        }
        },
        .dropped =
            [self] {
        if (self) {
            self->_root = nullptr;
            delete self->_view.data();
            self->_finish();
        }
        },
    });
    // A turn that began at once and could not show its view ended before
    // its number was known here: it is released now, or every later dialog
    // would wait for it.
    if (_finished && _root) {
        _root->endDialogTurn(_turn);
    }
}

void QuickDialogSession::close()
{
    if (_view && _sheet) {
        // A sheet's own close, which goes through even while it holds
        // itself open against the user's dismissal.
        QMetaObject::invokeMethod(_view, "close", Q_ARG(QVariant, QVariant()));
        return;
    }
    if (!_view) {
        _finish();
        return;
    }
    if (!_drawsLastState) {
        _closeNow();
        return;
    }
    if (_closing) {
        return;
    }
    _closing = true;
    if (!_window || !_window->isExposed()) {
        _closeNow();
        return;
    }
    // Its last state is drawn first.
    connect(_window, &QQuickWindow::frameSwapped, this, &QuickDialogSession::_closeNow, Qt::SingleShotConnection);
    _window->update();
}

void QuickDialogSession::_closeNow()
{
    if (_view) {
        QMetaObject::invokeMethod(_view, "close");
    } else {
        _finish();
    }
}

bool QuickDialogSession::_beginSheet(QQmlEngine *engine, const QUrl &url)
{
    QQuickItem *navigator = widgets::KitRules::navigatorOf(_page);
    if (!navigator) {
        return false;
    }
    // Made and kept by the navigator, like the pages it pushes.
    auto *component = new QQmlComponent(engine, url, QQmlComponent::PreferSynchronous, navigator);
    if (!component->isReady()) {
        common::commonPrint().log(u"sheet "_s + _name + u" cannot open: "_s + component->errorString(),
                                  LogLevel::warning);
        delete component;
        return false;
    }
    QVariant route;
    const QVariantMap properties{{u"model"_s, QVariant::fromValue(_model.data())}};
    QMetaObject::invokeMethod(navigator, "showBottomSheet", Q_RETURN_ARG(QVariant, route),
                              Q_ARG(QVariant, QVariant::fromValue(component)), Q_ARG(QVariant, properties),
                              Q_ARG(QVariant, true), Q_ARG(QVariant, QVariant()));
    QObject *view = route.value<QObject *>();
    if (!view) {
        delete component;
        return false;
    }
    component->setParent(view);
    _sheet = true;
    _view = view;
    // The route destroys itself once it has slid out.
    connect(view, &QObject::destroyed, this, [this] {
        _finish();
        deleteLater();
    });
    return true;
}

void QuickDialogSession::_begin()
{
    QQuickItem *anchor = _anchor();
    QQuickWindow *window = anchor ? anchor->window() : nullptr;
    QQmlEngine *engine = anchor ? qmlEngine(anchor) : nullptr;
    if (_finished || !_model || !window || !engine) {
        _finish();
        return;
    }
    QUrl url = _url.isEmpty() ? pageRouteTable().dialogUrl(_name) : _url;
    if (pageRouteTable().isBottomSheet(_name)) {
        if (url.isEmpty() || !_beginSheet(engine, url)) {
            _finish();
        }
        return;
    }
    QVariantMap properties{{u"model"_s, QVariant::fromValue(_model.data())}};
    if (url.isEmpty()) {
        url = placeholderDialogUrl();
        properties = {{u"dialogName"_s, _name}};
    }
    QQmlComponent component(engine, url, QQmlComponent::PreferSynchronous);
    // Made as QML makes a view in an item (placed in the window, or on the
    // dialog layer, before its bindings run, so its overlay and size follow
    // from there).
    QQuickItem *parent = _onLayer ? anchor : window->contentItem();
    QObject *view = nullptr;
    if (component.isReady()) {
        QMetaObject::invokeMethod(&component, "createObject", Q_RETURN_ARG(QObject *, view), Q_ARG(QObject *, parent),
                                  Q_ARG(QVariantMap, properties));
    }
    const int closedSignal = view ? view->metaObject()->indexOfSignal("closed()") : -1;
    if (closedSignal < 0) {
        common::commonPrint().log(u"dialog "_s + _name + u" cannot open: "_s + component.errorString(),
                                  LogLevel::warning);
        delete view;
        _finish();
        return;
    }
    // Kept by its parent; a view may still destroy() itself once closed.
    QJSEngine::setObjectOwnership(view, QJSEngine::JavaScriptOwnership);
    _view = view;
    _window = window;
    connect(view, view->metaObject()->method(closedSignal), this,
            metaObject()->method(metaObject()->indexOfSlot("_viewClosed()")));
    connect(view, &QObject::destroyed, this, [this] {
        _finish();
        deleteLater();
    });
    QMetaObject::invokeMethod(view, "open");
    // A model that asked to close before its dialog opened: the dialog shows
    // its state for one frame, then closes.
    if (_model->property("hasAskedToClose").toBool()) {
        close();
    }
}

void QuickDialogSession::_viewClosed()
{
    _finish();
}

void QuickDialogSession::_finish()
{
    if (_finished) {
        return;
    }
    _finished = true;
    if (_root && _turn != 0) {
        _root->endDialogTurn(_turn);
    }
    // The session stays while its view does (it is deleted after the
    // signal that closed it); then it goes too.
    if (_view) {
        _view->deleteLater();
    } else {
        deleteLater();
    }
    _closed.safeComplete();
}

} // namespace app

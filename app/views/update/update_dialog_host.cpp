#include "update_dialog_host.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "common/common_print.h"
#include "l10n/generated/app_localizations.h"
#include "root_view.h"
#include "updater/update_progress_dialog.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

const QUrl progressDialogUrl(u"qrc:/Qel/views/update/UpdateProgressDialog.qml"_s);

class ProgressSessionHandle final : public pannel::DialogHandle
{
public:
    explicit ProgressSessionHandle(UpdateProgressSession *session) : _session(session), _closed(session->closed()) { }

    void close() override
    {
        if (_session) {
            _session->close();
        }
    }
    QCoro::Task<void> closed() override { co_await _closed.future(); }

private:
    QPointer<UpdateProgressSession> _session;
    common::Completer<common::Unit> _closed;
};

// A dialog that could not be shown: closed from the start.
class UnshownDialogHandle final : public pannel::DialogHandle
{
public:
    void close() override { }
    QCoro::Task<void> closed() override { co_return; }
};

} // namespace

QCoro::Task<std::optional<QString>> UpdateDialogHost::showMessage(updater::UpdateMessage message)
{
    RootView *root = RootView::installedInstance();
    if (!root) {
        co_return std::nullopt;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    std::optional<QString> second = message.secondAction;
    if (!second && message.cancelable) {
        second = updater::cancelAction;
    }
    auto show = root->showDialog(RootView::Dialog{
        .title = message.title,
        .heading = message.heading,
        .text = message.text,
        .confirmLabel = texts.lookup(message.confirmAction),
        .cancelLabel = second ? texts.lookup(*second) : QString(),
        .warningText = message.warning,
        .dismissible = message.dismissible,
        .forUpdate = true,
    });
    const std::optional<bool> answer = co_await std::move(show);
    if (!answer) {
        co_return std::nullopt;
    }
    co_return *answer ? std::optional<QString>(message.confirmAction) : second;
}

std::shared_ptr<pannel::DialogHandle> UpdateDialogHost::showModal(const QString &dialogName, QObject *model)
{
    auto *progress = qobject_cast<updater::UpdateProgressModel *>(model);
    if (dialogName != updater::updateProgressDialog || !progress) {
        common::commonPrint().log(u"update dialog "_s + dialogName + u" has no view"_s, LogLevel::warning);
        return std::make_shared<UnshownDialogHandle>();
    }
    auto *session = new UpdateProgressSession(progress);
    auto handle = std::make_shared<ProgressSessionHandle>(session);
    session->start();
    return handle;
}

bool UpdateDialogHost::isMounted() const
{
    const RootView *root = RootView::installedInstance();
    return root && root->dialogLayer() && root->dialogLayer()->window();
}

UpdateProgressSession::UpdateProgressSession(updater::UpdateProgressModel *model) : _model(model)
{
    // The view goes at once: its bindings must not outlive the model.
    connect(model, &QObject::destroyed, this, [this] {
        delete _view.data();
        _finish();
    });
    connect(model, &updater::UpdateProgressModel::closeRequested, this, &UpdateProgressSession::close);
}

void UpdateProgressSession::start()
{
    _root = RootView::installedInstance();
    if (!_root || !_model) {
        _finish();
        return;
    }
    const QPointer<UpdateProgressSession> self(this);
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
    // A turn that began and ended inside the request (nothing could be
    // shown) did not know its number yet: it ends here, or it would hold
    // the queue.
    if (_finished && _root) {
        _root->endDialogTurn(_turn);
    }
}

void UpdateProgressSession::close()
{
    if (!_view) {
        _finish();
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
    connect(_window, &QQuickWindow::frameSwapped, this, &UpdateProgressSession::_closeNow, Qt::SingleShotConnection);
    _window->update();
}

void UpdateProgressSession::_closeNow()
{
    if (_view) {
        QMetaObject::invokeMethod(_view, "close");
    } else {
        _finish();
    }
}

void UpdateProgressSession::_begin()
{
    QQuickItem *layer = _root ? _root->dialogLayer() : nullptr;
    QQmlEngine *engine = layer ? qmlEngine(layer) : nullptr;
    if (_finished || !_model || !layer || !layer->window() || !engine) {
        _finish();
        return;
    }
    QQmlComponent component(engine, progressDialogUrl, QQmlComponent::PreferSynchronous);
    QObject *view = component.isReady() ? component.createWithInitialProperties(
                        {{u"model"_s, QVariant::fromValue<QObject *>(_model.data())}}, qmlContext(layer))
                                        : nullptr;
    if (!view) {
        common::commonPrint().log(u"update progress dialog cannot open: "_s + component.errorString(),
                                  LogLevel::warning);
        _finish();
        return;
    }
    // Kept by the layer; the view destroys itself once closed.
    QJSEngine::setObjectOwnership(view, QJSEngine::JavaScriptOwnership);
    view->setParent(layer);
    view->setProperty("parent", QVariant::fromValue<QObject *>(layer));
    _view = view;
    _window = layer->window();
    connect(view, SIGNAL(closed()), this, SLOT(_viewClosed()));
    connect(view, &QObject::destroyed, this, &UpdateProgressSession::_finish);
    QMetaObject::invokeMethod(view, "open");
    // A state already final closes the dialog after its first frame.
    if (_model->hasAskedToClose()) {
        close();
    }
}

void UpdateProgressSession::_viewClosed()
{
    _finish();
}

void UpdateProgressSession::_finish()
{
    if (_finished) {
        return;
    }
    _finished = true;
    if (_root && _turn != 0) {
        _root->endDialogTurn(_turn);
    }
    _closed.safeComplete();
    deleteLater();
}

} // namespace app

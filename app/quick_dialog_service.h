#pragma once

#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include "common/future_ext.h"
#include "pannel/payment_seams.h"
#include "qel_export.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QUrl;

namespace app {

class RootView;

// The dialog seam of a page: each named dialog of the dialog table waits
// its turn on the root's one-dialog queue, then opens over the asking
// page's window (over the root's dialog layer when there is no page) with
// the model as its required `model` property (a name without a view opens a
// placeholder titled with the name). A dialog view is a Popup; whether a tap
// outside closes it is its own choice. A model with a `closeRequested()`
// signal asks for its dialog's close by it. A name the table marks as a
// bottom sheet opens as the kit's bottom sheet route over the page's
// navigator instead (scroll controlled; the content gets `model`; Escape,
// back and the barrier reach it through the navigator). The handle's
// closed() ends when the view closed (closed by the handle or by itself),
// when the model or the view went, when the root went, and at once when
// nothing could be shown (no root, no page, no window).
class QEL_EXPORT QuickDialogService : public virtual pannel::DialogService
{
public:
    // No page: the dialogs open over the root's dialog layer.
    explicit QuickDialogService(QQuickItem *page = nullptr);

    [[nodiscard]] std::shared_ptr<pannel::DialogHandle> showModal(const QString &dialogName, QObject *model) override;

protected:
    // How a dialog of this host opens and closes.
    struct Opening
    {
        // Empty: the dialog table's view for the name.
        QUrl url;
        // A close asked for while the dialog is shown comes after the next
        // frame (at once while the window is not exposed), so its last state
        // is drawn.
        bool drawsLastState = false;
    };
    [[nodiscard]] std::shared_ptr<pannel::DialogHandle> _open(const QString &dialogName, QObject *model,
                                                              Opening opening);

private:
    QPointer<QQuickItem> _page;
};

// One dialog from its request to its close; it deletes itself at the end.
class QuickDialogSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickDialogSession)

public:
    // No page: over the root's dialog layer. An empty url: the dialog
    // table's view for the name.
    QuickDialogSession(QString name, QObject *model, QQuickItem *page, QUrl url = {}, bool drawsLastState = false);

    // Takes a place on the root's queue.
    void start();
    [[nodiscard]] common::Completer<common::Unit> closed() const { return _closed; }

public Q_SLOTS:
    // Closes the view (after its next frame when it draws its last state),
    // or leaves the queue while still waiting.
    void close();

private Q_SLOTS:
    void _viewClosed();
    void _closeNow();

private:
    void _begin();
    // A dialog of the table's bottom sheets: over the page's navigator.
    bool _beginSheet(QQmlEngine *engine, const QUrl &url);
    void _finish();
    [[nodiscard]] QQuickItem *_anchor() const;

    QString _name;
    QUrl _url;
    bool _drawsLastState = false;
    QPointer<QObject> _model;
    QPointer<QQuickItem> _page;
    bool _onLayer = false;
    QPointer<QObject> _view;
    QPointer<QQuickWindow> _window;
    QPointer<RootView> _root;
    bool _sheet = false;
    quint64 _turn = 0;
    bool _closing = false;
    bool _finished = false;
    common::Completer<common::Unit> _closed;
};

} // namespace app

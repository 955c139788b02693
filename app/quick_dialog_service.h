#pragma once

#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include "common/future_ext.h"
#include "pannel/payment_seams.h"

class QQmlEngine;
class QQuickItem;
class QUrl;

namespace app {

class RootView;

// The dialog seam of a page: each named dialog of the dialog table waits
// its turn on the root's one-dialog queue, then opens over the asking
// page's window with the model as its required `model` property (a name
// without a view opens a placeholder titled with the name). A dialog view
// is a Popup; whether a tap outside closes it is its own choice. The
// A name the table marks as a bottom sheet opens as the kit's bottom sheet
// route over the page's navigator instead (scroll controlled; the content
// gets `model`; Escape, back and the barrier reach it through the
// navigator). The
// handle's closed() ends when the view closed (closed by the handle or by
// itself), when the model or the view went, when the root went, and at once
// when nothing could be shown (no root, no page, no window).
class QuickDialogService final : public pannel::DialogService
{
public:
    explicit QuickDialogService(QQuickItem *page);

    [[nodiscard]] std::shared_ptr<pannel::DialogHandle> showModal(const QString &dialogName, QObject *model) override;

private:
    QPointer<QQuickItem> _page;
};

// One dialog from its request to its close; it deletes itself at the end.
class QuickDialogSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickDialogSession)

public:
    QuickDialogSession(QString name, QObject *model, QQuickItem *page);

    // Takes a place on the root's queue.
    void start();
    // Closes the view, or leaves the queue while still waiting.
    void close();
    [[nodiscard]] common::Completer<common::Unit> closed() const { return _closed; }

private Q_SLOTS:
    void _viewClosed();

private:
    void _begin();
    // A dialog of the table's bottom sheets: over the page's navigator.
    bool _beginSheet(QQmlEngine *engine, const QUrl &url);
    void _finish();

    QString _name;
    QPointer<QObject> _model;
    QPointer<QQuickItem> _page;
    QPointer<QObject> _view;
    QPointer<RootView> _root;
    bool _sheet = false;
    quint64 _turn = 0;
    bool _finished = false;
    common::Completer<common::Unit> _closed;
};

} // namespace app

#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "page_context.h"

namespace app {

// The image viewer's actions: save through the save panel, share; a
// failure shows "Download failed" while the viewer still shows.
// Not final: its QML registration derives from it.
class SupportImageViewerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SupportImageViewerModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)
    Q_PROPERTY(QUrl file MEMBER _file REQUIRED)
    Q_PROPERTY(QString name MEMBER _name REQUIRED)

public:
    explicit SupportImageViewerModel(QObject *parent = nullptr) : QObject(parent) { }

    Q_INVOKABLE void save();
    Q_INVOKABLE void share();

private:
    static QCoro::Task<void> _run(pannel::PageSeams seams, QString path, QString name, bool share);

    QPointer<PageContext> _context;
    QUrl _file;
    QString _name;
};

} // namespace app

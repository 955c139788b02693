/*
 * Sets process-wide options that stay in force for the rest of the run.
 */
#include "web_engine_setup.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QtGlobal>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <unistd.h>

namespace runner {

void prepareWebEngine()
{
    // The effective user counts, so a program started set-user-ID root is included.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
}

} // namespace runner

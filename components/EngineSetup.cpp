#include "EngineSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

bool OnlySoftwareOpenGL()
{
#ifdef Q_OS_LINUX
    // Without a DRM render node, Mesa falls back to llvmpipe.
    const QDir dri(QStringLiteral("/dev/dri"));
    return dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
#else
    return false;
#endif
}

void PrepareBrowserEngine()
{
#ifdef Q_OS_UNIX
    // The engine refuses to start as root with its sandbox on; normal users keep it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif

    // With software GL every repaint of a small widget (the clock) recomposites the whole
    // maximised window on the CPU; Qt's software scene graph only repaints what changed.
    if (OnlySoftwareOpenGL())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

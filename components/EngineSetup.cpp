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
    if (OnlySoftwareOpenGL()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Then nothing draws with OpenGL (the engine switches its GPU use off too), yet Qt would still
        // load the software GL driver at start-up, over 100 ms of it. A setting of the user's wins.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
            qputenv("QT_XCB_GL_INTEGRATION", "none");
            // No OpenGL context to share then (the engine's library asks for one as it loads).
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
            return;
        }
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

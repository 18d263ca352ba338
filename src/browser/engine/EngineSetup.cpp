#include "EngineSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVersionNumber>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "Language.h"
#include "StartupLogFilter.h"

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

void KeepToTheSessionBus()
{
#ifdef Q_OS_LINUX
    // Without a session bus, the engine's D-Bus client (and Qt's) would start one through
    // dbus-launch, and that daemon would outlive the program. A bus at the session's usual place
    // is found without an address; where there is none, there stays none.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString bus = runtime.isEmpty() ? QString() : runtime + QStringLiteral("/bus");
    if (!bus.isEmpty() && QFileInfo::exists(bus))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(bus.isEmpty() ? QStringLiteral("/dev/null") : bus));
#endif
}

bool PagesGetFileSystemAccess()
{
    // Qt WebEngine before 6.4.3 frees what its File System Access API grants a page while still
    // listing it: once a page has had a file or folder through it, the program crashes when the
    // page leaves for another address or closes, or is given the same file again.
    return QVersionNumber::fromString(QLatin1String(qWebEngineVersion())) >= QVersionNumber(6, 4, 3);
}

namespace {

// Where the engine cannot give it safely, pages do not get the API; one that looks for it first
// saves through a download instead.
void keepFileSystemAccessOff()
{
    if (PagesGetFileSystemAccess())
        return;
    const QByteArray feature = "FileSystemAccess";
    const QByteArray option = "--disable-blink-features=";
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The engine takes the option's last value only: ours joins the user's list.
    if (const qsizetype at = flags.lastIndexOf(option); at >= 0) {
        const qsizetype list = at + option.size();
        const qsizetype end = flags.indexOf(' ', list);
        if (!flags.mid(list, end < 0 ? -1 : end - list).split(',').contains(feature))
            flags.insert(list, feature + ',');
    } else {
        if (!flags.isEmpty())
            flags += ' ';
        flags += option + feature;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace

void PrepareBrowserEngine()
{
    QStringList expectedLines;
#ifdef Q_OS_UNIX
    // The engine refuses to start as root with its sandbox on; normal users keep it.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        expectedLines << QStringLiteral("Sandboxing disabled by user.");
    }
#endif
    PrepareLanguage();
    KeepToTheSessionBus();
    keepFileSystemAccessOff();

    // Screen readers see the page's content only when the engine is told to build its tree.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");

    // With software GL every repaint of a small widget (the clock) recomposites the whole
    // maximised window on the CPU; Qt's software scene graph only repaints what changed.
    if (OnlySoftwareOpenGL()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Then nothing draws with OpenGL (the engine switches its GPU use off too), yet Qt would still
        // load the software GL driver at start-up, over 100 ms of it. A setting of the user's wins.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    if (qgetenv("QT_XCB_GL_INTEGRATION") == "none") {
        // No OpenGL context to share then (the engine's library asks for one as it loads).
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        // What Qt and the engine then say about the missing OpenGL is that choice, not a fault.
        expectedLines << QStringLiteral("QXcbIntegration: Cannot create platform OpenGL context, "
                                        "neither GLX nor EGL are enabled")
                      << QStringLiteral("No suitable graphics backend found");
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    FilterStartupLog(expectedLines);
}

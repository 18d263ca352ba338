#include "DesktopSession.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler s_previous = nullptr;
bool s_explaining = false;

void explainFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (s_previous)
            s_previous(type, context, message);
        return;
    }
    // In place of Qt's advice to reinstall: its reasons (which platform could not connect) came
    // before, as warnings.
    std::fprintf(stderr, "%s\n", NoDesktopText());
    std::fflush(stderr);
    // Not Qt's abort: nothing crashed, there is only no desktop.
    std::_Exit(1);
}

bool waylandReachable()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.startsWith('/'))
        return QFileInfo::exists(QString::fromLocal8Bit(name));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    const QByteArray socket = runtime + '/' + (name.isEmpty() ? QByteArray("wayland-0") : name);
    return QFileInfo::exists(QString::fromLocal8Bit(socket));
}

} // namespace

const char *NoDesktopText()
{
    return "本程序需要图形桌面会话（X11 或 Wayland），但现在无法连接到桌面。请在桌面会话中启动本程序。\n"
           "This program needs a graphical desktop session (X11 or Wayland) and cannot reach one. "
           "Start it from a desktop session.";
}

bool DesktopSessionMissing()
{
    QByteArrayList platforms = qgetenv("QT_QPA_PLATFORM").split(';');
    platforms.removeAll(QByteArray());
    if (platforms.isEmpty())
        platforms = {"xcb", "wayland"};
    for (const QByteArray &entry : std::as_const(platforms)) {
        // A platform's options follow a colon (xcb:foo=bar).
        const QByteArray platform = entry.split(':').constFirst();
        if (platform == "xcb") {
            if (!qEnvironmentVariableIsEmpty("DISPLAY"))
                return false;
        } else if (platform.startsWith("wayland")) {
            if (waylandReachable())
                return false;
        } else {
            // offscreen, vnc, eglfs, ...: chosen on purpose, Qt's to judge.
            return false;
        }
    }
    return true;
}

void ExplainDesktopFailures(bool on)
{
    if (on == s_explaining)
        return;
    s_explaining = on;
    if (on)
        s_previous = qInstallMessageHandler(explainFatal);
    else
        qInstallMessageHandler(s_previous);
}

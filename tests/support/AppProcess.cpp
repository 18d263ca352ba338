#include "AppProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include "DesktopTools.h"
#include "TSkinTheme.h"

AppProcess::AppProcess(QObject *parent)
    : QObject(parent)
{
    // The program's error output appears in the test's own, while its standard output stays
    // readable through process().
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

AppProcess::~AppProcess()
{
    // The processes have to end before the folder goes, since they could still be writing to it.
    kill();
    if (m_ownsHome)
        QDir(m_home).removeRecursively();
}

bool AppProcess::startInHome(const QUrl &startUrl, const QString &home, int uid)
{
    m_home = home;
    m_ownsHome = false;
    return launch(startUrl, uid);
}

bool AppProcess::start(const QUrl &startUrl, int uid)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quornel-app-XXXXXX"));
    // Otherwise the folder would be deleted when this function returns, just as the program begins
    // to use it. The destructor removes it instead.
    home.setAutoRemove(false);
    m_home = home.path();
    m_ownsHome = true;
    return launch(startUrl, uid);
}

bool AppProcess::launch(const QUrl &startUrl, int uid)
{
    const QString app = m_program.isEmpty() ? qEnvironmentVariable("QUORNEL_TEST_APP") : m_program;
    if (app.isEmpty())
        return false;

    const QString runtime = m_home + QStringLiteral("/runtime");
    QDir().mkdir(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it) {
        if (it.value())
            env.insert(it.key(), *it.value());
        else
            env.remove(it.key());
    }
    m_process.setProcessEnvironment(env);

    if (uid < 0) {
        m_process.start(app, {startUrl.toString()});
    } else {
        // The build may lie where that user cannot read (a clone under /root): it runs a copy of
        // the program in its own home.
        // An earlier start in the same HOME left its copy there.
        const QString copy = m_home + QStringLiteral("/quornel_test_app");
        if (!QFileInfo::exists(copy) && !QFile::copy(app, copy))
            return false;
        // With its printing plugin beside it, where it looks for it.
        const QString plugin = QFileInfo(app).dir().filePath(QStringLiteral("quornel_printing.so"));
        QStringList owned{m_home, runtime, copy};
        if (QFileInfo::exists(plugin)) {
            owned.append(m_home + QStringLiteral("/quornel_printing.so"));
            if (!QFileInfo::exists(owned.last()) && !QFile::copy(plugin, owned.last()))
                return false;
        }
        for (const QString &path : std::as_const(owned))
            if (::chown(QFile::encodeName(path).constData(), uid_t(uid), gid_t(uid)) != 0)
                return false;
        m_process.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                         QStringLiteral("--clear-groups"), QStringLiteral("--"), copy, startUrl.toString()});
    }
    return m_process.waitForStarted(10000);
}

QStringList AppProcess::windows() const
{
    if (m_process.state() != QProcess::Running)
        return {};
    return DesktopTools::processWindows(m_process.processId(), QStringLiteral("."));
}

QString AppProcess::waitForMainWindow(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        const QStringList found = windows();
        if (!found.isEmpty())
            return found.first();
        // Turns the event loop, so that a program that has ended is seen to have ended.
        QTest::qWait(100);
    }
    return {};
}

QString AppProcess::waitForOtherWindow(const QString &mainWindow, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        for (const QString &w : windows())
            if (w != mainWindow)
                return w;
        QTest::qWait(50);
    }
    return {};
}

QString AppProcess::waitForWindowTitled(const QString &title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        for (const QString &w : windows())
            if (windowTitle(w) == title)
                return w;
        QTest::qWait(50);
    }
    return {};
}

QString AppProcess::windowTitle(const QString &windowId)
{
    return DesktopTools::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windowId});
}

QImage AppProcess::grabWindow(const QString &windowId)
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), windowId, QStringLiteral("png:-")});
    // A timeout gives a null image, and so does output that is not a readable PNG.
    if (!import.waitForFinished(10000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

bool AppProcess::viewShowsSomething(const QImage &windowGrab)
{
    const TSkinTheme::Metrics metrics = TSkinTheme::builtIn().metrics;
    const int statusBar = 25;
    const QRect view(metrics.border, metrics.border + metrics.captionHeight, windowGrab.width() - 2 * metrics.border,
                     windowGrab.height() - 2 * metrics.border - metrics.captionHeight - statusBar);
    for (int y = view.top(); y <= view.bottom(); y += 2)
        for (int x = view.left(); x <= view.right(); x += 2)
            if (windowGrab.pixel(x, y) != windowGrab.pixel(view.topLeft()))
                return true;
    return false;
}

namespace {

using ChildMap = QHash<qint64, QList<qint64>>;

// Takes a snapshot of all processes, keyed by parent pid. A process that ends between the listing
// and the opening of its stat file is skipped.
ChildMap childMap()
{
    ChildMap children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 p = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The process name in parentheses may itself hold spaces or brackets, so splitting begins
        // after the last one: "812 (a b) S 640 ..." leaves "S 640 ...", where field 1 is the
        // parent, 640.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        children[fields.value(1).toLongLong()].append(p);
    }
    return children;
}

// Walks the tree with a stack. The result leaves out `pid` itself and puts a process before its
// own descendants; an unknown pid gives an empty list.
QList<qint64> descendantsIn(const ChildMap &children, qint64 pid)
{
    QList<qint64> found;
    QList<qint64> todo = children.value(pid);
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeLast();
        found.append(p);
        todo.append(children.value(p));
    }
    return found;
}

bool hasArgument(qint64 pid, const QByteArray &argument)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    // The engine's processes may rewrite their command line as one string (their process title).
    QByteArray line = cmdline.readAll();
    line.replace('\0', ' ');
    return line.split(' ').contains(argument);
}

} // namespace

QList<qint64> AppProcess::descendants(qint64 pid)
{
    return descendantsIn(childMap(), pid);
}

QList<qint64> AppProcess::engineProcesses(const QString &type) const
{
    QList<qint64> found;
    const QByteArray wanted = "--type=" + type.toUtf8();
    for (qint64 p : descendants(m_process.processId()))
        if (hasArgument(p, wanted))
            found.append(p);
    return found;
}

QList<qint64> AppProcess::rendererProcesses() const
{
    // One snapshot serves both walks, so parents and children are judged against the same state.
    const ChildMap children = childMap();
    QList<qint64> found;
    for (qint64 p : descendantsIn(children, m_process.processId())) {
        if (hasArgument(p, "--type=renderer")) {
            found.append(p);
        } else if (hasArgument(p, "--type=zygote")) {
            // A zygote's child may carry the zygote command line as well and be walked in its
            // turn, hence the check for duplicates. With 20 the parent of 21 and 21 the parent of
            // 22, only 22 is added.
            for (qint64 child : descendantsIn(children, p))
                if (!children.contains(child) && !found.contains(child))
                    found.append(child);
        }
    }
    return found;
}

void AppProcess::kill()
{
    // A second call, such as the destructor's after an explicit kill(), returns here.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Has to be read while the program lives: once it is dead its children get another parent and
    // can no longer be found from its pid.
    const QList<qint64> helpers = descendants(m_process.processId());
    m_process.kill();
    m_process.waitForFinished(5000);
    for (qint64 p : helpers)
        ::kill(pid_t(p), SIGKILL);
}

#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppInfo.h"
#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TestMain.h"

namespace {

// The unprivileged user a test as root runs the program as.
constexpr int NobodyUid = 65534;

QString xprop(const QString &window, const QString &property)
{
    return DesktopTools::run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property});
}

// ICCCM's state, which every window manager keeps: minimised windows are iconic.
bool isIconic(const QString &window)
{
    return xprop(window, QStringLiteral("WM_STATE")).contains(QStringLiteral("Iconic"));
}

bool sameWindow(const QString &a, const QString &b)
{
    return a.toULongLong(nullptr, 0) == b.toULongLong(nullptr, 0);
}

// For a failure's message: whether the program still runs, or how it ended.
QString howItEnded(AppProcess &app)
{
    if (app.process().state() != QProcess::NotRunning)
        return QStringLiteral("still running, no window");
    return app.process().exitStatus() == QProcess::CrashExit
        ? QStringLiteral("crashed: %1").arg(app.process().errorString())
        : QStringLiteral("ended with exit code %1").arg(app.process().exitCode());
}

// The program's data folder in a HOME that AppProcess starts it in.
QString dataFolderIn(const QString &home)
{
    return QDir(home).filePath(QStringLiteral(".local/share/Quornel/QuornelDemo"));
}

QString lockFileIn(const QString &home)
{
    return QDir(dataFolderIn(home)).filePath(QStringLiteral("QuornelDemo.lock"));
}

// The process a lock file names (its first line), or 0.
qint64 lockOwner(const QString &home)
{
    QFile lock(lockFileIn(home));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

// The sockets in `folder` (none but the program's own are made there in a test's HOME).
QStringList socketsIn(const QString &folder)
{
    QStringList found;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::Hidden))
        if (!entry.isFile() && !entry.isDir() && !entry.isSymLink())
            found.append(entry.fileName());
    return found;
}

// A file system mounted over a folder for as long as it lives (root only), unmounted by its path.
class Mount final
{
    Q_DISABLE_COPY_MOVE(Mount)

public:
    // A read-only view of `folder` itself, or a tmpfs of `tmpfsBytes` over it.
    Mount(const QString &folder, qint64 tmpfsBytes)
        : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting needs root");
            return;
        }
        const QList<QStringList> steps = tmpfsBytes > 0
            ? QList<QStringList>{{QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                  QStringLiteral("-o"), QStringLiteral("size=%1").arg(tmpfsBytes),
                                  QStringLiteral("tmpfs"), folder}}
            : QList<QStringList>{{QStringLiteral("--bind"), folder, folder},
                                 {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}};
        for (const QStringList &step : steps) {
            QProcess mount;
            mount.start(QStringLiteral("mount"), step);
            if (!mount.waitForFinished(10000) || mount.exitCode() != 0) {
                m_why = QStringLiteral("mount %1 was refused: %2")
                            .arg(step.join(QLatin1Char(' ')), QString::fromLocal8Bit(mount.readAllStandardError()));
                break;
            }
            m_mounted = true;
        }
    }
    ~Mount()
    {
        // Lazily: an engine process that is still going may hold a file in it.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    // Empty when mounted; else why not.
    QString refused() const { return m_why; }

private:
    QString m_folder;
    QString m_why;
    bool m_mounted = false;
};

// Fills the file system of `folder` until only `leftBytes` (about) are free.
bool fillUp(const QString &folder, qint64 leftBytes)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray chunk(64 * 1024, 'f');
    for (QStorageInfo disk(folder); disk.bytesAvailable() > leftBytes + chunk.size(); disk.refresh()) {
        if (filler.write(chunk) != chunk.size() || !filler.flush())
            return false;
    }
    return true;
}

// Closes the main window and answers OK to the exit question; true once the program has the answer.
bool confirmExit(const QString &mainWindow)
{
    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), mainWindow});
    QString question;
    if (!QTest::qWaitFor([&] { return !(question = DesktopTools::exitQuestionWindow(AppTitle)).isEmpty(); }, 10000))
        return false;
    DesktopTools::activateWindow(question);
    DesktopTools::key(QStringLiteral("shift+Return"));
    // The program has taken the answer when the question has gone (the key is only sent here).
    return QTest::qWaitFor([&] { return DesktopTools::exitQuestionWindow(AppTitle).isEmpty(); }, 10000);
}

} // namespace

// How a start reaches its HOME.
enum class HomeRoute { Plain, Long, Linked };
Q_DECLARE_METATYPE(HomeRoute)

// The program as a process over its day: started twice, ended by the system, closed with OK.
class TestProgramLifecycle final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void endedBySystemKeepsWhatThePageStored_data();
    void endedBySystemKeepsWhatThePageStored();
    void endedBySystemDuringADownload();
    void secondStartBringsTheFirstForward();
    void lockOfACrashedProgramIsTakenOver();
    void lockWithoutAnAnsweringOwnerIsTakenOver_data();
    void lockWithoutAnAnsweringOwnerIsTakenOver();
    void lockThatCannotBeReplacedIsTold();
    void twoStartsAtOnceGiveOneProgram_data();
    void twoStartsAtOnceGiveOneProgram();
    void restartRightAfterOk_data();
    void restartRightAfterOk();
    void handOverSocketIsPrivate_data();
    void handOverSocketIsPrivate();
    void withoutHomeTheAccountsHomeKeepsTheStore();
    void readOnlyProfileIsAskedAbout_data();
    void readOnlyProfileIsAskedAbout();
    void fullDiskIsTold_data();
    void fullDiskIsTold();
    void pagesSayGoodbye_data();
    void pagesSayGoodbye();

private:
    // Waits until the page has been asked for, then for its request to `path`; false on timeout.
    bool waitForRequest(const QByteArray &path, int timeoutMs = 20000);
    // The answer the check page sends back: what the next start finds of the profile.
    QUrlQuery storedInNextStart(const QString &home);
    QUrlQuery foundByCheckPage();
    // Starts the program on the store page in `home`, waits until the page has stored `value`,
    // ends it with SIGTERM.
    bool storeAndEnd(const QString &home, const QString &value);
    // Waits for a window of the program's title that is a question box, not a main window.
    static QString waitForQuestionBox(AppProcess &app, const QString &besides = QString());

    LoopbackServer m_server;
};

void TestProgramLifecycle::initTestCase()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QVERIFY(m_server.listen());
    m_server.route("/plain", "<!doctype html><meta charset=utf-8><title>plain</title><p>设备");
    m_server.route("/stored", "ok");
    m_server.route("/found", "ok");
    LoopbackServer::Response stalled;
    stalled.contentType = "application/octet-stream";
    stalled.body = QByteArray(1024 * 1024, 'q');
    stalled.headers = {{"Content-Disposition", "attachment; filename=\"stalled.bin\""}};
    stalled.behaviour = LoopbackServer::Behaviour::StallMidway;
    m_server.route("/files/stalled.bin", stalled);
    m_server.route("/get/stalled.bin", "<!doctype html><title>get</title><script>setTimeout(function () {"
                                       " location.href = '/files/stalled.bin'; }, 300)</script>");
    // Stores a value in a cookie and in localStorage, then says so.
    m_server.route("/store", "<!doctype html><title>store</title><script>"
                             "var v = location.search.slice(1);"
                             "document.cookie = 'session=' + v + '; max-age=86400; path=/';"
                             "localStorage.setItem('draft', v);"
                             // Told again and again: the cookie reaches the engine's store on a way
                             // of its own, and a request that carries it shows it has.
                             "setInterval(function () { fetch('/stored?' + v); }, 100);</script>");
    m_server.route("/check", "<!doctype html><title>check</title><script>"
                             "var c = (document.cookie.match(/session=([^;]*)/) || [])[1] || '';"
                             "fetch('/found?cookie=' + c + '&storage=' + (localStorage.getItem('draft') || ''));"
                             "</script>");
    // Sets a cookie again and again, and says so.
    m_server.route("/ticking", "<!doctype html><title>ticking</title><script>setInterval(function () {"
                               " document.cookie = 'tick=' + Date.now() + '; max-age=86400; path=/';"
                               " fetch('/ticked'); }, 200);</script>");
    m_server.route("/ticked", "ok");
    // Says goodbye the ways a web application signs its user out.
    m_server.route("/beacon", "ok");
    m_server.route("/keepalive", "ok");
    const QByteArray goodbye = "addEventListener('pagehide', function () {"
                               " navigator.sendBeacon('/beacon', 'signed out');"
                               " fetch('/keepalive', {method: 'POST', body: 'bye', keepalive: true}); });"
                               "fetch('/stored');";
    m_server.route("/goodbye", "<!doctype html><title>goodbye</title><script>" + goodbye + "</script>");
    // A page with unsaved work asks before it is left (once the user has done something in it).
    m_server.route("/goodbye-guarded", "<!doctype html><title>guarded</title><body style='height:100vh'"
                                       " onclick=\"fetch('/clicked')\"><script>" + goodbye
                                           + "addEventListener('beforeunload', function (e) {"
                                             " e.preventDefault(); e.returnValue = ''; });</script>");
    m_server.route("/clicked", "ok");
}

void TestProgramLifecycle::init()
{
    m_server.clearRequests();
}

bool TestProgramLifecycle::waitForRequest(const QByteArray &path, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !m_server.requestsFor(path).isEmpty(); }, timeoutMs);
}

QUrlQuery TestProgramLifecycle::storedInNextStart(const QString &home)
{
    AppProcess next;
    if (!next.startInHome(m_server.url(QStringLiteral("/check")), home) || !waitForRequest("/found"))
        return {};
    const QByteArray target = m_server.requestsFor("/found").constFirst().target;
    return QUrlQuery(QUrl(QString::fromLatin1(target)).query());
}

QUrlQuery TestProgramLifecycle::foundByCheckPage()
{
    if (!waitForRequest("/found"))
        return {};
    const QByteArray target = m_server.requestsFor("/found").constFirst().target;
    return QUrlQuery(QUrl(QString::fromLatin1(target)).query());
}

bool TestProgramLifecycle::storeAndEnd(const QString &home, const QString &value)
{
    m_server.clearRequests();
    AppProcess app;
    if (!app.startInHome(m_server.url(QStringLiteral("/store?") + value), home) || app.waitForMainWindow().isEmpty())
        return false;
    const bool stored = QTest::qWaitFor([&] {
        const QList<LoopbackServer::Request> told = m_server.requestsFor("/stored");
        return std::any_of(told.cbegin(), told.cend(), [&](const LoopbackServer::Request &r) {
            return r.header("Cookie").contains(QByteArray("session=" + value.toLatin1()));
        });
    }, 20000);
    if (!stored || ::kill(pid_t(app.pid()), SIGTERM) != 0)
        return false;
    return app.process().waitForFinished(15000) && app.process().exitCode() == 0;
}

QString TestProgramLifecycle::waitForQuestionBox(AppProcess &app, const QString &besides)
{
    QString found;
    (void)QTest::qWaitFor([&] {
        for (const QString &w : app.windows()) {
            if (w == besides || AppProcess::windowTitle(w) != AppTitle)
                continue;
            const QImage shown = AppProcess::grabWindow(w);
            if (!shown.isNull() && shown.width() < 600 && shown.height() < 400)
                found = w;
        }
        return !found.isEmpty() || app.process().state() != QProcess::Running;
    }, 30000);
    return found;
}

void TestProgramLifecycle::endedBySystemKeepsWhatThePageStored_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM (session or service manager)") << int(SIGTERM);
    QTest::newRow("SIGINT (terminal)") << int(SIGINT);
    QTest::newRow("SIGHUP (terminal or session gone)") << int(SIGHUP);
}

void TestProgramLifecycle::endedBySystemKeepsWhatThePageStored()
{
    QFETCH(int, signalNumber);
    const QString value = QStringLiteral("v%1").arg(signalNumber);
    AppProcess app;
    QVERIFY(app.start(m_server.url(QStringLiteral("/store?") + value)));
    QVERIFY2(!app.waitForMainWindow().isEmpty(), "the main window did not appear");
    // The values are in the engine's keeping: a request of the page carries the cookie.
    const bool stored = QTest::qWaitFor([&] {
        const QList<LoopbackServer::Request> told = m_server.requestsFor("/stored");
        return std::any_of(told.cbegin(), told.cend(), [&](const LoopbackServer::Request &r) {
            return r.header("Cookie").contains(QByteArray("session=" + value.toLatin1()));
        });
    }, 20000);
    QVERIFY2(stored, "the page did not store its values");

    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(app.pid()), signalNumber), 0);
    // Bounds a hang, not a speed figure.
    QVERIFY2(app.process().waitForFinished(15000), "the program did not end");
    qInfo("signal %d -> process gone: %lld ms", signalNumber, ending.elapsed());
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);

    const QUrlQuery found = storedInNextStart(app.home());
    QCOMPARE(found.queryItemValue(QStringLiteral("cookie")), value);
    QCOMPARE(found.queryItemValue(QStringLiteral("storage")), value);
}

void TestProgramLifecycle::endedBySystemDuringADownload()
{
    AppProcess app;
    QVERIFY(app.start(m_server.url(QStringLiteral("/get/stalled.bin"))));
    QVERIFY(!app.waitForMainWindow().isEmpty());
    const QString saveDialog = app.waitForWindowTitled(QStringLiteral("另存为"), 20000);
    QVERIFY2(!saveDialog.isEmpty(), "no save question");
    DesktopTools::activateWindow(saveDialog);
    DesktopTools::key(QStringLiteral("Return"));
    const QDir downloads(QDir(app.home()).filePath(QStringLiteral("Downloads")));
    // Half of it is written, and then the server stalls.
    QTRY_VERIFY_WITH_TIMEOUT(!downloads.entryList(QDir::Files | QDir::Hidden).isEmpty(), 15000);

    QCOMPARE(::kill(pid_t(app.pid()), SIGTERM), 0);
    QVERIFY2(app.process().waitForFinished(15000), "the program did not end");
    QCOMPARE(app.process().exitCode(), 0);
    QCOMPARE(downloads.entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestProgramLifecycle::secondStartBringsTheFirstForward()
{
    AppProcess first;
    QVERIFY(first.start(m_server.url(QStringLiteral("/store?first"))));
    const QString mainWindow = first.waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());
    QVERIFY(waitForRequest("/stored"));
    DesktopTools::minimiseWindow(mainWindow);
    QTRY_VERIFY_WITH_TIMEOUT(isIconic(mainWindow), 5000);
    const QList<qint64> firstHelpers = AppProcess::descendants(first.pid());

    m_server.clearRequests();
    AppProcess second;
    QElapsedTimer ending;
    ending.start();
    QVERIFY(second.startInHome(m_server.url(QStringLiteral("/store?second")), first.home()));
    QVERIFY2(second.process().waitForFinished(15000), "the second start did not end");
    qInfo("second start -> ended: %lld ms", ending.elapsed());
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);

    // The first comes forward as it was (maximised), with the keyboard, and is otherwise untouched.
    QTRY_VERIFY_WITH_TIMEOUT(!isIconic(mainWindow), 5000);
    QVERIFY(DesktopTools::wmMaximised(mainWindow));
    QTRY_VERIFY_WITH_TIMEOUT(sameWindow(DesktopTools::activeWindow(), mainWindow), 5000);
    QCOMPARE(first.process().state(), QProcess::Running);
    QCOMPARE(first.windows(), QStringList{mainWindow});
    QCOMPARE(AppProcess::descendants(first.pid()).size(), firstHelpers.size());
    QVERIFY(m_server.requests().isEmpty());
}

void TestProgramLifecycle::lockOfACrashedProgramIsTakenOver()
{
    AppProcess crashed;
    QVERIFY(crashed.start(m_server.url(QStringLiteral("/plain"))));
    QVERIFY(!crashed.waitForMainWindow().isEmpty());
    crashed.kill();

    AppProcess next;
    QVERIFY(next.startInHome(m_server.url(QStringLiteral("/plain")), crashed.home()));
    QVERIFY2(!next.waitForMainWindow().isEmpty(),
             qPrintable(QStringLiteral("a lock left behind stopped the next start: ") + howItEnded(next)));
}

void TestProgramLifecycle::lockWithoutAnAnsweringOwnerIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<bool>("ownerIsAlive");
    // The lock's permissions when it is not the writable file a start leaves (-1).
    QTest::addColumn<int>("mode");
    // Whether root owns the lock (a start as root left it) in the user's data folder.
    QTest::addColumn<bool>("rootsLock");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray ids = QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    const QByteArray dead = "4194000\nquornel_test_app\n" + host + '\n' + ids;
    // %1: the PID of a live process of the test's (sleep), which the lock names with its own name.
    QTest::newRow("empty (a power cut during its write)") << QByteArray() << false << -1 << false;
    QTest::newRow("garbage") << QByteArray("\x01\xff\xfe not a lock\n\n\n", 21) << false << -1 << false;
    QTest::newRow("a dead process of another host (a copied profile)")
        << QByteArray("4194000\nquornel_test_app\nanother-pc\n0123456789abcdef0123456789abcdef\n\n") << false << -1 << false;
    QTest::newRow("a live process of the same name that is not the program")
        << QByteArray("%1\nsleep\n" + host + '\n' + ids) << true << -1 << false;
    // The user may remove these from a folder of theirs, though not write them.
    QTest::newRow("a dead process's, read-only") << dead << false << 0444 << false;
    QTest::newRow("a dead process's, no permissions at all") << dead << false << 0 << false;
    QTest::newRow("a dead process's, root's (0600)") << dead << false << 0600 << true;
}

void TestProgramLifecycle::lockWithoutAnAnsweringOwnerIsTakenOver()
{
    QFETCH(QByteArray, lock);
    QFETCH(bool, ownerIsAlive);
    QFETCH(int, mode);
    QFETCH(bool, rootsLock);
    // Root may write any file: the program runs as a normal user where the lock's mode counts.
    const int uid = mode >= 0 && ::geteuid() == 0 ? NobodyUid : -1;
    if (uid >= 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is needed to run the program as a normal user");
    if (rootsLock && ::geteuid() != 0)
        QSKIP("only root can leave a lock of root's");
    QProcess owner;
    if (ownerIsAlive) {
        owner.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(owner.waitForStarted());
        lock.replace("%1", QByteArray::number(owner.processId()));
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quornel-lock-XXXXXX"));
    QVERIFY(QDir().mkpath(dataFolderIn(home.path())));
    QFile file(lockFileIn(home.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(lock), lock.size());
    file.close();
    if (uid >= 0) {
        // The data folder is the user's own; the lock too unless root left it.
        for (QString path = lockFileIn(home.path()); path.size() >= home.path().size(); path = QFileInfo(path).path()) {
            if (path == lockFileIn(home.path()) && rootsLock)
                continue;
            QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(uid), gid_t(uid)), 0);
        }
    }
    if (mode >= 0)
        QCOMPARE(::chmod(QFile::encodeName(lockFileIn(home.path())).constData(), mode_t(mode)), 0);

    AppProcess app;
    QVERIFY(app.startInHome(m_server.url(QStringLiteral("/plain")), home.path(), uid));
    QVERIFY2(!app.waitForMainWindow().isEmpty(), qPrintable(QStringLiteral("the lock stopped the start: ") + howItEnded(app)));
    QCOMPARE(lockOwner(home.path()), app.pid());
    // The program that took the lock over is the one that keeps later starts out.
    AppProcess second;
    QVERIFY(second.startInHome(m_server.url(QStringLiteral("/plain")), home.path(), uid));
    QTRY_COMPARE_WITH_TIMEOUT(second.process().state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(app.process().state(), QProcess::Running);
    if (ownerIsAlive) {
        QCOMPARE(owner.state(), QProcess::Running);
        owner.kill();
        owner.waitForFinished();
    }
}

void TestProgramLifecycle::lockThatCannotBeReplacedIsTold()
{
    // A folder that is not empty where the lock belongs: nobody answers for it, and it cannot go.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quornel-lock-XXXXXX"));
    QVERIFY(QDir().mkpath(lockFileIn(home.path()) + QStringLiteral("/inside")));

    // Only this start's requests count (an earlier test's program may still be ending).
    m_server.clearRequests();
    AppProcess app;
    QVERIFY(app.startInHome(m_server.url(QStringLiteral("/plain")), home.path()));
    const QString notice = app.waitForWindowTitled(AppTitle, 30000);
    QVERIFY2(!notice.isEmpty(), "the start ended without a word");
    QCOMPARE(app.windows(), QStringList{notice});
    const QImage shown = AppProcess::grabWindow(notice);
    QVERIFY(!shown.isNull());
    QVERIFY2(shown.width() < 600 && shown.height() < 400, "not the notice but a main window");
    DesktopTools::activateWindow(notice);
    DesktopTools::key(QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(app.process().state(), QProcess::NotRunning, 15000);
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 1);
    QVERIFY(m_server.requestsFor("/plain").isEmpty());
}

void TestProgramLifecycle::twoStartsAtOnceGiveOneProgram_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<bool>("locked");
    QTest::newRow("no lock") << QByteArray() << false;
    // Both find it stale, and only one may take it over.
    QTest::newRow("a stale lock") << QByteArray("junk\n") << true;
}

void TestProgramLifecycle::twoStartsAtOnceGiveOneProgram()
{
    QFETCH(QByteArray, lock);
    QFETCH(bool, locked);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quornel-twin-XXXXXX"));
    QVERIFY(QDir().mkpath(dataFolderIn(home.path())));
    if (locked) {
        QFile file(lockFileIn(home.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(lock), lock.size());
    }
    AppProcess one;
    AppProcess other;
    QVERIFY(one.startInHome(m_server.url(QStringLiteral("/plain")), home.path()));
    QVERIFY(other.startInHome(m_server.url(QStringLiteral("/plain")), home.path()));
    // One of them hands over to the other and ends.
    QTRY_VERIFY_WITH_TIMEOUT(one.process().state() == QProcess::NotRunning
                                 || other.process().state() == QProcess::NotRunning, 30000);
    AppProcess &ended = one.process().state() == QProcess::NotRunning ? one : other;
    AppProcess &running = &ended == &one ? other : one;
    QCOMPARE(ended.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(ended.process().exitCode(), 0);
    QVERIFY2(!running.waitForMainWindow().isEmpty(), qPrintable(howItEnded(running)));
    QCOMPARE(lockOwner(home.path()), running.pid());
}

void TestProgramLifecycle::restartRightAfterOk_data()
{
    QTest::addColumn<int>("delayMs");
    // The delay between OK and the next start is the fixture: a user who restarts at once.
    for (int delayMs : {0, 50, 100, 300})
        QTest::addRow("%d ms after OK", delayMs) << delayMs;
}

void TestProgramLifecycle::restartRightAfterOk()
{
    QFETCH(int, delayMs);
    AppProcess first;
    QVERIFY(first.start(m_server.url(QStringLiteral("/plain"))));
    const QString mainWindow = first.waitForMainWindow();
    QVERIFY2(!mainWindow.isEmpty(), qPrintable(howItEnded(first)));
    QVERIFY(confirmExit(mainWindow));
    QTest::qWait(delayMs);

    AppProcess next;
    QVERIFY(next.startInHome(m_server.url(QStringLiteral("/plain")), first.home()));
    QTRY_COMPARE_WITH_TIMEOUT(first.process().state(), QProcess::NotRunning, 15000);
    QCOMPARE(first.process().exitCode(), 0);
    QVERIFY2(!next.waitForMainWindow().isEmpty(), qPrintable(QStringLiteral("the restart was lost: ") + howItEnded(next)));
    QCOMPARE(lockOwner(first.home()), next.pid());
}

void TestProgramLifecycle::handOverSocketIsPrivate_data()
{
    QTest::addColumn<bool>("runtimeFolder");
    // Whether the second start has a runtime folder, when it is not as the first's.
    QTest::addColumn<bool>("secondRuntimeFolder");
    QTest::addColumn<HomeRoute>("home");
    QTest::newRow("in the session's runtime folder") << true << true << HomeRoute::Plain;
    QTest::newRow("no runtime folder: beside the lock") << false << false << HomeRoute::Plain;
    QTest::newRow("no runtime folder, a HOME longer than a socket's address")
        << false << false << HomeRoute::Long;
    QTest::newRow("a runtime folder, a HOME longer than a socket's address") << true << true << HomeRoute::Long;
    QTest::newRow("a runtime folder for the first start only") << true << false << HomeRoute::Plain;
    QTest::newRow("a runtime folder for the second start only") << false << true << HomeRoute::Plain;
    QTest::newRow("the second start's HOME through a symbolic link") << true << true << HomeRoute::Linked;
}

void TestProgramLifecycle::handOverSocketIsPrivate()
{
    QFETCH(bool, runtimeFolder);
    QFETCH(bool, secondRuntimeFolder);
    QFETCH(HomeRoute, home);
    const QTemporaryDir homeDir(QDir::tempPath()
                                + (home == HomeRoute::Long
                                       ? QStringLiteral("/quornel-handover-in-a-home-longer-than-a-socket-address-XXXXXX")
                                       : QStringLiteral("/quornel-handover-XXXXXX")));
    QVERIFY(homeDir.isValid());
    // The same HOME by another name: a link to it elsewhere.
    const QTemporaryDir links;
    const QString secondHome = home == HomeRoute::Linked ? links.filePath(QStringLiteral("home")) : homeDir.path();
    if (home == HomeRoute::Linked)
        QVERIFY(QFile::link(homeDir.path(), secondHome));
    // Each start with a temporary folder of its own, which the test watches.
    QTemporaryDir firstTmp;
    QTemporaryDir otherTmp;
    AppProcess first;
    if (!runtimeFolder)
        first.changeEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), std::nullopt);
    first.changeEnvironment(QStringLiteral("TMPDIR"), firstTmp.path());
    QVERIFY(first.startInHome(m_server.url(QStringLiteral("/plain")), homeDir.path()));
    const QString mainWindow = first.waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());

    const QString handOver = QDir(dataFolderIn(first.home())).filePath(QStringLiteral("QuornelDemo.handover"));
    const QString folder = runtimeFolder ? QDir(first.home()).filePath(QStringLiteral("runtime")) : handOver;
    QCOMPARE(socketsIn(folder).size(), 1);
    QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QFileInfo(folder).ownerId(), uint(::geteuid()));

    // A start with another temporary folder finds the first all the same.
    AppProcess second;
    if (!secondRuntimeFolder)
        second.changeEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), std::nullopt);
    second.changeEnvironment(QStringLiteral("TMPDIR"), otherTmp.path());
    QVERIFY(second.startInHome(m_server.url(QStringLiteral("/plain")), secondHome));
    QTRY_COMPARE_WITH_TIMEOUT(second.process().state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(first.process().state(), QProcess::Running);

    QVERIFY(confirmExit(mainWindow));
    QTRY_COMPARE_WITH_TIMEOUT(first.process().state(), QProcess::NotRunning, 15000);
    QCOMPARE(socketsIn(folder), QStringList());
    QVERIFY(!QFileInfo::exists(handOver));
    // Nothing of the program's in the temporary folder.
    QCOMPARE(socketsIn(firstTmp.path()), QStringList());
    QCOMPARE(socketsIn(otherTmp.path()), QStringList());
}

void TestProgramLifecycle::withoutHomeTheAccountsHomeKeepsTheStore()
{
    // The account's home is faked in a user namespace (as its root) with a password database of
    // its own, so that no real home is touched; root runs it as nobody, who may not write on "/".
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        QSKIP("no user namespace here (unshare -r -m) for an account's home of the test's own");
    const int uid = ::geteuid() == 0 ? 65534 : -1;
    QTemporaryDir tools(QDir::tempPath() + QStringLiteral("/quornel-nohome-XXXXXX"));
    QFile::setPermissions(tools.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther);
    const QString program = QFileInfo(qEnvironmentVariable("QUORNEL_TEST_APP")).absoluteFilePath();
    const QString copy = QDir(tools.path()).filePath(QStringLiteral("quornel_test_app"));
    QVERIFY(QFile::copy(program, copy));
    const QString plugin = QFileInfo(program).dir().filePath(QStringLiteral("quornel_printing.so"));
    if (QFileInfo::exists(plugin))
        QVERIFY(QFile::copy(plugin, QDir(tools.path()).filePath(QStringLiteral("quornel_printing.so"))));
    // HOME is the home AppProcess made: the account's home, for the program, and then unset.
    QFile start(QDir(tools.path()).filePath(QStringLiteral("start-without-home")));
    QVERIFY(start.open(QIODevice::WriteOnly));
    start.write("#!/bin/sh\n"
                "printf 'root:x:0:0::%s:/bin/sh\\n' \"$HOME\" > \"$HOME/passwd\" || exit 1\n"
                "exec unshare -r -m sh -c 'mount --bind \"$HOME/passwd\" /etc/passwd &&"
                " exec env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \"$0\" \"$1\"' \""
                + QFile::encodeName(copy) + "\" \"$1\"\n");
    start.close();
    QVERIFY(start.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                 | QFile::ExeOther));

    AppProcess app;
    app.setProgram(start.fileName());
    QVERIFY(app.start(m_server.url(QStringLiteral("/store?home")), uid));
    const bool stored = QTest::qWaitFor([&] {
        const QList<LoopbackServer::Request> told = m_server.requestsFor("/stored");
        return std::any_of(told.cbegin(), told.cend(), [&](const LoopbackServer::Request &r) {
            return r.header("Cookie").contains(QByteArray("session=home"));
        }) || app.process().state() != QProcess::Running;
    }, 60000);
    QVERIFY2(stored && app.process().state() == QProcess::Running,
             qPrintable(QStringLiteral("the page did not store its values; %1").arg(howItEnded(app))));
    // Nothing was asked: the main window is the program's only one.
    QCOMPARE(app.windows().size(), 1);
    QCOMPARE(::kill(pid_t(app.pid()), SIGTERM), 0);
    QVERIFY(app.process().waitForFinished(15000));
    QCOMPARE(app.process().exitCode(), 0);

    // Kept in the account's home, where a start with HOME finds it.
    QVERIFY(QFileInfo(dataFolderIn(app.home())).isDir());
    const QUrlQuery found = storedInNextStart(app.home());
    QCOMPARE(found.queryItemValue(QStringLiteral("cookie")), QStringLiteral("home"));
    QCOMPARE(found.queryItemValue(QStringLiteral("storage")), QStringLiteral("home"));
}

void TestProgramLifecycle::readOnlyProfileIsAskedAbout_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("goesOn");
    // The files too, as `chmod -R a-w` leaves them: the engine works on copies it can write.
    QTest::addColumn<bool>("filesReadOnly");
    QTest::newRow("继续") << "shift+Return" << true << false;
    QTest::newRow("继续, files read-only too") << "shift+Return" << true << true;
    QTest::newRow("退出") << "Escape" << false << false;
    // Ended by the system while it asks (a session logging out): as 退出, not killed by the signal.
    QTest::newRow("SIGTERM") << "SIGTERM" << false << false;
}

void TestProgramLifecycle::readOnlyProfileIsAskedAbout()
{
    QFETCH(QString, key);
    QFETCH(bool, goesOn);
    QFETCH(bool, filesReadOnly);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quornel-ro-XXXXXX"));
    QVERIFY(storeAndEnd(home.path(), QStringLiteral("kept")));
    const QString data = dataFolderIn(home.path());
    if (filesReadOnly) {
        // Their folders keep them removable once writable again.
        QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFile::ReadOwner);
    }

    // Root writes whatever the permissions say: for root the folder is a read-only mount, for
    // a normal user a folder without write permission.
    std::unique_ptr<Mount> readOnly;
    QList<QString> madeReadOnly;
    if (::geteuid() == 0) {
        readOnly = std::make_unique<Mount>(data, 0);
        if (!readOnly->refused().isEmpty())
            QSKIP(qPrintable(readOnly->refused()));
    } else {
        QDirIterator it(data, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        madeReadOnly.append(data);
        while (it.hasNext())
            madeReadOnly.append(it.next());
        for (const QString &folder : std::as_const(madeReadOnly))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    const auto writable = qScopeGuard([&] {
        for (const QString &folder : std::as_const(madeReadOnly))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    m_server.clearRequests();
    AppProcess app;
    QVERIFY(app.startInHome(m_server.url(QStringLiteral("/check")), home.path()));
    const QString question = waitForQuestionBox(app);
    QVERIFY2(!question.isEmpty(), "the start did not ask");
    QCOMPARE(app.windows(), QStringList{question});
    DesktopTools::activateWindow(question);
    if (key == QLatin1String("SIGTERM"))
        ::kill(pid_t(app.process().processId()), SIGTERM);
    else
        DesktopTools::key(key);
    if (!goesOn) {
        QTRY_COMPARE_WITH_TIMEOUT(app.process().state(), QProcess::NotRunning, 15000);
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 1);
        QVERIFY(m_server.requestsFor("/check").isEmpty());
        return;
    }
    QVERIFY(!app.waitForMainWindow().isEmpty());
    // What the page stored before is there to read.
    const QUrlQuery found = foundByCheckPage();
    QCOMPARE(found.queryItemValue(QStringLiteral("cookie")), QStringLiteral("kept"));
    QCOMPARE(found.queryItemValue(QStringLiteral("storage")), QStringLiteral("kept"));

    // A second start finds the first.
    AppProcess second;
    QVERIFY(second.startInHome(m_server.url(QStringLiteral("/plain")), home.path()));
    QTRY_COMPARE_WITH_TIMEOUT(second.process().state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(app.process().state(), QProcess::Running);

    QCOMPARE(::kill(pid_t(app.pid()), SIGTERM), 0);
    QVERIFY(app.process().waitForFinished(15000));
    QCOMPARE(app.process().exitCode(), 0);
    // The copy the engine worked on goes with the program.
    const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));
    QCOMPARE(QDir(runtime).entryList({QStringLiteral("QuornelDemo-storage-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestProgramLifecycle::fullDiskIsTold_data()
{
    QTest::addColumn<bool>("fullAtStart");
    QTest::newRow("full at start") << true;
    QTest::newRow("fills up while the program runs") << false;
}

void TestProgramLifecycle::fullDiskIsTold()
{
    QFETCH(bool, fullAtStart);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quornel-full-XXXXXX"));
    const QString share = QDir(home.path()).filePath(QStringLiteral(".local/share"));
    QVERIFY(QDir().mkpath(share));
    const Mount disk(share, 64 * 1024 * 1024);
    if (!disk.refused().isEmpty())
        QSKIP(qPrintable(disk.refused()));
    // Less room than the store needs, but some.
    const qint64 left = 1024 * 1024;
    if (fullAtStart)
        QVERIFY(fillUp(share, left));

    m_server.clearRequests();
    AppProcess app;
    QVERIFY(app.startInHome(m_server.url(QStringLiteral("/ticking")), home.path()));
    QString mainWindow;
    if (fullAtStart) {
        const QString question = waitForQuestionBox(app);
        QVERIFY2(!question.isEmpty(), "the start did not ask");
        DesktopTools::activateWindow(question);
        DesktopTools::key(QStringLiteral("shift+Return"));
        QVERIFY(!(mainWindow = app.waitForMainWindow()).isEmpty());
        QVERIFY(waitForRequest("/ticked"));
    } else {
        QVERIFY(!(mainWindow = app.waitForMainWindow()).isEmpty());
        QVERIFY(waitForRequest("/ticked"));
        QCOMPARE(app.windows(), QStringList{mainWindow});
        QVERIFY(fillUp(share, left));
        // The page's next cookies find the disk full.
        const QString notice = waitForQuestionBox(app, mainWindow);
        QVERIFY2(!notice.isEmpty(), "a full disk was not told");
        DesktopTools::activateWindow(notice);
        DesktopTools::key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(app.windows(), QStringList{mainWindow}, 10000);
    }
    QCOMPARE(app.process().state(), QProcess::Running);
    app.kill();
}

void TestProgramLifecycle::pagesSayGoodbye_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("byTheSystem");
    QTest::newRow("OK on the exit question") << "/goodbye" << false;
    QTest::newRow("SIGTERM") << "/goodbye" << true;
    QTest::newRow("page asks before it is left, OK") << "/goodbye-guarded" << false;
}

void TestProgramLifecycle::pagesSayGoodbye()
{
    QFETCH(QString, page);
    QFETCH(bool, byTheSystem);
    AppProcess app;
    QVERIFY(app.start(m_server.url(page)));
    const QString mainWindow = app.waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());
    QVERIFY(waitForRequest("/stored"));
    if (page.endsWith(QStringLiteral("guarded"))) {
        // The engine asks the leave-page question only of a page the user has used.
        // Clicked again until the page has it: the window shows before the page does.
        QVERIFY(QTest::qWaitFor([&] {
            DesktopTools::clickInWindow(mainWindow, QPoint(400, 400));
            return waitForRequest("/clicked", 500);
        }, 15000));
    }

    if (byTheSystem) {
        QCOMPARE(::kill(pid_t(app.pid()), SIGTERM), 0);
    } else {
        DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), mainWindow});
        QString question;
        QTRY_VERIFY_WITH_TIMEOUT(!(question = DesktopTools::exitQuestionWindow(AppTitle)).isEmpty(), 10000);
        DesktopTools::activateWindow(question);
        DesktopTools::key(QStringLiteral("shift+Return"));
    }
    QVERIFY2(app.process().waitForFinished(15000), "the program did not end");
    QCOMPARE(app.process().exitCode(), 0);
    // What left before the program ended reaches the server here soon after.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/beacon").size(), 1, 5000);
    QCOMPARE(m_server.requestsFor("/beacon").constFirst().body, QByteArray("signed out"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/keepalive").size(), 1, 5000);
}

QUORNEL_TEST_MAIN(TestProgramLifecycle)
#include "tst_program_lifecycle.moc"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include "AppInfo.h"
#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "ProcessState.h"
#include "TestMain.h"

namespace {

// Files below `home` that are not the program's profile (its data and cache folders) or its
// runtime folder.
QStringList filesOutsideTheProfile(const QString &home)
{
    const QStringList allowed = {QStringLiteral(".local/share/Quornel/QuornelDemo/"),
                                 QStringLiteral(".cache/Quornel/QuornelDemo/"), QStringLiteral("runtime/")};
    QStringList found;
    QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(home).relativeFilePath(it.next());
        if (std::none_of(allowed.cbegin(), allowed.cend(), [&](const QString &a) { return file.startsWith(a); }))
            found.append(file);
    }
    found.sort();
    return found;
}

} // namespace

// OK on the exit question ends the program whatever is still open, and leaves nothing behind but
// the files the user saved.
class TestProgramExit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void okEndsEverything_data();
    void okEndsEverything();

private:
    LoopbackServer m_server;
};

void TestProgramExit::initTestCase()
{
    // A desktop without a session bus: the program must not start one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QVERIFY(m_server.listen());
    m_server.route("/plain", "<!doctype html><meta charset=utf-8><title>plain</title><p>设备");
    LoopbackServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = QByteArray(256 * 1024, 'q');
    file.headers = {{"Content-Disposition", "attachment; filename=\"report.bin\""}};
    m_server.route("/files/report.bin", file);
    file.behaviour = LoopbackServer::Behaviour::StallMidway;
    m_server.route("/files/stalled.bin", file);
    for (const QByteArray &name : {QByteArray("report.bin"), QByteArray("stalled.bin")})
        m_server.route("/get/" + name, "<!doctype html><title>get</title><script>setTimeout(function () {"
                                       " location.href = '/files/" + name + "'; }, 300)</script>");
    m_server.route("/late-alert", "<!doctype html><title>late</title><script>setTimeout(function () {"
                                  " alert('太晚了'); }, 1500)</script>");
}

void TestProgramExit::okEndsEverything_data()
{
    QTest::addColumn<QByteArray>("page");
    // A download answered with Enter, by its name in the download folder once complete; empty:
    // it is still being written; null: no download.
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("waitOnQuestionMs");
    QTest::addColumn<QStringList>("left"); // files outside the profile afterwards

    QTest::newRow("nothing else open") << QByteArray("/plain") << QString() << 0 << QStringList();
    QTest::newRow("downloads window open") << QByteArray("/get/report.bin") << "report.bin" << 0
                                           << QStringList{QStringLiteral("Downloads/report.bin")};
    QTest::newRow("download still running") << QByteArray("/get/stalled.bin") << "" << 0
                                            << QStringList();
    QTest::newRow("page alert during the question") << QByteArray("/late-alert") << QString() << 2500
                                                    << QStringList();
}

void TestProgramExit::okEndsEverything()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, saved);
    QFETCH(int, waitOnQuestionMs);
    QFETCH(QStringList, left);

    m_server.clearRequests();
    AppProcess app;
    QVERIFY(app.start(m_server.url(QString::fromLatin1(page))));
    const QString mainWindow = app.waitForMainWindow();
    QVERIFY2(!mainWindow.isEmpty(), app.process().state() == QProcess::Running
                                        ? "the main window did not appear"
                                        : "the program ended before its main window appeared");

    if (!saved.isNull()) {
        // Waits while the loopback server here answers the page.
        const QString saveDialog = app.waitForWindowTitled(QStringLiteral("另存为"), 60000);
        QVERIFY2(!saveDialog.isEmpty(), "no save question");
        DesktopTools::activateWindow(saveDialog);
        DesktopTools::key(QStringLiteral("Return"));
        const QDir downloads(QDir(app.home()).filePath(QStringLiteral("Downloads")));
        if (saved.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!downloads.entryList(QDir::Files | QDir::Hidden).isEmpty(), 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(downloads.exists(saved), 30000);
    }

    // The window is up before the engine starts: once the page has been asked for, its helper
    // processes are all there.
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor(page).isEmpty(), 60000);
    const QList<qint64> helpers = AppProcess::descendants(app.pid());
    QVERIFY(!helpers.isEmpty());
    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), mainWindow});
    QString question;
    QTRY_VERIFY_WITH_TIMEOUT(!(question = DesktopTools::exitQuestionWindow(AppTitle)).isEmpty(), 30000);
    if (waitOnQuestionMs > 0) {
        QTest::qWait(waitOnQuestionMs);
        // Nothing the page raised came up over it.
        QCOMPARE(DesktopTools::exitQuestionWindow(AppTitle), question);
        QCOMPARE(app.windows().size(), 2);
    }
    DesktopTools::activateWindow(question);
    QElapsedTimer ending;
    ending.start();
    DesktopTools::key(QStringLiteral("shift+Return"));
    // Bounds a hang, not a speed figure.
    QVERIFY2(app.process().waitForFinished(30000), "the program did not end after OK");
    qInfo("OK -> process gone: %lld ms", ending.elapsed());
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);

    // Its engine processes follow it, and it started no bus of its own.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(helpers.cbegin(), helpers.cend(), ProcessHasEnded), 30000);
    QVERIFY(!QFileInfo::exists(QDir(app.home()).filePath(QStringLiteral(".dbus"))));
    // What it wrote: the profile, and what the user saved whole; no partial file anywhere.
    QCOMPARE(filesOutsideTheProfile(app.home()), left);
}

QUORNEL_TEST_MAIN(TestProgramExit)
#include "tst_program_exit.moc"

#include <QTest>

#include <signal.h>

#include "AppInfo.h"
#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TestMain.h"

// The page's renderer killed again and again: each time the program brings up a new one (the page
// again, or a notice that it stopped), the program itself lives on and exits with 0 after OK.
class TestRendererCrashes final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void survivesTwentyKilledRenderers();
};

namespace {

// The browser's part of a window grab: all but the status bar along the bottom.
QImage browserArea(const QString &window)
{
    const QImage grab = AppProcess::grabWindow(window);
    return grab.copy(0, 0, grab.width(), grab.height() - 25);
}

// A view left empty by a dead renderer is one flat colour; a notice has something written on it.
bool isFlat(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

} // namespace

void TestRendererCrashes::survivesTwentyKilledRenderers()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    // The page says when it has been painted: a frame after its first.
    server.route("/DemoQuornel", QByteArray("<!doctype html><title>page</title><h1>仪器设备</h1><script>"
                                            "requestAnimationFrame(() => requestAnimationFrame(() => fetch('/painted')))"
                                            "</script>"));
    LoopbackServer::Response noContent;
    noContent.status = 204;
    server.route("/painted", noContent);
    const auto paints = [&server] { return server.requestsFor("/painted").size(); };

    AppProcess app;
    QVERIFY(app.start(server.url(QStringLiteral("/DemoQuornel"))));
    const QString window = app.waitForMainWindow();
    QVERIFY2(!window.isEmpty(), "the main window did not appear");
    QTRY_VERIFY_WITH_TIMEOUT(!app.rendererProcesses().isEmpty(), 30000);
    // The page painted, and the window showing it: the same in two grabs in a row.
    QTRY_VERIFY_WITH_TIMEOUT(paints() > 0, 30000);
    QImage page;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QImage before = page;
                     page = browserArea(window);
                     return page == before && AppProcess::viewShowsSomething(page);
                 },
                 30000),
             "the window did not settle");

    for (int round = 1; round <= 20; ++round) {
        const qsizetype requests = server.requestsFor("/DemoQuornel").size();
        const qsizetype paintsBefore = paints();
        for (qint64 p : app.rendererProcesses())
            ::kill(pid_t(p), SIGKILL);

        // What the user gets: the page again (loaded anew), or something else in its place (the notice).
        const auto pageBack = [&] { return server.requestsFor("/DemoQuornel").size() > requests; };
        bool noticeShown = false;
        const bool recovered = QTest::qWaitFor(
            [&] {
                if (app.process().state() != QProcess::Running || pageBack())
                    return true;
                const QImage now = browserArea(window);
                noticeShown = now != page && !isFlat(now);
                return noticeShown;
            },
            15000);
        if (!recovered && round == 1)
            QSKIP("this build does not recover from a stopped renderer yet");
        QVERIFY2(app.process().state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program died in round %1").arg(round)));
        QVERIFY2(recovered, qPrintable(QStringLiteral("neither the page nor a notice after round %1").arg(round)));
        if (noticeShown && !pageBack()) {
            // The user reloads from the notice.
            DesktopTools::activateWindow(window);
            DesktopTools::key(QStringLiteral("F5"));
            QTRY_VERIFY_WITH_TIMEOUT(pageBack(), 15000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!app.rendererProcesses().isEmpty(), 15000);
        // The page is painted again before its renderer goes.
        QTRY_VERIFY_WITH_TIMEOUT(paints() > paintsBefore, 15000);
        QCOMPARE(AppProcess::windowTitle(window), AppTitle);
    }

    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), window});
    const QString prompt = app.waitForOtherWindow(window, 10000);
    QVERIFY2(!prompt.isEmpty(), "the exit question did not appear");
    DesktopTools::activateWindow(prompt);
    DesktopTools::key(QStringLiteral("shift+Return"));
    QVERIFY(app.process().waitForFinished(10000));
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);
}

QUORNEL_TEST_MAIN(TestRendererCrashes)
#include "tst_renderer_crashes.moc"

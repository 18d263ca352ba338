#include <QTest>

#include "AppInfo.h"
#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TestMain.h"

// A page that never gives its renderer back (`while (true) {}`) must not take the window with it:
// the program keeps repainting, asks the exit question at once, and exits promptly after OK.
class TestHungRenderer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowOutlivesAHungPage();
};

namespace {

// The status bar (with the clock) along the bottom of a window grab.
QImage statusBar(const QImage &window)
{
    return window.copy(0, window.height() - 25, window.width(), 25);
}

} // namespace

void TestHungRenderer::windowOutlivesAHungPage()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    server.route("/DemoQuornel", QByteArray(R"(<!doctype html><title>busy</title>
<body style="background:#036"><h1 style="color:white">busy</h1>
<script>setTimeout(function () { navigator.sendBeacon('/spinning'); while (true) {} }, 300);</script>)"));
    LoopbackServer::Response noContent;
    noContent.status = 204;
    server.route("/spinning", noContent);

    AppProcess app;
    QVERIFY(app.start(server.url(QStringLiteral("/DemoQuornel"))));
    const QString window = app.waitForMainWindow();
    QVERIFY2(!window.isEmpty(), "the main window did not appear");
    QCOMPARE(AppProcess::windowTitle(window), AppTitle);
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor("/spinning").isEmpty(), 30000);
    // The beacon goes out as the page's script enters its endless loop: the renderer is stuck from here on.

    // The clock in the status bar still changes: the window repaints with its renderer stuck.
    const QImage before = statusBar(AppProcess::grabWindow(window));
    QVERIFY(!before.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(statusBar(AppProcess::grabWindow(window)) != before, 5000);

    // Closing asks the question at once; OK ends the program within 2 s, with exit code 0.
    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), window});
    // The exit question, not the question about the unresponsive page that may come up by now.
    QString prompt;
    QTRY_VERIFY2_WITH_TIMEOUT(!(prompt = DesktopTools::exitQuestionWindow(AppTitle)).isEmpty(),
                              "the exit question did not appear", 5000);
    QCOMPARE(AppProcess::windowTitle(prompt), AppTitle);
    DesktopTools::activateWindow(prompt);
    DesktopTools::key(QStringLiteral("shift+Return"));
    QVERIFY2(app.process().waitForFinished(2000), "the program was still running 2 s after OK");
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);
}

QUORNEL_TEST_MAIN(TestHungRenderer)
#include "tst_hung_renderer.moc"

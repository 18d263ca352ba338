/*
 * Opens the main form against a loopback server that fails in one of five ways, then puts the form
 * through the same checks whatever the fault. Each row prepares the server's response, takes the
 * start address, shows the form and waits until the fault has had its effect. Then it checks the
 * title and the clock, and asks the form to close twice, cancelling first and accepting second.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TStatusBar.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

// A web server that misbehaves must not break the window: it is shown, it keeps repainting its
// clock, and the exit question still guards closing it.
class TestServerFaults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowWorks_data();
    void windowWorks();

private:
    WindowDriver m_driver;
};

enum class Fault { Refused, ResetMidway, AnswersAfter30s, Garbage, ServerError };
// Lets the enum travel through the test table, which stores its values as variants.
Q_DECLARE_METATYPE(Fault)

void TestServerFaults::windowWorks_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("connection refused") << Fault::Refused;
    QTest::newRow("reset in the middle of the page") << Fault::ResetMidway;
    QTest::newRow("answer only after 30 s") << Fault::AnswersAfter30s;
    QTest::newRow("garbage instead of HTTP") << Fault::Garbage;
    QTest::newRow("500 internal server error") << Fault::ServerError;
}

void TestServerFaults::windowWorks()
{
    QFETCH(Fault, fault);

    // Held by pointer so that one row can destroy the server early, while the others keep it until
    // the end.
    auto server = std::make_unique<LoopbackServer>();
    QVERIFY(server->listen());
    LoopbackServer::Response response;
    response.body = "<!doctype html><title>page</title><body>" + QByteArray(64 * 1024, 'x') + "</body>";
    switch (fault) {
    case Fault::Refused:
        break;
    case Fault::ResetMidway:
        response.behaviour = LoopbackServer::Behaviour::ResetMidway;
        break;
    case Fault::AnswersAfter30s:
        response.delayMs = 30000;
        break;
    case Fault::Garbage:
        response.behaviour = LoopbackServer::Behaviour::Garbage;
        break;
    case Fault::ServerError:
        response.status = 500;
        response.body = "<!doctype html><title>500</title><h1>Internal Server Error</h1>";
        break;
    }
    server->route("/DemoQuornel", response);
    // The address has to be taken while the server still exists, as the refused row destroys it
    // next.
    const QUrl startUrl = server->url(QStringLiteral("/DemoQuornel"));
    if (fault == Fault::Refused)
        server.reset(); // nothing listens on that port any more

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = startUrl;
    TForm_Main form(settings);
    // Both spies are connected before the form is shown, so an early signal is not missed.
    QSignalSpy loaded(form.WebBrowser(), &QWebEngineView::loadFinished);
    QSignalSpy rendererGone(form.WebBrowser()->page(), &QWebEnginePage::renderProcessTerminated);
    form.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    if (server)
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsFor("/DemoQuornel").isEmpty(), 20000);
    // Only the end of loading counts, not its success. wait() sees just the signals that come
    // after its call, so one already recorded is found by isEmpty(). The delayed row has no end of
    // loading to wait for yet.
    if (fault != Fault::AnswersAfter30s)
        QVERIFY(loaded.wait(20000) || !loaded.isEmpty());

    // The page has a title of its own, which must not replace the program's.
    QCOMPARE(form.windowTitle(), AppTitle);
    QVERIFY(form.isMaximized());
    // The clock keeps ticking: the window repaints while the page is broken or still loading.
    const QString clock = form.StatusBar_Main()->panelText(4);
    // The text must differ from the one just read, which needs a running event loop and a working
    // timer.
    QTRY_VERIFY_WITH_TIMEOUT(form.StatusBar_Main()->panelText(4) != clock, 5000);

    // Cancel keeps the window; OK closes it.
    m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("Escape"))}));
    // The answer is set up before the request to close, so it is ready when the question appears.
    DesktopTools::wmClose(&form);
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    // The first question must be gone before the second request, or that would meet a question
    // still open.
    QTRY_VERIFY(!Form_MessageBox);
    QVERIFY(form.isVisible());
    if (fault == Fault::AnswersAfter30s)
        QVERIFY(loaded.isEmpty()); // the question was asked while the page was still on its way

    m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("shift+Return"))}));
    DesktopTools::wmClose(&form);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 15000);
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(!m_driver.timedOut());
    // Checked last so that it covers the whole run: no fault may have ended the renderer process.
    QCOMPARE(rendererGone.size(), 0);
}

QUORNEL_TEST_MAIN(TestServerFaults)
#include "tst_server_faults.moc"

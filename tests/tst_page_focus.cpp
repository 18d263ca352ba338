#include <QTest>
#include <memory>

#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TestMain.h"

// The keyboard is in the page from the start, without a click, and comes back to it when a window
// over it goes. Driven on the real program with the real keyboard: F5, the page's own key, reloads it.
class TestPageFocus final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysReachThePage_data();
    void keysReachThePage();
};

enum class Before { Nothing, ExitQuestionCancelled, PageAlertAnswered, ErrorPage };
Q_DECLARE_METATYPE(Before)

void TestPageFocus::keysReachThePage_data()
{
    QTest::addColumn<Before>("before");

    QTest::newRow("at start") << Before::Nothing;
    QTest::newRow("after Cancel in the exit question") << Before::ExitQuestionCancelled;
    QTest::newRow("after the page's alert") << Before::PageAlertAnswered;
    QTest::newRow("F5 on the engine's error page at start") << Before::ErrorPage;
}

void TestPageFocus::keysReachThePage()
{
    QFETCH(Before, before);

    auto server = std::make_unique<LoopbackServer>();
    QVERIFY(server->listen());
    const quint16 port = server->port();
    QByteArray page = "<!doctype html><title>page</title><p>page";
    if (before == Before::PageAlertAnswered)
        page += "<script>if (!sessionStorage.asked) { sessionStorage.asked = 1; alert('提示'); }</script>";
    page += "<script>onload = () => fetch('/ready');</script>";
    server->route("/DemoQuornel", page);
    LoopbackServer::Response garbage;
    garbage.behaviour = LoopbackServer::Behaviour::Garbage;
    if (before == Before::ErrorPage) {
        // Nothing listens at first: the engine shows its error page for a refused connection. Then
        // the server answers with what is not HTTP, an error page again, which is not tried again.
        server->route("/DemoQuornel", garbage);
        server.reset();
    }

    AppProcess app;
    QVERIFY(app.start(QUrl(QStringLiteral("http://127.0.0.1:%1/DemoQuornel").arg(port))));
    const QString window = app.waitForMainWindow();
    QVERIFY2(!window.isEmpty(), "the main window did not appear");

    switch (before) {
    case Before::Nothing:
    case Before::ExitQuestionCancelled:
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsFor("/ready").isEmpty(), 30000);
        break;
    case Before::PageAlertAnswered:
        break;
    case Before::ErrorPage:
        // The refused first load: the error page in the view.
        QTRY_VERIFY_WITH_TIMEOUT(AppProcess::viewShowsSomething(AppProcess::grabWindow(window)), 30000);
        server = std::make_unique<LoopbackServer>();
        QVERIFY(server->listen(port));
        server->route("/DemoQuornel", garbage);
        break;
    }
    switch (before) {
    case Before::Nothing:
        break;
    case Before::ExitQuestionCancelled: {
        DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), window});
        const QString prompt = app.waitForOtherWindow(window, 10000);
        QVERIFY2(!prompt.isEmpty(), "the exit question did not appear");
        DesktopTools::activateWindow(prompt);
        DesktopTools::key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(app.windows().size(), 1, 10000);
        break;
    }
    case Before::PageAlertAnswered: {
        // The server answers only while events are processed: no blocking wait for the window.
        QTRY_COMPARE_WITH_TIMEOUT(app.windows().size(), 2, 30000);
        DesktopTools::activateWindow(app.windows().constLast());
        DesktopTools::key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(app.windows().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsFor("/ready").isEmpty(), 30000);
        break;
    }
    case Before::ErrorPage:
        // Back by itself, the page got an answer that is not asked again.
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsFor("/DemoQuornel").isEmpty(), 40000);
        break;
    }

    // The window has the desktop's keyboard, as a newly opened window or the window below a
    // closed one has; nothing has clicked into the page or activated the window again (a window
    // activated again hands its keyboard to its first widget that takes it, which hides the fault).
    QTRY_COMPARE_WITH_TIMEOUT(DesktopTools::focusedWindow(),
                              window, 10000);
    const qsizetype requests = server->requestsFor("/DemoQuornel").size();
    // Pressed until it works: the page may still be on its way when the first press comes.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     DesktopTools::key(QStringLiteral("F5"));
                     return QTest::qWaitFor([&] { return server->requestsFor("/DemoQuornel").size() > requests; },
                                            500);
                 },
                 10000),
             "F5 did not reach the page");
    QCOMPARE(app.process().state(), QProcess::Running);
}

QUORNEL_TEST_MAIN(TestPageFocus)
#include "tst_page_focus.moc"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TBrowserFeatures.h"
#include "TEmbeddedWB.h"
#include "TPageHangWatch.h"
#include "TStatusBar.h"
#include "TUnresponsiveDialog.h"
#include "TestMain.h"

// A page whose script keeps its renderer busy gets the browser's question after 10 s: 等待 keeps
// waiting, 重新加载 loads it again in a new renderer, and the question goes by itself once the page
// answers again. The window goes on working throughout.
class TestPageUnresponsive final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void question_data();
    void question();

private:
    LoopbackServer m_server;
};

enum class Answer { None, Wait, Reload };
Q_DECLARE_METATYPE(Answer)

void TestPageUnresponsive::initTestCase()
{
    QVERIFY(m_server.listen());
    LoopbackServer::Response noContent;
    noContent.status = 204;
    m_server.route("/busy", noContent);
}

void TestPageUnresponsive::question_data()
{
    QTest::addColumn<int>("busyMs"); // 0: for ever
    QTest::addColumn<Answer>("answer");

    QTest::newRow("goes when the page answers again") << 16000 << Answer::None;
    QTest::newRow("等待 keeps waiting") << 16000 << Answer::Wait;
    QTest::newRow("重新加载 loads the page again") << 0 << Answer::Reload;
}

void TestPageUnresponsive::question()
{
    QFETCH(int, busyMs);
    QFETCH(Answer, answer);

    // Busy only on its first load: loaded again, the page answers.
    m_server.route("/DemoQuornel",
                   QStringLiteral("<!doctype html><title>page</title><p>page<script>"
                                  "if (!sessionStorage.busy) { sessionStorage.busy = 1;"
                                  " setTimeout(() => { navigator.sendBeacon('/busy');"
                                  " const end = Date.now() + %1; while (%2 || Date.now() < end) {} }, 300); }"
                                  "</script>")
                       .arg(busyMs)
                       .arg(busyMs ? QStringLiteral("false") : QStringLiteral("true"))
                       .toUtf8());
    m_server.clearRequests();
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/DemoQuornel")));
    QVERIFY(form);
    TEmbeddedWB *browser = form->WebBrowser();
    auto *watch = browser->findChild<TPageHangWatch *>();
    QVERIFY(watch);
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor("/busy").isEmpty(), 15000);
    QElapsedTimer busy;
    busy.start();

    // Not before the page has kept its renderer for the whole time.
    QTRY_VERIFY_WITH_TIMEOUT(watch->question() && watch->question()->isVisible(), 30000);
    QVERIFY(busy.elapsed() >= TPageHangWatch::UnresponsiveAfterMs);
    TUnresponsiveDialog *question = watch->question();
    QCOMPARE(question->windowTitle(), AppTitle);
    QCOMPARE(question->Button_Wait()->text(), QStringLiteral("等待"));
    QCOMPARE(question->Button_Reload()->text(), QStringLiteral("重新加载"));
    // The window goes on working: its clock ticks.
    const QString clock = form->StatusBar_Main()->panelText(4);
    QTRY_VERIFY_WITH_TIMEOUT(form->StatusBar_Main()->panelText(4) != clock, 3000);

    switch (answer) {
    case Answer::None:
        // The page answers again: the question goes by itself, and the page was not loaded again.
        QTRY_VERIFY_WITH_TIMEOUT(!watch->question(), 20000);
        QCOMPARE(m_server.requestsFor("/DemoQuornel").size(), 1);
        break;
    case Answer::Wait:
        QTRY_VERIFY(QTest::qWaitForWindowActive(question));
        DesktopTools::click(BrowserFixture::centreOf(question->Button_Wait()));
        QTRY_VERIFY(!watch->question());
        // The page keeps its renderer and its document: once it is done, it answers.
        QCOMPARE(BrowserFixture::evaluate(browser->page(), QStringLiteral("sessionStorage.busy")).toString(),
                 QStringLiteral("1"));
        QCOMPARE(m_server.requestsFor("/DemoQuornel").size(), 1);
        QVERIFY(!watch->question());
        break;
    case Answer::Reload: {
        QTRY_VERIFY(QTest::qWaitForWindowActive(question));
        const qint64 stuck = browser->page()->renderProcessPid();
        DesktopTools::click(BrowserFixture::centreOf(question->Button_Reload()));
        QTRY_VERIFY(!watch->question());
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/DemoQuornel").size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(BrowserFixture::evaluate(browser->page(), QStringLiteral("document.title")).toString(),
                                  QStringLiteral("page"), 20000);
        QVERIFY(browser->page()->renderProcessPid() != stuck);
        break;
    }
    }
}

QUORNEL_TEST_MAIN(TestPageUnresponsive)
#include "tst_page_unresponsive.moc"

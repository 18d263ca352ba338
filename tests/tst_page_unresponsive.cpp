#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TBrowserFeatures.h"
#include "TEmbeddedWB.h"
#include "TInputDelay.h"
#include "TPageHangWatch.h"
#include "TStatusBar.h"
#include "TUnresponsiveDialog.h"
#include "TestMain.h"

// A page whose script keeps its renderer busy gets the browser's question after 10 s: 等待 keeps
// waiting (and the question comes back only after as long again), 重新加载 loads it again in a new
// renderer, and the question goes by itself once the page answers again. The window goes on working
// throughout. A page where nothing happens is not watched; one that hangs on the user's click or key
// is; and the question does not take the keyboard from a user who is typing into the page.
class TestPageUnresponsive final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void question_data();
    void question();
    void hangOnInput_data();
    void hangOnInput();

private:
    LoopbackServer m_server;
};

enum class Answer { None, Wait, WaitTwice, Reload };

namespace {

// Its buttons take input once it has been on screen a moment.
bool takesInput(QWidget *question)
{
    auto *delay = question->findChild<TInputDelay *>();
    return delay && delay->isOver();
}

} // namespace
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
    QTest::newRow("after 等待, asked again only after as long again") << 0 << Answer::WaitTwice;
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
        QTRY_VERIFY(takesInput(question));
        DesktopTools::click(BrowserFixture::centreOf(question->Button_Wait()));
        QTRY_VERIFY(!watch->question());
        // The page keeps its renderer and its document: once it is done, it answers.
        QCOMPARE(BrowserFixture::evaluate(browser->page(), QStringLiteral("sessionStorage.busy")).toString(),
                 QStringLiteral("1"));
        QCOMPARE(m_server.requestsFor("/DemoQuornel").size(), 1);
        QVERIFY(!watch->question());
        break;
    case Answer::WaitTwice: {
        QTRY_VERIFY(QTest::qWaitForWindowActive(question));
        QTRY_VERIFY(takesInput(question));
        // Answered a while after it came: asked again not after the usual time, but after as long
        // again as the page has hung by then.
        QTRY_VERIFY_WITH_TIMEOUT(watch->unansweredForMs() >= TPageHangWatch::UnresponsiveAfterMs * 3 / 2, 30000);
        const qint64 hung = watch->unansweredForMs();
        DesktopTools::click(BrowserFixture::centreOf(question->Button_Wait()));
        QElapsedTimer waited;
        waited.start();
        QTRY_VERIFY(!watch->question());
        QTRY_VERIFY_WITH_TIMEOUT(watch->question() && watch->question()->isVisible(), 90000);
        QVERIFY2(waited.elapsed() >= hung, qPrintable(QStringLiteral("asked again %1 ms after 等待, hung %2 ms before")
                                                         .arg(waited.elapsed()).arg(hung)));
        question = watch->question();
        QTRY_VERIFY(takesInput(question));
        DesktopTools::click(BrowserFixture::centreOf(question->Button_Reload()));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/DemoQuornel").size(), 2, 20000);
        break;
    }
    case Answer::Reload: {
        QTRY_VERIFY(QTest::qWaitForWindowActive(question));
        QTRY_VERIFY(takesInput(question));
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

void TestPageUnresponsive::hangOnInput_data()
{
    QTest::addColumn<bool>("typing"); // false: a click

    QTest::newRow("a click") << false;
    QTest::newRow("typing") << true;
}

// The page is watched only while something happens: still, it is asked nothing; the user's key or
// click that it does not answer brings the question. Over a user who types on, the question comes
// without the keyboard, and what is typed goes on to the page, never to the question.
void TestPageUnresponsive::hangOnInput()
{
    QFETCH(bool, typing);

    // The page hangs for a while on the click or on the key h, then answers again.
    m_server.route("/DemoQuornel", QByteArray("<!doctype html><title>page</title>"
                                              "<input id=field autofocus style='position:fixed;left:0;top:0;width:100%;height:100%;font-size:40px'>"
                                              "<script>const hang = () => { const end = Date.now() + 22000;"
                                              " while (Date.now() < end) {} };"
                                              "field.onkeydown = e => { if (e.key === 'h') hang(); };")
                       + (typing ? "" : "field.onclick = () => { if (field.value) hang(); };") + "</script>");
    m_server.clearRequests();
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/DemoQuornel")));
    QVERIFY(form);
    TEmbeddedWB *browser = form->WebBrowser();
    auto *watch = browser->findChild<TPageHangWatch *>();
    QVERIFY(watch);
    const qint64 renderer = browser->page()->renderProcessPid();
    auto value = [&] { return BrowserFixture::evaluate(browser->page(), QStringLiteral("field.value")).toString(); };

    // The field takes keys once the page has had its first one.
    DesktopTools::click(BrowserFixture::centreOf(browser));
    QTRY_VERIFY_WITH_TIMEOUT((DesktopTools::key(QStringLiteral("a")), !value().isEmpty()), 15000);
    // All still: nothing is asked of the page.
    QTRY_VERIFY_WITH_TIMEOUT(!watch->watching(), 30000);

    if (typing) {
        DesktopTools::key(QStringLiteral("h"));
        // Typing on into the hung page until the question comes.
        QTRY_VERIFY_WITH_TIMEOUT((DesktopTools::key(QStringLiteral("x")), watch->question() && watch->question()->isVisible()),
                                 30000);
        QVERIFY(watch->unansweredForMs() >= TPageHangWatch::UnresponsiveAfterMs);
        TUnresponsiveDialog *question = watch->question();
        QCOMPARE(QApplication::activeWindow(), form.get());
        QVERIFY(DesktopTools::hasInputFocus(form.get()));
        // The keys that would answer it, had it the keyboard: Space (等待), Tab Return (重新加载).
        const auto keys = DesktopTools::startKeys(QStringLiteral("space Tab Return"), 100);
        QTRY_VERIFY_WITH_TIMEOUT(keys->state() == QProcess::NotRunning, 15000);
        QCoreApplication::processEvents();
        QCOMPARE(watch->question(), question);
        QVERIFY(question->isVisible());
        // The page answers again: the question goes, and what was typed is in the page.
        QTRY_VERIFY_WITH_TIMEOUT(!watch->question(), 40000);
        QVERIFY2(value().contains(QStringLiteral("hx")), qPrintable(value()));
    } else {
        DesktopTools::click(BrowserFixture::centreOf(browser));
        QTRY_VERIFY_WITH_TIMEOUT(watch->question() && watch->question()->isVisible(), 30000);
        QVERIFY(watch->unansweredForMs() >= TPageHangWatch::UnresponsiveAfterMs);
        QTRY_VERIFY_WITH_TIMEOUT(!watch->question(), 40000);
    }
    QCOMPARE(m_server.requestsFor("/DemoQuornel").size(), 1);
    QCOMPARE(browser->page()->renderProcessPid(), renderer);
}

QUORNEL_TEST_MAIN(TestPageUnresponsive)
#include "tst_page_unresponsive.moc"

/*
 * Sends browser shortcuts, wheel turns and clicks as real X input and checks their effect on the
 * page, the window and the server's request count. Each test run gets a fresh main window on page
 * /a: init() clears the request record before opening it, and cleanup() destroys it. The server
 * and its routes last for the whole class, so a route added by one test stays for those after it.
 */
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TEmbeddedWB.h"
#include "TFindBar.h"
#include "TestMain.h"

// The keys browser users press, as real X key presses on the main window's page.
class TestBrowserKeys final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void reload_data();
    void reload();
    void errorPageStaysUntilF5();
    void zoom_data();
    void zoom();
    void history();
    void findInPage();
    void fullScreen_data();
    void fullScreen();

private:
    LoopbackServer m_server;
    std::unique_ptr<TForm_Main> m_form;
};

void TestBrowserKeys::initTestCase()
{
    QVERIFY(m_server.listen());
    // Stretches the button over the whole page, so a click at the centre of the browser is sure to
    // hit it.
    const QByteArray cover = "style='position:fixed;inset:0;width:100%;height:100%;opacity:0.3'";
    // The word stands twice on purpose: findInPage() expects exactly two matches.
    m_server.route("/a", "<!doctype html><title>a</title><p>needle in a haystack, another needle");
    m_server.route("/b", "<!doctype html><title>b</title><p>b");
    m_server.route("/video", "<!doctype html><title>video</title><button " + cover
                                 + " onclick='document.documentElement.requestFullscreen()'>full</button>");
}

void TestBrowserKeys::init()
{
    // Cleared before the window opens, so the load of /a counts as request number one; reload()
    // builds on that.
    m_server.clearRequests();
    m_form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/a")));
    QVERIFY(m_form);
}

void TestBrowserKeys::cleanup()
{
    // One program profile at a time: the old window goes before the next one is made.
    m_form.reset();
}

void TestBrowserKeys::reload_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("F5") << "F5";
    QTest::newRow("Ctrl+R") << "ctrl+r";
}

void TestBrowserKeys::reload()
{
    QFETCH(QString, keys);
    QCOMPARE(m_server.requestsFor("/a").size(), 1);
    DesktopTools::key(keys);
    // Waiting for the load makes sure that the second request has reached the server before it is
    // counted.
    QVERIFY(BrowserFixture::waitForLoad(m_form->WebBrowser()->page()));
    QCOMPARE(m_server.requestsFor("/a").size(), 2);
}

void TestBrowserKeys::errorPageStaysUntilF5()
{
    LoopbackServer::Response broken;
    // The reply is no usable page, so the load must end as failed.
    broken.behaviour = LoopbackServer::Behaviour::Garbage;
    m_server.route("/flaky", broken);
    m_form->WebBrowser()->load(m_server.url(QStringLiteral("/flaky")));
    QVERIFY(!BrowserFixture::waitForLoad(m_form->WebBrowser()->page()));
    // The engine's error page is shown, for the address that failed, and nothing retries by itself.
    QCOMPARE(m_form->WebBrowser()->url(), m_server.url(QStringLiteral("/flaky")));
    QTRY_VERIFY(!BrowserFixture::evaluate(m_form->WebBrowser()->page(), QStringLiteral("document.body.innerText"))
                     .toString()
                     .isEmpty());
    QCOMPARE(m_server.requestsFor("/flaky").size(), 1);

    // Only the route changes here, not the browser. The new title can therefore appear only if F5
    // asks the server again, which makes the second request.
    m_server.route("/flaky", "<!doctype html><title>back</title>");
    // The key needs the browser to have the focus, which the failed load may have left elsewhere.
    m_form->WebBrowser()->setFocus();
    DesktopTools::key(QStringLiteral("F5"));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->WebBrowser()->title(), QStringLiteral("back"), 15000);
    QCOMPARE(m_server.requestsFor("/flaky").size(), 2);
}

void TestBrowserKeys::zoom_data()
{
    QTest::addColumn<qreal>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<qreal>("expected");

    QTest::newRow("Ctrl+plus") << 1.0 << "ctrl+plus" << 1.1;
    QTest::newRow("Ctrl+=") << 1.0 << "ctrl+equal" << 1.1;
    QTest::newRow("keypad Ctrl+plus") << 1.0 << "ctrl+KP_Add" << 1.1;
    QTest::newRow("Ctrl+minus") << 1.0 << "ctrl+minus" << 0.9;
    QTest::newRow("Ctrl+0") << 1.5 << "ctrl+0" << 1.0;
    QTest::newRow("Ctrl+wheel up") << 1.0 << "wheel:4" << 1.1;
    // Zoom moves along fixed steps: from 1.25 the next one down is 1.1, not 1.15 as subtracting a
    // tenth would give.
    QTest::newRow("Ctrl+wheel down") << 1.25 << "wheel:5" << 1.1;
}

void TestBrowserKeys::zoom()
{
    QFETCH(qreal, start);
    QFETCH(QString, keys);
    QFETCH(qreal, expected);

    TEmbeddedWB *browser = m_form->WebBrowser();
    browser->setZoomFactor(start);
    // X reports wheel turns as buttons, 4 for up and 5 for down. Cutting the six characters of
    // "wheel:" leaves that number for a click with Ctrl held.
    if (keys.startsWith(QLatin1String("wheel:"))) {
        const QPoint at = BrowserFixture::centreOf(browser);
        DesktopTools::click(at, keys.mid(6).toInt(), QStringLiteral("ctrl"));
    } else {
        DesktopTools::key(keys);
    }
    QTRY_COMPARE(browser->zoomFactor(), expected);
    // The page itself sees the new scale.
    QTRY_COMPARE(qRound(BrowserFixture::evaluate(browser->page(), QStringLiteral("window.devicePixelRatio * 100"))
                            .toDouble()),
                 qRound(expected * 100));
}

// The history holds /a from init() and /b from here, so one step back and one forward visit both.
// The titles tell which page is shown.
void TestBrowserKeys::history()
{
    TEmbeddedWB *browser = m_form->WebBrowser();
    browser->load(m_server.url(QStringLiteral("/b")));
    QVERIFY(BrowserFixture::waitForLoad(browser->page()));
    DesktopTools::key(QStringLiteral("alt+Left"));
    QTRY_COMPARE(browser->title(), QStringLiteral("a"));
    DesktopTools::key(QStringLiteral("alt+Right"));
    QTRY_COMPARE(browser->title(), QStringLiteral("b"));
}

void TestBrowserKeys::findInPage()
{
    // No find bar on screen until Ctrl+F (it is made then).
    auto *hidden = m_form->WebBrowser()->findChild<TFindBar *>();
    QVERIFY(!hidden || !hidden->isVisible());
    DesktopTools::key(QStringLiteral("ctrl+f"));
    TFindBar *bar = nullptr;
    // The search is repeated inside the condition because the bar may not exist at the first
    // tries; bar keeps the one found for the checks below.
    QTRY_VERIFY((bar = m_form->WebBrowser()->findChild<TFindBar *>()) && bar->isVisible());
    QTRY_VERIFY(bar->Edit_Find()->hasFocus());
    DesktopTools::type(QStringLiteral("needle"));
    // The label reads current match / total, so typing selects the first of two and Return moves
    // on to the second.
    QTRY_COMPARE(bar->Label_Matches()->text(), QStringLiteral("1/2"));
    DesktopTools::key(QStringLiteral("Return"));
    QTRY_COMPARE(bar->Label_Matches()->text(), QStringLiteral("2/2"));
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!bar->isVisible());
}

void TestBrowserKeys::fullScreen_data()
{
    QTest::addColumn<QString>("enter");
    QTest::addColumn<QString>("leave");

    QTest::newRow("F11: the window") << "F11" << "F11";
    // "click" is no key name: fullScreen() then loads /video and clicks its button, as a page may
    // go full screen only after a user's gesture.
    QTest::newRow("a page element, Escape leaves") << "click" << "Escape";
}

void TestBrowserKeys::fullScreen()
{
    QFETCH(QString, enter);
    QFETCH(QString, leave);

    TEmbeddedWB *browser = m_form->WebBrowser();
    if (enter == QLatin1String("click")) {
        browser->load(m_server.url(QStringLiteral("/video")));
        QVERIFY(BrowserFixture::waitForLoad(browser->page()));
        DesktopTools::click(BrowserFixture::centreOf(browser));
    } else {
        DesktopTools::key(enter);
    }
    QTRY_VERIFY(m_form->isFullScreen());
    // Measured from outside Qt against the full screen, not the area left by panels, so a window
    // that merely fills the work area fails.
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()).size(), m_form->screen()->geometry().size());

    DesktopTools::key(leave);
    QTRY_VERIFY(!m_form->isFullScreen());
    // The window was maximised before, and leaving full screen must return it to that state and
    // not to its smaller, restored size.
    QTRY_VERIFY(m_form->isMaximized());
}

QUORNEL_TEST_MAIN(TestBrowserKeys)
#include "tst_browser_keys.moc"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TEmbeddedWB.h"
#include "TForm_Popup.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"

// Windows a page opens: they are ours, share the session, take the size asked for, and close
// from script without the exit question.
class TestBrowserPopups final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensAndCloses_data();
    void opensAndCloses();

private:
    static QList<TForm_Popup *> popups();
    LoopbackServer m_server;
};

QList<TForm_Popup *> TestBrowserPopups::popups()
{
    QList<TForm_Popup *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TForm_Popup *>(w); p && p->isVisible())
            found.append(p);
    return found;
}

void TestBrowserPopups::initTestCase()
{
    QVERIFY(m_server.listen());
    // One click anywhere on the page opens the window; one click anywhere on it closes it.
    const QByteArray cover = "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px'";
    m_server.route("/open-sized", "<!doctype html><title>opener</title><button " + cover
                                      + " onclick=\"window.open('/popup','p','width=400,height=300')\">open</button>");
    m_server.route("/open-placed", "<!doctype html><title>opener</title><button " + cover
                                       + " onclick=\"window.open('/popup','p','left=120,top=90,width=400,height=300')\">open</button>");
    m_server.route("/open-off-screen", "<!doctype html><title>opener</title><button " + cover
                                           + " onclick=\"window.open('/popup','p','left=1700,top=950,width=400,height=300')\">open</button>");
    m_server.route("/open-blank", "<!doctype html><title>opener</title><a " + cover
                                      + " href='/popup' target='_blank'>open</a>");
    m_server.route("/popup", "<!doctype html><title>popup</title><button " + cover
                                 + " onclick='window.close()'>close</button>");
    LoopbackServer::Response session;
    session.body = "<!doctype html><title>session</title>";
    session.headers = {{"Set-Cookie", "session=s3cr3t; Path=/"}};
    m_server.route("/session", session);
}

void TestBrowserPopups::opensAndCloses_data()
{
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<QSize>("expectedSize");
    // Where the whole window lands: centred over the opener (a null point), where the page asked
    // (the window's outer corner, as screenX and screenY are), or pulled back onto the screen (-1,-1).
    QTest::addColumn<QPoint>("expectedPlace");
    // The opener restored to its bounds, off the screen's centre, and clicked away from its own:
    // the window manager would place a new window at the centre or under the pointer.
    QTest::addColumn<bool>("restoredOpener");

    QTest::newRow("window.open with a size") << QByteArray("/open-sized") << QSize(400, 300) << QPoint() << false;
    QTest::newRow("window.open with a place") << QByteArray("/open-placed") << QSize(400, 300) << QPoint(120, 90) << false;
    QTest::newRow("window.open partly off the screen")
        << QByteArray("/open-off-screen") << QSize(400, 300) << QPoint(-1, -1) << false;
    QTest::newRow("target=_blank link") << QByteArray("/open-blank") << TForm_Popup::DefaultSize << QPoint() << false;
    QTest::newRow("target=_blank link in a restored window")
        << QByteArray("/open-blank") << TForm_Popup::DefaultSize << QPoint() << true;
}

void TestBrowserPopups::opensAndCloses()
{
    QFETCH(QByteArray, opener);
    QFETCH(QSize, expectedSize);
    QFETCH(QPoint, expectedPlace);
    QFETCH(bool, restoredOpener);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/session")));
    QVERIFY(form);
    form->WebBrowser()->load(m_server.url(QString::fromLatin1(opener)));
    QVERIFY(BrowserFixture::waitForLoad(form->WebBrowser()->page()));
    m_server.clearRequests();

    QPoint clickAt = BrowserFixture::centreOf(form->WebBrowser());
    if (restoredOpener) {
        const auto pageWidth = [&] {
            return BrowserFixture::evaluate(form->WebBrowser()->page(), QStringLiteral("innerWidth")).toInt();
        };
        const int maximisedWidth = pageWidth();
        DesktopTools::wmRestore(form.get());
        QTRY_COMPARE(DesktopTools::outerGeometry(form.get()), TForm_Main::RestoredBounds);
        // The page has been laid out again for the new size.
        QTRY_VERIFY(pageWidth() < maximisedWidth);
        clickAt = form->WebBrowser()->mapToGlobal(QPoint(40, 40));
    }
    DesktopTools::click(clickAt);
    QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
    QPointer<TForm_Popup> popup = popups().constFirst();
    QTRY_COMPARE_WITH_TIMEOUT(BrowserFixture::evaluate(popup->WebBrowser()->page(), QStringLiteral("document.title"))
                                  .toString(),
                              QStringLiteral("popup"), 10000);

    QCOMPARE(popup->windowTitle(), AppTitle);
    QVERIFY(!popup->windowIcon().isNull());
    QCOMPARE(popup->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QVERIFY(popup->isWindow());
    QTRY_COMPARE(popup->WebBrowser()->size(), expectedSize);
    // Qt knows where the window is (the frame is ours), and all of it is on the screen.
    QTRY_COMPARE(popup->geometry(), DesktopTools::outerGeometry(popup));
    const QRect outer = popup->geometry();
    const QRect area = popup->screen()->availableGeometry();
    QVERIFY2(area.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
    if (expectedPlace.isNull())
        QVERIFY((outer.center() - form->geometry().center()).manhattanLength() <= 2);
    else if (expectedPlace == QPoint(-1, -1))
        QCOMPARE(outer.bottomRight(), area.bottomRight());
    else
        QCOMPARE(outer.topLeft(), expectedPlace);
    // Same profile: the session cookie of the main window went along.
    const auto popupRequests = m_server.requestsFor("/popup");
    QVERIFY(!popupRequests.isEmpty());
    QCOMPARE(popupRequests.constFirst().header("Cookie"), QByteArray("session=s3cr3t"));

    QTRY_VERIFY(popup->isActiveWindow());
    DesktopTools::click(BrowserFixture::centreOf(popup->WebBrowser()));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 10000);
    QVERIFY(Form_MessageBox.isNull());
    QVERIFY(form->isVisible());
}

QUORNEL_TEST_MAIN(TestBrowserPopups)
#include "tst_browser_popups.moc"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "HostPageFixture.h"
#include "TEmbeddedWB.h"
#include "TestMain.h"
#include "TStatusBar.h"

// The page in the view as the host sets it up: pictures, video and sound load and play, the
// context menu, flat scroll bars; the page's title, status and progress stay out of the window.
class TestPageView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_host.start()); }
    void init() { m_host.prepare(); }

    void mediaLoadsAndPlays();
    void contextMenu();
    void scrollBars_data();
    void scrollBars();

private:
    HostPageFixture m_host;
};

void TestPageView::mediaLoadsAndPlays()
{
    m_host.server().clearRequests();
    QVERIFY(m_host.open(QStringLiteral("media.html")));
    // Sound starts without a click: nobody touches the page here.
    QTRY_COMPARE_WITH_TIMEOUT(m_host.form()->WebBrowser()->title(), QStringLiteral("img=2 video=playing audio=playing"),
                              15000);
    for (const char *path : {"/host/pic.png", "/host/dot.gif", "/host/clip.webm", "/host/tone.wav"})
        QVERIFY2(!m_host.server().requestsFor(path).isEmpty(), path);

    // The page's title, status text and progress stay out of the window.
    QCOMPARE(m_host.form()->windowTitle(), AppTitle);
    QCOMPARE(DesktopTools::lookOf(m_host.form()).title, AppTitle);
    QCOMPARE(m_host.form()->StatusBar_Main()->panelText(0), QString());
}

void TestPageView::contextMenu()
{
    QVERIFY(m_host.open(QStringLiteral("dialogs.html")));
    const QPoint at = m_host.pagePointToGlobal(QPoint(200, 200));
    DesktopTools::click(at, 3);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    const QStringList entries = DesktopTools::menuEntries(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    const QString reload = m_host.form()->WebBrowser()->pageAction(QWebEnginePage::Reload)->text();
    QVERIFY2(entries.contains(reload), qPrintable(entries.join(QLatin1Char('|'))));
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestPageView::scrollBars_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("width");

    QTest::newRow("flat scroll bars") << "scroll.html" << 17;
    QTest::newRow("the page's own scroll bars win") << "scroll-own.html" << 9;
}

void TestPageView::scrollBars()
{
    QFETCH(QString, page);
    QFETCH(int, width);

    QVERIFY(m_host.open(page));
    QCOMPARE(m_host.evaluate(QStringLiteral("innerWidth - document.documentElement.clientWidth")).toInt(), width);
    QCOMPARE(m_host.evaluate(QStringLiteral("innerHeight - document.documentElement.clientHeight")).toInt(), width);
}

QUORNEL_TEST_MAIN(TestPageView)
#include "tst_page_view.moc"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TBrowserFeatures.h"
#include "TCrashGuard.h"
#include "TEmbeddedWB.h"
#include "TPageReloadedNotice.h"
#include "TPageStoppedNotice.h"
#include "TStatusBar.h"
#include "TestMain.h"

// The page's renderer process dies: the page comes back once by itself, with a strip above it
// that says why; a second death soon after shows the "page stopped" notice, whose button loads the
// page again.
class TestBrowserCrash final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void crashes_data();
    void crashes();

private:
    LoopbackServer m_server;
};

namespace {

// The page's viewport height, as the page has it, in the view's pixels.
int innerHeight(TEmbeddedWB *browser)
{
    return qRound(BrowserFixture::evaluate(browser->page(), QStringLiteral("innerHeight")).toDouble()
                  * browser->zoomFactor());
}

} // namespace

void TestBrowserCrash::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.route("/app", "<!doctype html><title>app</title><p>the web application");
}

void TestBrowserCrash::crashes_data()
{
    QTest::addColumn<QString>("how");
    // How the user loads the page again from the notice.
    QTest::addColumn<QString>("reload");

    QTest::newRow("renderer killed, button clicked") << "kill" << "click";
    QTest::newRow("engine's crash address, Return") << "chrome://crash" << "Return";
    QTest::newRow("renderer killed, F5") << "kill" << "F5";
}

void TestBrowserCrash::crashes()
{
    QFETCH(QString, how);
    QFETCH(QString, reload);

    m_server.clearRequests();
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/app")));
    QVERIFY(form);
    TEmbeddedWB *browser = form->WebBrowser();
    TPageStoppedNotice *notice = browser->behaviour()->crashGuard()->notice();
    TPageReloadedNotice *reloaded = browser->behaviour()->crashGuard()->reloadedNotice();
    QVERIFY(!reloaded->isVisible());
    const QPoint pageTop = browser->mapTo(form.get(), QPoint());
    QTRY_VERIFY(qAbs(innerHeight(browser) - browser->contentsRect().height()) <= 1);
    const int viewport = innerHeight(browser);
    QSignalSpy terminated(browser->page(), &QWebEnginePage::renderProcessTerminated);

    auto crash = [&] {
        const int before = terminated.size();
        if (how == QLatin1String("kill")) {
            const qint64 pid = browser->page()->renderProcessPid();
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        } else {
            browser->load(QUrl(how));
        }
        QTRY_COMPARE_WITH_TIMEOUT(terminated.size(), before + 1, 15000);
    };

    // First death: the page is loaded again, in a new renderer.
    const qint64 firstPid = browser->page()->renderProcessPid();
    crash();
    QTRY_COMPARE_WITH_TIMEOUT(BrowserFixture::evaluate(browser->page(), QStringLiteral("document.title")).toString(),
                              QStringLiteral("app"), 15000);
    QVERIFY(browser->page()->renderProcessPid() != firstPid);
    QVERIFY(!notice->isVisible());
    QCOMPARE(m_server.requestsFor("/app").size(), 2);
    // It says so, in Chinese, along the top of the page: in room of its own where the page's top
    // was, with the page laid out below it, its viewport lower by the strip's height.
    QTRY_VERIFY(reloaded->isVisible());
    QCOMPARE(reloaded->mapTo(form.get(), QPoint()), pageTop);
    QTRY_COMPARE(browser->mapTo(form.get(), QPoint()), pageTop + QPoint(0, reloaded->height()));
    QCOMPARE(reloaded->width(), browser->width());
    QTRY_VERIFY(qAbs(innerHeight(browser) - (viewport - reloaded->height())) <= 1);
    QCOMPARE(reloaded->findChild<QLabel *>(QStringLiteral("Label_Reloaded"))->text(),
             QStringLiteral("此页面已停止运行，已重新加载。"));
    // It keeps to the page's width when the window changes size under it.
    const int wide = browser->width();
    form->showNormal();
    form->resize(form->width() / 2, form->height() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(browser->width() < wide, 10000);
    QVERIFY(reloaded->isVisible());
    QTRY_COMPARE(reloaded->width(), browser->width());
    QCOMPARE(reloaded->geometry().topLeft(), QPoint(0, 0));
    QTRY_COMPARE(browser->geometry().top(), reloaded->geometry().bottom() + 1);

    // Second death soon after: the notice, and no further reload.
    crash();
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(!reloaded->isVisible());
    // The strip gone, the page has its room back, and the notice in its place covers all of it.
    QTRY_COMPARE(browser->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(QRect(notice->mapTo(form.get(), QPoint()), notice->size()),
             QRect(browser->mapTo(form.get(), QPoint()), browser->size()));
    QCOMPARE(m_server.requestsFor("/app").size(), 2);
    // The rest of the window goes on working: the clock still ticks.
    const QString clock = form->StatusBar_Main()->panelText(4);
    QTRY_VERIFY_WITH_TIMEOUT(form->StatusBar_Main()->panelText(4) != clock, 3000);

    // What a screen reader asks of the page's objects meanwhile is answered: the dead page's are
    // gone, with its renderer.
    QTRY_VERIFY_WITH_TIMEOUT(browser->page()->renderProcessPid() > 0, 15000);
    QList<QAccessibleInterface *> nodes{QAccessible::queryAccessibleInterface(browser)};
    for (int i = 0; i < nodes.size() && i < 2000; ++i) {
        QAccessibleInterface *node = nodes.at(i);
        QVERIFY(node && node->isValid());
        node->text(QAccessible::Name);
        node->rect();
        for (int c = 0; c < node->childCount(); ++c) {
            if (QAccessibleInterface *child = node->child(c))
                nodes.append(child);
        }
    }
    QVERIFY(notice->Button_Reload()->hasFocus());

    if (reload == QLatin1String("click"))
        DesktopTools::click(BrowserFixture::centreOf(notice->Button_Reload()));
    else
        QTest::keyClick(notice->Button_Reload(), reload == QLatin1String("F5") ? Qt::Key_F5 : Qt::Key_Return);
    QTRY_VERIFY(!notice->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(BrowserFixture::evaluate(browser->page(), QStringLiteral("document.title")).toString(),
                              QStringLiteral("app"), 15000);
    QCOMPARE(m_server.requestsFor("/app").size(), 3);
    // Loaded again by the user's choice: nothing to explain.
    QVERIFY(!reloaded->isVisible());
}

QUORNEL_TEST_MAIN(TestBrowserCrash)
#include "tst_browser_crash.moc"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "DialogWatch.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TBrowserProfile.h"
#include "TEmbeddedWB.h"
#include "TForm_SignIn.h"
#include "TStatusBar.h"
#include "TWebPage.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

namespace {

const QByteArray StartPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Page title must not leak</title></head>
<body><h1>设备台账</h1><script>window.marker = Math.random();</script></body></html>)";

QString wmName(const QWidget *w)
{
    return DesktopTools::run(QStringLiteral("xprop"), {QStringLiteral("-id"), DesktopTools::windowId(w),
                                                       QStringLiteral("_NET_WM_NAME")});
}

// Notes whether the engine had started when `widget` was first painted.
struct FirstPaintProbe : QObject
{
    FirstPaintProbe(QWidget *widget, const TEmbeddedWB *view)
        : m_view(view)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            engineHadStarted = m_view->engineStarted();
        }
        return false;
    }
    bool painted = false;
    bool engineHadStarted = false;

private:
    const TEmbeddedWB *m_view;
};

} // namespace

// The main window as a user meets it: maximised on the start page, its restored bounds, and
// every way of closing it going through the exit question.
class TestMainWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensMaximisedOnTheStartPage();
    void windowBeforeTheEngine();
    void closedBeforeTheEngine();
    void restoredBoundsAndMinimumSize();
    void closeRoutes_data();
    void closeRoutes();
    void unreachableServer();
    void answeredQuestionGivesTheKeyboardBack_data();
    void answeredQuestionGivesTheKeyboardBack();

private:
    void showMainWindow(const QUrl &url);
    bool waitForStartPage();

    LoopbackServer m_server;
    std::unique_ptr<TForm_Main> m_window;
    WindowDriver m_driver;
};

void TestMainWindow::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_server.listen());
    m_server.route("/DemoQuornel", StartPage);
    LoopbackServer::Response signIn;
    signIn.status = 401;
    signIn.headers = {{"WWW-Authenticate", "Basic realm=\"Tavix\""}};
    signIn.body = "<!doctype html><title>not signed in</title><p>401";
    m_server.route("/secret", signIn);
}

void TestMainWindow::init()
{
    m_server.clearRequests();
}

void TestMainWindow::cleanup()
{
    m_window.reset();
}

void TestMainWindow::showMainWindow(const QUrl &url)
{
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = url;
    m_window = std::make_unique<TForm_Main>(settings);
    m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

bool TestMainWindow::waitForStartPage()
{
    QSignalSpy loaded(m_window->WebBrowser(), &QWebEngineView::loadFinished);
    return loaded.wait(15000) && loaded.first().first().toBool();
}

void TestMainWindow::opensMaximisedOnTheStartPage()
{
    showMainWindow(m_server.url(QStringLiteral("/DemoQuornel")));
    QVERIFY(waitForStartPage());

    // One plain GET of exactly the start address.
    const QList<LoopbackServer::Request> requests = m_server.requestsFor("/DemoQuornel");
    QCOMPARE(requests.size(), 1);
    const LoopbackServer::Request &r = requests.first();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.target, QByteArray("/DemoQuornel"));
    QVERIFY(r.body.isEmpty());
    QVERIFY(r.header("Content-Type").isEmpty());
    QVERIFY(r.header("Referer").isEmpty());
    QCOMPARE(m_window->WebBrowser()->url(), m_server.url(QStringLiteral("/DemoQuornel")));

    // Maximised: the whole work area of the screen, frame included.
    QVERIFY(m_window->isMaximized());
    QTRY_COMPARE(DesktopTools::outerGeometry(m_window.get()), m_window->screen()->availableGeometry());

    // The caption is the application's title, also after the page has set its own title.
    QCOMPARE(m_window->WebBrowser()->title(), QStringLiteral("Page title must not leak"));
    QCOMPARE(m_window->windowTitle(), AppTitle);
    QVERIFY2(wmName(m_window.get()).endsWith(u'"' + AppTitle + u'"'), qPrintable(wmName(m_window.get())));

    // The application icon in all its sizes is the window's icon.
    const QList<QSize> sizes = m_window->windowIcon().availableSizes();
    for (int side : {16, 32, 48, 64, 72})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    const QString netIcon = DesktopTools::run(QStringLiteral("xprop"),
                                              {QStringLiteral("-id"), DesktopTools::windowId(m_window.get()),
                                               QStringLiteral("_NET_WM_ICON")});
    QVERIFY(netIcon.contains(QLatin1String("72 x 72")) || netIcon.contains(QLatin1String("Icon (72 x 72)")));
}

void TestMainWindow::windowBeforeTheEngine()
{
    // Constructing and showing the window must not start the engine: the window's first frame,
    // status bar included, is drawn first, and the start address then loads without anything else
    // asking for it.
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = m_server.url(QStringLiteral("/DemoQuornel"));
    m_window = std::make_unique<TForm_Main>(settings);
    FirstPaintProbe statusBarPainted(m_window->StatusBar_Main(), m_window->WebBrowser());
    m_window->showMaximized();
    QVERIFY(!m_window->WebBrowser()->engineStarted());
    QVERIFY(m_window->findChildren<QWebEnginePage *>().isEmpty());

    QSignalSpy loaded(m_window->WebBrowser(), &QWebEngineView::loadFinished);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(statusBarPainted.painted);
    QVERIFY2(!statusBarPainted.engineHadStarted, "the status bar was first drawn after the engine had started");
    QVERIFY(loaded.wait(15000));
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(m_server.requestsFor("/DemoQuornel").size(), 1);
    // Only the program's own page, on the program's profile: no default page was ever made.
    const QList<QWebEnginePage *> pages = m_window->findChildren<QWebEnginePage *>();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first(), m_window->WebBrowser()->webPage());
    QVERIFY(qobject_cast<TBrowserProfile *>(pages.first()->profile()));
    QVERIFY(!pages.first()->profile()->isOffTheRecord());
}

void TestMainWindow::closedBeforeTheEngine()
{
    // Ended (as by the session's end) before the engine has started: the window goes, and neither
    // the closing nor the first frame nor the fallback timer starts the engine afterwards.
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = m_server.url(QStringLiteral("/DemoQuornel"));
    m_window = std::make_unique<TForm_Main>(settings);
    QSignalSpy closed(m_window.get(), &TForm_Main::closed);
    m_window->showMaximized();
    m_window->endWithoutAsking();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!m_window->WebBrowser()->engineStarted());
    // Nothing to wait for: the engine is not to start. Well past the first frame and the fallback timer.
    QTest::qWait(1500);
    QVERIFY(!m_window->WebBrowser()->engineStarted());
    QVERIFY(m_window->findChildren<QWebEnginePage *>().isEmpty());
    QVERIFY(m_server.requestsFor("/DemoQuornel").isEmpty());
}

void TestMainWindow::restoredBoundsAndMinimumSize()
{
    showMainWindow(m_server.url(QStringLiteral("/DemoQuornel")));
    QVERIFY(waitForStartPage());

    DesktopTools::wmRestore(m_window.get());
    QTRY_VERIFY(!m_window->isMaximized());
    QTRY_COMPARE(DesktopTools::outerGeometry(m_window.get()), TForm_Main::RestoredBounds);

    // The restored bounds are the minimum size, where a shrink that did nothing would look right:
    // grow the window first, then shrink it.
    auto size = [this] { return DesktopTools::outerGeometry(m_window.get()).size(); };
    auto corner = [this] { return DesktopTools::outerGeometry(m_window.get()).bottomRight() - QPoint(1, 1); };
    const QSize grown = TForm_Main::MinimumOuterSize + QSize(200, 150);
    // The drags run while this process's event loop does, so that the window sees them as they come.
    QVERIFY(DesktopTools::dragWhileRunning({corner(), corner() + QPoint(12, 12), corner() + QPoint(200, 150)}, 300));
    QTRY_COMPARE(size(), grown);

    // Dragging the bottom-right corner of the frame up and left, past the minimum: the window
    // stops at its minimum.
    QVERIFY(DesktopTools::dragWhileRunning({corner(), corner() - QPoint(12, 12), corner() - QPoint(500, 400)}, 300));
    QTRY_COMPARE(size(), TForm_Main::MinimumOuterSize);

    // Asking the window manager for a smaller size directly fares no better.
    auto resize = [this](const QSize &to) {
        DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"),
                                                     DesktopTools::windowId(m_window.get()), QStringLiteral("-e"),
                                                     QStringLiteral("0,193,106,%1,%2").arg(to.width()).arg(to.height())});
    };
    resize(grown);
    QTRY_COMPARE(size(), grown);
    resize(QSize(640, 480));
    QTRY_COMPARE(size(), TForm_Main::MinimumOuterSize);
}

void TestMainWindow::closeRoutes_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("caption close button") << "button";
    QTest::newRow("Alt+F4") << "alt+F4";
    QTest::newRow("window menu") << "menu";
    QTest::newRow("window manager close") << "wm";
}

void TestMainWindow::closeRoutes()
{
    QFETCH(QString, route);
    showMainWindow(m_server.url(QStringLiteral("/DemoQuornel")));
    QVERIFY(waitForStartPage());
    const QVariant marker = BrowserFixture::evaluate(m_window->WebBrowser()->page(), QStringLiteral("window.marker"));
    QVERIFY(marker.isValid());

    auto requestClose = [this, route] {
        DesktopTools::wmActivate(m_window.get());
        QTRY_VERIFY(m_window->isActiveWindow());
        if (route == QLatin1String("button")) {
            // The skin draws the caption and its close button.
            const QWidget *close = m_window->findChild<QWidget *>(QStringLiteral("SkinButton_Close"));
            QVERIFY(close);
            DesktopTools::click(close->mapToGlobal(close->rect().center()));
        } else if (route == QLatin1String("menu")) {
            QVERIFY(DesktopTools::openWindowMenu());
            DesktopTools::key(QStringLiteral("c"));
        } else if (route == QLatin1String("wm")) {
            DesktopTools::wmClose(m_window.get());
        } else {
            DesktopTools::key(route);
        }
    };

    // Cancel: asked once, nothing changes, the page is not reloaded.
    m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("Escape"))}));
    requestClose();
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 10000);
    QTRY_VERIFY(Form_MessageBox.isNull());
    // Nothing to wait for: no second question is to come. Time for one to come up if it would.
    QTest::qWait(200);
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isMaximized());
    QCOMPARE(BrowserFixture::evaluate(m_window->WebBrowser()->page(), QStringLiteral("window.marker")), marker);
    QCOMPARE(m_server.requestsFor("/DemoQuornel").size(), 1);

    // OK: asked once, and the window closes.
    m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("shift+Return"))}));
    requestClose();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 10000);
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(!m_driver.timedOut());
}

void TestMainWindow::unreachableServer()
{
    // A port nothing listens on: the connection is refused.
    quint16 closedPort = 0;
    {
        LoopbackServer probe;
        QVERIFY(probe.listen());
        closedPort = probe.port();
    }
    showMainWindow(QUrl(QStringLiteral("http://127.0.0.1:%1/DemoQuornel").arg(closedPort)));
    QSignalSpy loaded(m_window->WebBrowser(), &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(15000));
    QCOMPARE(loaded.first().first().toBool(), false);

    // The engine's error page stays in the window; the window and the exit question still work.
    // Nothing to wait for: the window is to stay as it is. Time for a change if one came.
    QTest::qWait(500);
    QCOMPARE(m_window->windowTitle(), AppTitle);
    QVERIFY(m_window->isVisible());
    m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("shift+Return"))}));
    DesktopTools::wmClose(m_window.get());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 10000);
    QCOMPARE(m_driver.shown(), 1);
}
// A question asked over another window of the program (the save dialog's "replace the file?", a
// page's alert in a popup), or the exit question asked while a page waits on its sign-in: once
// answered, the keyboard is back in that window, not in the main window (xfwm4 gave it to the
// main window; openbox to the main window after the exit question).
void TestMainWindow::answeredQuestionGivesTheKeyboardBack_data()
{
    QTest::addColumn<QString>("over");
    QTest::newRow("dialog over the main window") << "dialog";
    QTest::newRow("window of its own (a popup)") << "window";
    QTest::newRow("exit question over the sign-in window") << "sign-in";
}

void TestMainWindow::answeredQuestionGivesTheKeyboardBack()
{
    QFETCH(QString, over);

    showMainWindow(m_server.url(QStringLiteral("/DemoQuornel")));
    if (over == QLatin1String("sign-in")) {
        QVERIFY(waitForStartPage());
        // The sign-in's nested loop holds this function until it is answered: the user's steps
        // are taken from the loop.
        QPointer<TForm_SignIn> signIn;
        QString typed;
        WindowDriver steps;
        steps.follow({
            {[] { return true; }, [this] { m_window->WebBrowser()->load(m_server.url(QStringLiteral("/secret"))); }},
            {[&signIn] {
                 signIn = qobject_cast<TForm_SignIn *>(QApplication::activeWindow());
                 return signIn && signIn->Edit_User()->hasFocus();
             },
             [this] {
                 const QWidget *close = m_window->findChild<QWidget *>(QStringLiteral("SkinButton_Close"));
                 QVERIFY(close);
                 DesktopTools::click(BrowserFixture::centreOf(close));
             }},
            {[] { return Form_MessageBox && Form_MessageBox->isActiveWindow(); },
             [] { DesktopTools::key(QStringLiteral("Escape")); }},
            // The window manager's choice comes after the question has gone: the keyboard must
            // end up in the sign-in window and stay there.
            {[&signIn] { return !Form_MessageBox && signIn && signIn->isActiveWindow(); },
             [] { DesktopTools::type(QStringLiteral("abc")); }},
            {[&signIn] { return signIn && signIn->Edit_User()->text() == QLatin1String("abc"); },
             [&] {
                 typed = signIn->Edit_User()->text();
                 QCOMPARE(QApplication::activeWindow(), signIn.data());
                 DesktopTools::key(QStringLiteral("Escape"));
             }},
        });
        QTRY_VERIFY2_WITH_TIMEOUT(steps.done(), qPrintable(DialogWatch::onScreen()), 30000);
        QCOMPARE(typed, QStringLiteral("abc"));
        QVERIFY(m_window->isVisible());
        return;
    }

    std::unique_ptr<QWidget> window;
    if (over == QLatin1String("window")) {
        window = std::make_unique<QWidget>(nullptr, Qt::Window);
        window->resize(640, 480);
    } else {
        window = std::make_unique<QDialog>(m_window.get());
    }
    window->setWindowTitle(QStringLiteral("另存为"));
    auto *name = new QLineEdit(window.get());
    (new QVBoxLayout(window.get()))->addWidget(name);
    if (auto *dialog = qobject_cast<QDialog *>(window.get()))
        dialog->open();
    else
        window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());

    bool asked = false;
    WindowDriver question;
    question.answer(WindowDriver::ofType<QMessageBox>(), {[&asked](QWidget *w) {
                        asked = true;
                        QAbstractButton *no = static_cast<QMessageBox *>(w)->button(QMessageBox::No);
                        QVERIFY(no);
                        DesktopTools::click(BrowserFixture::centreOf(no));
                    }});
    const auto answer = QMessageBox::warning(window.get(), window->windowTitle(),
                                             QStringLiteral("x.desktop 已存在。\n要替换吗？"),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QVERIFY(asked);
    QCOMPARE(answer, QMessageBox::No);
    // The window manager's choice comes after the box has gone: the keyboard must end up in the
    // window and stay there.
    QTRY_COMPARE(QApplication::activeWindow(), window.get());
    DesktopTools::type(QStringLiteral("abc"));
    QTRY_COMPARE(name->text(), QStringLiteral("abc"));
    QCOMPARE(QApplication::activeWindow(), window.get());
}

QUORNEL_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"

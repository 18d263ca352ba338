#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TEmbeddedWB.h"
#include "TForm_Popup.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

// Windows a page opens: they are ours, share the session, take the size asked for, and close
// from script without the exit question.
class TestBrowserPopups final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensAndCloses_data();
    void opensAndCloses();
    void closesUnderItsQuestion_data();
    void closesUnderItsQuestion();
    void followsMovesAndResizes_data();
    void followsMovesAndResizes();
    void fileOpensNoWindow_data();
    void fileOpensNoWindow();

private:
    static QList<TForm_Popup *> popups();
    LoopbackServer m_server;
    int m_case = 0;
};

namespace {

// Every popup window shown while it watches, however briefly.
class ShownPopups final : public QObject
{
public:
    ShownPopups() { qApp->installEventFilter(this); }

    QList<QPointer<TForm_Popup>> windows;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *popup = qobject_cast<TForm_Popup *>(watched); popup && !windows.contains(popup))
                windows.append(popup);
        return false;
    }
};

// A file dragged from the desktop and let go over the middle of the page, as the drag reaches
// the engine's own widget.
void dropFile(QWidget *view, const QString &path)
{
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    const QPoint at = target->rect().center();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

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
    // A window the page opens, that asks where to save a file or which file to upload.
    m_server.route("/open-asking", "<!doctype html><title>opener</title><button " + cover
                                       + " onclick=\"window.asking = window.open(location.hash.slice(1),'a',"
                                         "'width=600,height=400')\">open</button>");
    m_server.route("/asks-save", "<!doctype html><title>asking</title><a " + cover + " href='/save-me'>save</a>");
    m_server.route("/asks-file", "<!doctype html><title>asking</title><input type=file " + cover + ">");
    LoopbackServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = QByteArray(4096, 'x');
    file.headers = {{"Content-Disposition", "attachment; filename=saved.bin"}};
    m_server.route("/save-me", file);
    // A window that the page in it moves and resizes.
    m_server.route("/open-moving",
                   "<!doctype html><title>opener</title><button " + cover
                       + " onclick=\"window.open('/moving','m','width=500,height=400')\">open</button>");
    m_server.route("/moving", "<!doctype html><title>moving</title>");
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

void TestBrowserPopups::closesUnderItsQuestion_data()
{
    QTest::addColumn<QString>("asks");    // the page in the window
    QTest::addColumn<QString>("closing"); // who closes the window while its question is open (the
                                          // question covers the window's caption)
    QTest::addColumn<int>("after");       // how long the question is open first, in ms

    QTest::newRow("save, closed by the desktop") << "/asks-save" << "desktop" << 0;
    // The engine waits for the save question's answer, so no page answers meanwhile; that is no
    // reason to call one unresponsive.
    QTest::newRow("save, open a while, closed by the desktop") << "/asks-save" << "desktop" << 12000;
    QTest::newRow("file, closed by the desktop") << "/asks-file" << "desktop" << 0;
    QTest::newRow("file, closed by the opener") << "/asks-file" << "opener" << 0;
}

// Its question (a file dialog) is not modal, so the window holding it can go while it is open: the
// question goes with it, nothing is saved or uploaded, and the program goes on.
void TestBrowserPopups::closesUnderItsQuestion()
{
    QFETCH(QString, asks);
    QFETCH(QString, closing);
    QFETCH(int, after);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/open-asking#") + asks));
    QVERIFY(form);
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
    QPointer<TForm_Popup> popup = popups().constFirst();
    QTRY_COMPARE_WITH_TIMEOUT(BrowserFixture::evaluate(popup->WebBrowser()->page(), QStringLiteral("document.title"))
                                  .toString(),
                              QStringLiteral("asking"), 10000);
    QTRY_VERIFY(popup->isActiveWindow());

    QPointer<QFileDialog> question;
    QStringList alsoShown;
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QFileDialog>(), {[&](QWidget *w) {
                      question = static_cast<QFileDialog *>(w);
                      QTimer::singleShot(after, popup, [&] {
                          for (QWidget *other : QApplication::topLevelWidgets())
                              if (other->isVisible() && other != popup && other != form.get() && other != question)
                                  alsoShown.append(QString::fromLatin1(other->metaObject()->className()));
                          if (closing == QLatin1String("desktop"))
                              DesktopTools::wmClose(popup);
                          else
                              form->WebBrowser()->page()->runJavaScript(QStringLiteral("window.asking.close()"));
                      });
                  }});
    DesktopTools::click(BrowserFixture::centreOf(popup->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!popup, 15000 + after);
    QTRY_VERIFY(!question || !question->isVisible());
    QCOMPARE(alsoShown, QStringList());
    QVERIFY(Form_MessageBox.isNull());
    QVERIFY(!QFile::exists(QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                               .filePath(QStringLiteral("saved.bin"))));

    // The main window goes on: its page answers, and opens the window again at once.
    QCOMPARE(BrowserFixture::evaluate(form->WebBrowser()->page(), QStringLiteral("document.title")).toString(),
             QStringLiteral("opener"));
    QTRY_VERIFY(form->isActiveWindow());
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
    popup = popups().constFirst();
    popup->close();
    QTRY_VERIFY_WITH_TIMEOUT(!popup, 10000);
}

void TestBrowserPopups::followsMovesAndResizes_data()
{
    // The page's calls, one at a time, and where each leaves the whole window: a place of -1,-1
    // is where the window opened, an invalid size the size it opened with.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<QRect>>("windows");

    const QSize opened;
    QTest::newRow("moveTo, again and again")
        << QStringList{"moveTo(100, 100)", "moveTo(140, 120)", "moveTo(100, 100)",
                       "moveTo(140, 120)", "moveTo(100, 100)", "moveTo(140, 120)"}
        << QList<QRect>{{QPoint(100, 100), opened}, {QPoint(140, 120), opened}, {QPoint(100, 100), opened},
                        {QPoint(140, 120), opened}, {QPoint(100, 100), opened}, {QPoint(140, 120), opened}};
    QTest::newRow("moveBy")
        << QStringList{"moveTo(100, 100)", "moveBy(16, 12)", "moveBy(16, 12)", "moveBy(-32, 8)"}
        << QList<QRect>{{QPoint(100, 100), opened},
                        {QPoint(116, 112), opened},
                        {QPoint(132, 124), opened},
                        {QPoint(100, 132), opened}};
    // resizeTo gives the whole window's size, as outerWidth and outerHeight read it.
    QTest::newRow("resizeTo, then moved")
        << QStringList{"resizeTo(600, 500)", "moveTo(100, 100)", "moveBy(10, 10)", "moveTo(100, 100)"}
        << QList<QRect>{{QPoint(-1, -1), QSize(600, 500)},
                        {QPoint(100, 100), QSize(600, 500)},
                        {QPoint(110, 110), QSize(600, 500)},
                        {QPoint(100, 100), QSize(600, 500)}};
    QTest::newRow("resizeBy")
        << QStringList{"resizeTo(600, 500)", "resizeBy(40, -30)", "moveTo(100, 100)"}
        << QList<QRect>{{QPoint(-1, -1), QSize(600, 500)},
                        {QPoint(-1, -1), QSize(640, 470)},
                        {QPoint(100, 100), QSize(640, 470)}};
}

// window.open's width and height are the page's own; the page's moveTo() moves the whole window
// without changing its size, and its resizeTo() gives the whole window the size asked for.
void TestBrowserPopups::followsMovesAndResizes()
{
    QFETCH(QStringList, calls);
    QFETCH(QList<QRect>, windows);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/open-moving")));
    QVERIFY(form);
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
    QPointer<TForm_Popup> popup = popups().constFirst();
    QWebEnginePage *page = popup->WebBrowser()->page();
    const auto read = [page](const char *script) {
        return BrowserFixture::evaluate(page, QString::fromLatin1(script)).toString();
    };
    const auto sizeText = [](const QSize &size) {
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    };
    QTRY_COMPARE_WITH_TIMEOUT(read("document.title"), QStringLiteral("moving"), 10000);
    QTRY_COMPARE(popup->WebBrowser()->size(), QSize(500, 400));
    QTRY_COMPARE(DesktopTools::outerGeometry(popup), popup->geometry());
    const QRect opened = popup->geometry();
    QTRY_COMPARE(read("outerWidth + 'x' + outerHeight"), sizeText(opened.size()));
    const QString inner = read("innerWidth + 'x' + innerHeight");

    for (int i = 0; i < calls.size(); ++i) {
        QRect expected = windows.at(i);
        if (expected.topLeft() == QPoint(-1, -1))
            expected.moveTopLeft(opened.topLeft());
        if (!expected.size().isValid())
            expected.setSize(opened.size());
        page->runJavaScript(calls.at(i));
        QTRY_COMPARE(DesktopTools::outerGeometry(popup), expected);
        QCOMPARE(popup->geometry(), expected);
        QTRY_COMPARE(read("outerWidth + 'x' + outerHeight"), sizeText(expected.size()));
        if (expected.size() == opened.size()) {
            QCOMPARE(popup->WebBrowser()->size(), QSize(500, 400));
            QCOMPARE(read("innerWidth + 'x' + innerHeight"), inner);
        }
    }
    popup->close();
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 10000);
}

void TestBrowserPopups::fileOpensNoWindow_data()
{
    // The page; FILE stands for the file's address.
    QTest::addColumn<QByteArray>("body");
    // drop: the file dragged from the desktop onto the page; menu: the context menu's
    // 在新窗口中打开链接 on a link to it.
    QTest::addColumn<QString>("how");
    // The page's title after: what it made of the file.
    QTest::addColumn<QString>("title");

    // Below the corner's button, and under the middle of the page, where the file is let go.
    const QByteArray cover = "style='position:fixed;left:0;right:0;top:100px;bottom:0;font-size:40px'";
    QTest::newRow("dropped on a page without a drop handler")
        << QByteArray("<p>nothing to drop on</p>") << "drop" << "opener";
    QTest::newRow("dropped on a page that takes files")
        << QByteArray("<script>document.addEventListener('dragover', e => e.preventDefault());"
                      "document.addEventListener('drop', e => { e.preventDefault();"
                      "document.title = e.dataTransfer.files[0].name; });</script>")
        << "drop" << "dropped.txt";
    QTest::newRow("dropped on a file field")
        << "<input type=file " + cover + " onchange='document.title = this.files[0].name'>" << "drop"
        << "dropped.txt";
    // The engine opens the window before the address is refused: it closes again by itself.
    QTest::newRow("a link opened in a new window")
        << "<a " + cover + " href='FILE'>file</a>" << "menu" << "opener";
}

// A file of the user's, dropped on a page or opened from a link in a new window, leaves no window
// behind; a page that takes dropped files still gets them.
void TestBrowserPopups::fileOpensNoWindow()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, how);
    QFETCH(QString, title);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("dropped.txt"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's own\n");
    }
    // A button in the page's corner opens a window of its own, after whatever the file did.
    const QByteArray path = "/file-" + QByteArray::number(++m_case);
    m_server.route(path,
                   "<!doctype html><title>opener</title><body>"
                       + body.replace("FILE", QUrl::fromLocalFile(file).toEncoded())
                       + "<button style='position:fixed;left:0;top:0;width:100px;height:60px' "
                         "onclick=\"window.open('/popup', 'p', 'width=400,height=300')\">open</button>");
    auto form = BrowserFixture::openMainWindow(m_server.url(QString::fromLatin1(path)));
    QVERIFY(form);
    TEmbeddedWB *browser = form->WebBrowser();
    ShownPopups shown;

    if (how == QLatin1String("drop")) {
        dropFile(browser, file);
        QTRY_COMPARE(browser->page()->title(), title);
        DesktopTools::click(browser->mapToGlobal(QPoint(50, 30)));
        // The page's own window is the first and only one.
        QTRY_COMPARE_WITH_TIMEOUT(shown.windows.size(), 1, 10000);
        QPointer<TForm_Popup> popup = shown.windows.constFirst();
        QVERIFY(popup);
        QTRY_COMPARE_WITH_TIMEOUT(
            BrowserFixture::evaluate(popup->WebBrowser()->page(), QStringLiteral("document.title"))
                .toString(),
            QStringLiteral("popup"), 10000);
        QCOMPARE(shown.windows.size(), 1);
        popup->close();
        QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 10000);
    } else {
        DesktopTools::click(BrowserFixture::centreOf(browser), 3);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *item = browser->pageAction(QWebEnginePage::OpenLinkInNewWindow);
        QVERIFY(menu->actions().contains(item));
        DesktopTools::click(menu->mapToGlobal(menu->actionGeometry(item).center()));
        QTRY_COMPARE_WITH_TIMEOUT(shown.windows.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.windows.constFirst().isNull(), 10000);
    }
    QVERIFY(popups().isEmpty());
    QCOMPARE(browser->url(), m_server.url(QString::fromLatin1(path)));
    QCOMPARE(browser->page()->title(), title);
}

QUORNEL_TEST_MAIN(TestBrowserPopups)
#include "tst_browser_popups.moc"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TForm_Popup.h"
#include "TestMain.h"

namespace {

// Counts the print previews that came up, each once.
class PreviewWatch final : public QObject
{
public:
    PreviewWatch()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("PrintPreview") && w->isVisible() && !m_seen.contains(w)) {
                    m_seen.insert(w);
                    m_last = w;
                }
        });
        m_poll.start(20);
    }
    int shown() const { return int(m_seen.size()); }
    QWidget *last() const { return m_last; }
    bool up() const { return m_last && m_last->isVisible(); }

private:
    QTimer m_poll;
    QSet<QWidget *> m_seen;
    QPointer<QWidget> m_last;
};

bool isPreview(QWidget *w)
{
    return w->objectName() == QLatin1String("PrintPreview");
}

QList<TForm_Popup *> popups()
{
    QList<TForm_Popup *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TForm_Popup *>(w); p && p->isVisible())
            found.append(p);
    return found;
}

} // namespace

// Printing from the page: the preview comes from the engine's own PDF and prints it as it is.
class TestBrowserPrint final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void closePopupUnderPreview_data();
    void closePopupUnderPreview();
    void printLoopAfterClose();

private:
    LoopbackServer m_server;
};

void TestBrowserPrint::initTestCase()
{
    QVERIFY(m_server.listen());
    const QByteArray cover = "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px'";
    m_server.route("/opener", "<!doctype html><title>opener</title><a " + cover
                                  + " href='/report' target='_blank'>report</a>");
    // The usual print view of a web application: a report that prints itself once loaded.
    m_server.route("/report", "<!doctype html><title>report</title><body onload='print()'>"
                              "<h1>设备清单 Equipment list</h1><p>Report body</p></body>");
    // A page that keeps calling print() without the user.
    m_server.route("/print-loop", "<!doctype html><title>loop</title><body style='margin:0'>"
                                  "<div style='position:fixed;inset:0'>loop</div><script>"
                                  "window.calls = 0;"
                                  "setInterval(() => { ++window.calls; print(); }, 300);"
                                  "</script></body>");
}

void TestBrowserPrint::closePopupUnderPreview_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("caption's close button") << "caption";
    QTest::newRow("desktop's close") << "desktop";
}

// A report popup that prints itself on load can be closed while its preview is up; the program
// and its main window go on.
void TestBrowserPrint::closePopupUnderPreview()
{
    QFETCH(QString, how);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/opener")));
    QVERIFY(form);
    PreviewWatch previews;
    QPointer<TForm_Popup> popup;
    WindowDriver driver;
    driver.answer(isPreview, {[&](QWidget *) {
                      popup = popups().value(0);
                      if (!popup)
                          return;
                      if (how == QLatin1String("caption")) {
                          if (const QWidget *close = popup->findChild<QWidget *>(QStringLiteral("SkinButton_Close")))
                              DesktopTools::click(BrowserFixture::centreOf(close));
                      } else {
                          DesktopTools::wmClose(popup);
                      }
                  }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(driver.answered(), 1, 20000);
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(!popup, 15000);
    QTRY_VERIFY(!previews.up());
    QVERIFY(form->isVisible());
    // The main window's page still answers: the engine and the event loop are alive.
    QCOMPARE(BrowserFixture::evaluate(form->WebBrowser()->page(), QStringLiteral("6 * 7")).toInt(), 42);
}

// A page that calls print() on a timer gets its first preview; once the user has closed it, the
// page's print() is ignored until the user does something in the page again.
void TestBrowserPrint::printLoopAfterClose()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print-loop")));
    QVERIFY(form);
    QWebEnginePage *page = form->WebBrowser()->page();
    auto calls = [page] { return BrowserFixture::evaluate(page, QStringLiteral("window.calls")).toInt(); };
    PreviewWatch previews;
    // The user closes every preview that comes up.
    WindowDriver driver;
    driver.answer(isPreview, QList<WindowDriver::Action>(50, [](QWidget *) {
                      DesktopTools::key(QStringLiteral("Escape"));
                  }));
    QTRY_COMPARE_WITH_TIMEOUT(driver.answered(), 1, 15000);
    QTRY_VERIFY(!previews.up());

    // Ten more calls from the timer: none of them brings a preview back.
    const int closedAt = calls();
    QTRY_VERIFY_WITH_TIMEOUT(calls() >= closedAt + 10, 15000);
    QCOMPARE(driver.answered(), 1);

    // A click in the page is the user's again: the next print() shows the preview.
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(driver.answered(), 2, 15000);
}

QUORNEL_TEST_MAIN(TestBrowserPrint)
#include "tst_browser_print.moc"

/*
 * Opens the real main window inside the test process and checks that its texts and locale are
 * Simplified Chinese while LANG is C. One loopback server supplies small pages for most of the
 * tests; the error page test instead aims the window at a closed port. Menus and file dialogs are
 * reached with synthetic input and their texts read from the live widgets, while page text and
 * locale results come back from scripts run in the page. Initialisation must come first, because
 * it starts the server and sets its routes.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QWebEnginePage>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TEmbeddedWB.h"
#include "TSkinCaption.h"
#include "TSkinCaptionText.h"
#include "TestMain.h"
#include "WindowDriver.h"

// One language: the program runs here under LANG=C (see CMakeLists.txt), and still everything the
// user reads, the engine's and Qt's own texts included, is Simplified Chinese.
class TestLanguage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void captionFont();
    void contextMenu_data();
    void contextMenu();
    void errorPage();
    void fileDialog();
    void pageLocale_data();
    void pageLocale();

private:
    LoopbackServer m_server;
    WindowDriver m_driver;
};

void TestLanguage::initTestCase()
{
    // The locale comes from the environment, so a run started under another LANG stops here
    // instead of passing only because the desktop is already Chinese.
    QCOMPARE(qEnvironmentVariable("LANG"), QStringLiteral("C"));
    QVERIFY(m_server.listen());
    m_server.route("/page", "<!doctype html><title>page</title><p style='font-size:40px'>页面 page</p>");
    // The link is stretched over the whole viewport, as is the file input below, so a click at the
    // centre of the view hits it whatever the window size.
    m_server.route("/link", "<!doctype html><title>link</title><a href='/page' style='position:fixed;inset:0;"
                            "font-size:200px'>链接 link</a>");
    m_server.route("/file", "<!doctype html><title>file</title><input type=file "
                            "style='position:fixed;inset:0;width:100%;height:100%'>");
}

void TestLanguage::captionFont()
{
    // The C locale's default face has no Chinese: the caption must not mix it with a Chinese one.
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/page")));
    QVERIFY(form);
    const auto *caption = form->findChild<TSkinCaption *>();
    QVERIFY(caption);
    const QString text = caption->captionText();
    QVERIFY2(text.contains(QStringLiteral("Web版(Tavix)")), qPrintable(text));
    const QFont font = TSkinCaption::captionFont(caption->font());
    QTextLayout layout(text, font);
    // A layout has no glyph runs until a line has been created between beginLayout() and
    // endLayout().
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    // Each glyph run has a single raw font, so text that falls back to a second face for some
    // characters gives runs with different family names. A caption with Latin letters in one
    // family and Chinese in another would leave two entries in the list and fail below.
    for (const QGlyphRun &run : layout.glyphRuns())
        if (!faces.contains(run.rawFont().familyName()))
            faces << run.rawFont().familyName();
    QVERIFY2(faces.size() == 1, qPrintable(faces.join(QLatin1String(", "))));

    // What the caption shows is what the worker drew: the same text in that one face.
    const qreal ratio = caption->devicePixelRatioF();
    QImage drawn;
    // The image can still be null on the first call, so it is polled; the assignment inside the
    // condition keeps the last result for the comparison below.
    QTRY_VERIFY(!(drawn = TSkinCaptionText::image(text, font, ratio)).isNull());
    QFont oneFace = font;
    // Narrowing the font to the one family found makes the reference drawing independent of the
    // original family list; the images match only if the worker's text looks the same in that
    // face.
    oneFace.setFamilies({faces.first()});
    QVERIFY(drawn == TSkinCaptionText::draw(text, oneFace, ratio));
}

void TestLanguage::contextMenu_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("page") << "/page"
                          << QStringList{"后退", "前进", "重新加载", "保存页面", "查看页面源代码"}
                          << QStringList{"Back", "Reload"};
    // The program has no tabs: a link opens in a new window.
    QTest::newRow("link") << "/link" << QStringList{"在新窗口中打开链接", "复制链接地址"}
                          << QStringList{"在新页签中打开链接", "Open link in new tab"};
}

void TestLanguage::contextMenu()
{
    QFETCH(QString, path);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, absent);

    auto form = BrowserFixture::openMainWindow(m_server.url(path));
    QVERIFY(form);
    const QPoint at = BrowserFixture::centreOf(form->WebBrowser());
    // Button 3 is the right button, which brings up the context menu for whatever lies at the
    // centre of the page.
    DesktopTools::click(at, 3);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    const QStringList entries = DesktopTools::menuEntries(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    const QString all = entries.join(QLatin1Char('|'));
    // List lookup compares whole entries, so a longer entry that merely includes an expected text
    // does not count. The joined list serves only as the failure message.
    for (const QString &expected : std::as_const(offered))
        QVERIFY2(entries.contains(expected), qPrintable(all));
    for (const QString &unwanted : std::as_const(absent))
        QVERIFY2(!entries.contains(unwanted), qPrintable(all));
    DesktopTools::key(QStringLiteral("Escape"));
    // Waiting for the popup to go keeps this menu from being taken for the next row's, since both
    // are found through activePopupWidget().
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestLanguage::errorPage()
{
    // A port nobody listens on.
    QTcpServer probe;
    // With no port given, the system picks a free one. Closing the listener after reading the
    // number leaves a port that refuses connections.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/DemoQuornel").arg(port));
    TForm_Main form(settings);
    form.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWebEnginePage *page = form.WebBrowser()->page();
    QString text;
    // The script is run again on each poll, and its guard covers a document that has no body yet.
    // The last text stays in the variable for the checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(
        (text = BrowserFixture::evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                    .toString())
            .contains(QStringLiteral("127.0.0.1 拒绝了连接请求")),
        15000);
    QVERIFY2(!text.contains(QStringLiteral("This site can")) && !text.contains(QStringLiteral("refused")),
             qPrintable(text));
    // The program's own error page, in place of the engine's.
    QCOMPARE(BrowserFixture::evaluate(page, QStringLiteral("document.documentElement.lang")).toString(),
             QStringLiteral("zh-CN"));
}

void TestLanguage::fileDialog()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/file")));
    QVERIFY(form);
    QStringList labels;
    QStringList buttons;
    // The handler is set up before the click that opens the dialog. It fills the two local lists
    // by reference, reading only visible widgets, and then sends Escape so that the dialog closes
    // without a file being chosen.
    m_driver.answer(WindowDriver::ofType<QFileDialog>(), {[&](QWidget *w) {
                        for (const QLabel *label : w->findChildren<QLabel *>())
                            if (label->isVisible())
                                labels << label->text();
                        for (const QAbstractButton *button : w->findChildren<QAbstractButton *>())
                            if (button->isVisible() && !button->text().isEmpty())
                                buttons << button->text();
                        DesktopTools::key(QStringLiteral("Escape"));
                    }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    const QString seen = labels.join(QLatin1Char('|')) + QStringLiteral(" / ") + buttons.join(QLatin1Char('|'));
    QVERIFY2(labels.contains(QStringLiteral("查找范围：")), qPrintable(seen));
    // text() returns the raw label, so the mnemonic marker "&N" is part of the expected string.
    QVERIFY2(labels.contains(QStringLiteral("文件名称(&N)：")), qPrintable(seen));
    QVERIFY2(labels.contains(QStringLiteral("文件类型：")), qPrintable(seen));
    QVERIFY2(buttons.contains(QStringLiteral("打开(&O)")), qPrintable(seen));
    QVERIFY2(!seen.contains(QStringLiteral("Look in")) && !seen.contains(QStringLiteral("File name")),
             qPrintable(seen));
}

void TestLanguage::pageLocale_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("navigator.language") << "navigator.language" << "zh-CN";
    QTest::newRow("first of navigator.languages") << "navigator.languages[0]" << "zh-CN";
    QTest::newRow("default Intl locale") << "Intl.DateTimeFormat().resolvedOptions().locale" << "zh-CN";
    // JavaScript counts months from zero: month 2 is March, so the date is 5 March 2008, a
    // Wednesday, which gives 2008/3/5 here and 星期三 in the next row.
    QTest::newRow("a date") << "new Date(2008, 2, 5).toLocaleDateString()" << "2008/3/5";
    QTest::newRow("a weekday") << "new Date(2008, 2, 5).toLocaleDateString(undefined, {weekday: 'long'})"
                               << "星期三";
    QTest::newRow("a number") << "(1234567.891).toLocaleString()" << "1,234,567.891";
}

void TestLanguage::pageLocale()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);

    // Earlier tests and rows load the same path, so without clearing, the first recorded request
    // could belong to an older window.
    m_server.clearRequests();
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/page")));
    QVERIFY(form);
    const QList<LoopbackServer::Request> requests = m_server.requestsFor("/page");
    QVERIFY(!requests.isEmpty());
    const QByteArray acceptLanguage = requests.constFirst().header("Accept-Language");
    // Only the start is compared, as the header may go on with further languages and their
    // weights.
    QVERIFY2(acceptLanguage.startsWith("zh-CN"), acceptLanguage.constData());
    QCOMPARE(BrowserFixture::evaluate(form->WebBrowser()->page(), script).toString(), expected);
}

QUORNEL_TEST_MAIN(TestLanguage)
#include "tst_language.moc"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include "BrowserFixture.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TOpenDialogs.h"
#include "TPageHold.h"
#include "TestMain.h"

// The browser torn down while its page is busy starting downloads: the engine's work for the
// page must be over before what it uses goes.
class TestBrowserTeardown final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tornDownWhileDownloading_data();
    void tornDownWhileDownloading();

private:
    LoopbackServer m_server;
};

void TestBrowserTeardown::initTestCase()
{
    QVERIFY(m_server.listen());
    LoopbackServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = QByteArray(64 * 1024, 'q');
    file.headers = {{"Content-Disposition", "attachment; filename=\"storm.bin\""}};
    m_server.route("/files/storm.bin", file);
    m_server.route("/calm", "<!doctype html><title>calm</title><p>calm</p>");
    // A new download every few milliseconds, from the main frame and from links with the attribute.
    m_server.route("/storm", "<!doctype html><title>storm</title><a id=a download href='/files/storm.bin'>a</a>"
                             "<script>var n = 0; onload = function () { setInterval(function () {"
                             " if (++n % 2) location.href = '/files/storm.bin?' + n;"
                             " else document.getElementById('a').click(); }, 3); };</script>");
}

void TestBrowserTeardown::tornDownWhileDownloading_data()
{
    QTest::addColumn<int>("requestsBefore"); // downloads asked of the server before the teardown
    for (int round = 0; round < 6; ++round)
        QTest::addRow("round %d", round) << 5 + 7 * round;
}

void TestBrowserTeardown::tornDownWhileDownloading()
{
    QFETCH(int, requestsBefore);
    // Every download is answered at once as refused, as it is once the exit is confirmed: no
    // question stops the page. One owner serves both windows and holds their pages throughout,
    // from before the storm comes until after the teardown.
    QWidget holder;
    TOpenDialogs dialogs(&holder);
    TPageHold hold(&dialogs);
    m_server.clearRequests();
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/calm")));
    QVERIFY(form);
    dialogs.serve(form.get());
    form->WebBrowser()->Navigate2(m_server.url(QStringLiteral("/storm")));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestsFor("/files/storm.bin").size() >= requestsBefore, 15000);
    form.reset();
    // The process is still here, and a new browser on the program's profile works.
    auto next = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/calm")));
    QVERIFY(next);
    dialogs.serve(next.get());
    next->WebBrowser()->Navigate2(m_server.url(QStringLiteral("/storm")));
    QVERIFY(BrowserFixture::waitForLoad(next->WebBrowser()->page(), 15000));
}

QUORNEL_TEST_MAIN(TestBrowserTeardown)
#include "tst_browser_teardown.moc"

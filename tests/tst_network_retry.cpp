#include <QFileDialog>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <memory>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TForm_Popup.h"
#include "TLoadingStrip.h"
#include "TNetworkRetry.h"
#include "TPageRetryNotice.h"
#include "TestMain.h"
#include "WindowDriver.h"

// The main window's page comes back by itself once its server answers again, or says again that
// it is there (502, 503, 504); what else the server answered itself, and what was sent by POST,
// is never asked again by the program. A server that never answers is given up on, with the
// page showing that it is still coming until then.
class TestNetworkRetry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverStartsLateStopsAndComesBack();
    void serverComesBackWithAFile();
    void onlyNoAnswerIsRetried_data();
    void onlyNoAnswerIsRetried();
    void postIsNotSentAgain();
    void errorPageCountsDownAndRetriesOnClick();
    void passingStatusIsRetried_data();
    void passingStatusIsRetried();
    void silentServerIsGivenUp();
    void cutDocumentIsRetried();
    void popupExplainsWithoutRetrying();
};

namespace {

// A port on 127.0.0.1 that nothing listens on (for now).
quint16 freePort()
{
    LoopbackServer probe;
    return probe.listen() ? probe.port() : 0;
}

QUrl startUrl(quint16 port)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/DemoQuornel").arg(port));
}

std::unique_ptr<TForm_Main> mainWindowOn(const QUrl &url)
{
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = url;
    auto form = std::make_unique<TForm_Main>(settings);
    form->showMaximized();
    form->WebBrowser()->ensureEngine();
    return form;
}

QString pageText(QWebEnginePage *page, const QString &id)
{
    return BrowserFixture::evaluate(page, QStringLiteral("(document.getElementById('%1') || {}).textContent || ''").arg(id))
        .toString();
}

// The page's viewport height, as the page has it, in the view's pixels.
int viewportHeight(TEmbeddedWB *browser)
{
    return qRound(BrowserFixture::evaluate(browser->page(), QStringLiteral("innerHeight")).toDouble()
                  * browser->zoomFactor());
}

// The strip has room of its own right above the page, as wide as it: it covers none of it, and
// the page has all of its view.
bool stripAbovePage(const QWidget *strip, TEmbeddedWB *browser)
{
    const QWidget *window = browser->window();
    const QRect stripArea(strip->mapTo(window, QPoint()), strip->size());
    const QRect pageArea(browser->mapTo(window, QPoint()), browser->size());
    return strip->isVisible() && stripArea.bottom() + 1 == pageArea.top()
        && stripArea.left() == pageArea.left() && stripArea.width() == pageArea.width()
        && qAbs(viewportHeight(browser) - browser->contentsRect().height()) <= 1;
}

// The statuses of the page's loads, in turn.
struct Loads : QObject
{
    explicit Loads(QWebEnginePage *page)
    {
        connect(page, &QWebEnginePage::loadingChanged, this,
                [this](const QWebEngineLoadingInfo &info) { statuses.append(info.status()); });
    }
    // The status of the last finished load (LoadStartedStatus while none has finished).
    QWebEngineLoadingInfo::LoadStatus lastOutcome() const
    {
        for (auto it = statuses.crbegin(); it != statuses.crend(); ++it)
            if (*it != QWebEngineLoadingInfo::LoadStartedStatus)
                return *it;
        return QWebEngineLoadingInfo::LoadStartedStatus;
    }
    QList<QWebEngineLoadingInfo::LoadStatus> statuses;
};

} // namespace

void TestNetworkRetry::serverStartsLateStopsAndComesBack()
{
    const quint16 port = freePort();
    QVERIFY(port);
    auto form = mainWindowOn(startUrl(port));
    TEmbeddedWB *browser = form->WebBrowser();
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);
    Loads loading(browser->page());

    // The program starts while the port refuses: it tries again, more than once.
    QTRY_VERIFY_WITH_TIMEOUT(retry->retries() >= 2, 20000);
    QCOMPARE(loading.lastOutcome(), QWebEngineLoadingInfo::LoadFailedStatus);

    // The server comes up: the page loads by itself.
    auto server = std::make_unique<LoopbackServer>();
    QVERIFY(server->listen(port));
    server->route("/DemoQuornel", QByteArray("<!doctype html><title>up</title><p>仪器设备"));
    QTRY_COMPARE_WITH_TIMEOUT(browser->page()->title(), QStringLiteral("up"), 40000);
    // The title comes while the page loads; the load ends a moment later.
    QTRY_COMPARE(loading.lastOutcome(), QWebEngineLoadingInfo::LoadSucceededStatus);
    QVERIFY(!retry->pending());
    QVERIFY(!server->requestsFor("/DemoQuornel").isEmpty());

    // It stops; the user reloads and gets the error page; it comes back, and so does the page.
    server.reset();
    const int retriesBefore = retry->retries();
    browser->reload();
    QTRY_VERIFY_WITH_TIMEOUT(retry->pending(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(retry->retries() > retriesBefore, 20000);
    server = std::make_unique<LoopbackServer>();
    QVERIFY(server->listen(port));
    server->route("/DemoQuornel", QByteArray("<!doctype html><title>back</title><p>仪器设备"));
    QTRY_COMPARE_WITH_TIMEOUT(browser->page()->title(), QStringLiteral("back"), 40000);
    QTRY_VERIFY(!retry->pending());
    // The user going elsewhere while it waits ends the retries.
    server.reset();
    browser->reload();
    QTRY_VERIFY_WITH_TIMEOUT(retry->pending(), 20000);
    browser->load(QUrl(QStringLiteral("about:blank")));
    QTRY_COMPARE_WITH_TIMEOUT(loading.lastOutcome(), QWebEngineLoadingInfo::LoadSucceededStatus, 20000);
    QVERIFY(!retry->pending());
}

// The tries behind the error page find the server back with a file: it is offered for saving once,
// over the main window, and the tries end.
void TestNetworkRetry::serverComesBackWithAFile()
{
    const quint16 port = freePort();
    QVERIFY(port);
    auto form = mainWindowOn(startUrl(port));
    TEmbeddedWB *browser = form->WebBrowser();
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);
    QTRY_VERIFY_WITH_TIMEOUT(retry->retries() >= 2, 20000);

    QList<QWidget *> askedOver;
    WindowDriver::Plan plan;
    plan.match = WindowDriver::ofType<QFileDialog>();
    plan.beyond = [&askedOver](QWidget *w) {
        askedOver << (w->parentWidget() ? w->parentWidget()->window() : nullptr);
        static_cast<QFileDialog *>(w)->reject();
    };
    WindowDriver driver;
    driver.answer(plan);
    LoopbackServer server;
    QVERIFY(server.listen(port));
    LoopbackServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = "设备清单";
    file.headers = {{"Content-Disposition", "attachment; filename=\"report.bin\""}};
    server.route("/DemoQuornel", file);
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 40000);
    QTRY_VERIFY_WITH_TIMEOUT(!retry->pending(), 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(driver.shown(), 1);
    // Asked over the main window, for its page.
    QCOMPARE(askedOver, QList<QWidget *>{form.get()});
}

void TestNetworkRetry::onlyNoAnswerIsRetried_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("retried");

    QTest::addColumn<QString>("title");

    // The page shown: the server's own, or the program's for what happened.
    QTest::newRow("connection refused") << 0 << QByteArray() << true << QStringLiteral("127.0.0.1 拒绝了连接请求");
    QTest::newRow("500 with the server's page") << 500 << QByteArray("<title>500</title>Internal error") << false
                                                << QStringLiteral("500");
    QTest::newRow("500, empty") << 500 << QByteArray() << false << QStringLiteral("127.0.0.1 无法显示此页面");
    QTest::newRow("404, empty") << 404 << QByteArray() << false << QStringLiteral("127.0.0.1 无法显示此页面");
    QTest::newRow("503, empty") << 503 << QByteArray() << true << QStringLiteral("127.0.0.1 暂时无法处理请求");
}

void TestNetworkRetry::onlyNoAnswerIsRetried()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, retried);
    QFETCH(QString, title);

    LoopbackServer server;
    QVERIFY(server.listen());
    LoopbackServer::Response response;
    response.status = status;
    response.body = body;
    server.route("/DemoQuornel", response);
    const QUrl url = status ? server.url(QStringLiteral("/DemoQuornel")) : startUrl(freePort());

    auto form = mainWindowOn(url);
    auto *retry = form->WebBrowser()->findChild<TNetworkRetry *>();
    QVERIFY(retry);
    Loads loading(form->WebBrowser()->page());
    QTRY_VERIFY_WITH_TIMEOUT(loading.lastOutcome() != QWebEngineLoadingInfo::LoadStartedStatus, 20000);
    // The decision is taken as the load ends: a retry waits for its time, or there is none.
    QCOMPARE(retry->pending(), retried);
    QCOMPARE(retry->retries(), 0);
    if (status)
        QCOMPARE(server.requestsFor("/DemoQuornel").size(), 1);
    QTRY_COMPARE(form->WebBrowser()->title(), title);
}

void TestNetworkRetry::postIsNotSentAgain()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    const quint16 deadPort = freePort();
    // The form goes to a server that does not answer.
    server.route("/DemoQuornel", QStringLiteral("<!doctype html><title>form</title>"
                                                "<form method=post action='http://127.0.0.1:%1/save'>"
                                                "<input name=value value=1></form>")
                                     .arg(deadPort)
                                     .toUtf8());
    auto form = mainWindowOn(server.url(QStringLiteral("/DemoQuornel")));
    TEmbeddedWB *browser = form->WebBrowser();
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);
    QVERIFY(BrowserFixture::waitForLoad(browser->page()));

    Loads loading(browser->page());
    BrowserFixture::evaluate(browser->page(), QStringLiteral("document.forms[0].submit(); 1"));
    QTRY_COMPARE_WITH_TIMEOUT(loading.lastOutcome(), QWebEngineLoadingInfo::LoadFailedStatus, 20000);
    QVERIFY(!retry->pending());
    QCOMPARE(retry->retries(), 0);
    // The error page says what 重试 will not do.
    QTRY_VERIFY_WITH_TIMEOUT(pageText(browser->page(), QStringLiteral("form-note")).contains(QStringLiteral("不会再次提交")),
                             10000);
}

void TestNetworkRetry::errorPageCountsDownAndRetriesOnClick()
{
    const quint16 port = freePort();
    QVERIFY(port);
    auto form = mainWindowOn(startUrl(port));
    TEmbeddedWB *browser = form->WebBrowser();
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);
    // The waits grow: the next try is a while off.
    QTRY_VERIFY_WITH_TIMEOUT(retry->pendingDelayMs() >= 16000, 60000);
    QTRY_COMPARE(browser->title(), QStringLiteral("127.0.0.1 拒绝了连接请求"));
    QVERIFY(pageText(browser->page(), QStringLiteral("form-note")).isEmpty());
    QTRY_VERIFY(QRegularExpression(QStringLiteral("^将在 \\d+ 秒后重试$"))
                    .match(pageText(browser->page(), QStringLiteral("retry-line")))
                    .hasMatch());
    const int seconds = pageText(browser->page(), QStringLiteral("retry-line")).section(u' ', 1, 1).toInt();
    QVERIFY2(seconds > 0 && seconds <= 16, qPrintable(QString::number(seconds)));
    // It counts down.
    QTRY_VERIFY_WITH_TIMEOUT(pageText(browser->page(), QStringLiteral("retry-line"))
                                 .section(u' ', 1, 1).toInt() < seconds, 10000);

    // The server is back; the user does not wait for the next try and clicks 重试.
    LoopbackServer server;
    QVERIFY(server.listen(port));
    server.route("/DemoQuornel", QByteArray("<!doctype html><title>up</title><p>仪器设备"));
    const int retriesBefore = retry->retries();
    const QVariantList box = BrowserFixture::evaluate(browser->page(), QStringLiteral(
        "(function () { var r = document.getElementById('retry').getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height]; })()")).toList();
    QCOMPARE(box.size(), 4);
    const QRectF button(box.at(0).toDouble(), box.at(1).toDouble(), box.at(2).toDouble(), box.at(3).toDouble());
    QVERIFY(button.isValid());
    DesktopTools::click(browser->mapToGlobal((button.center() * browser->zoomFactor()).toPoint()));
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("up"), 20000);
    QCOMPARE(retry->retries(), retriesBefore);
    QCOMPARE(browser->url(), startUrl(port));
    QTRY_VERIFY(!retry->pending());
}

void TestNetworkRetry::passingStatusIsRetried_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<bool>("withPage");
    QTest::addColumn<int>("delayMs");

    QTest::newRow("502 with the proxy's page") << 502 << QByteArray() << true << TNetworkRetry::FirstDelayMs;
    QTest::newRow("503, Retry-After: 5") << 503 << QByteArray("5") << true << 5000;
    QTest::newRow("503, Retry-After beyond the longest wait") << 503 << QByteArray("600") << true
                                                              << TNetworkRetry::LongestDelayMs;
    QTest::newRow("504, empty") << 504 << QByteArray() << false << TNetworkRetry::FirstDelayMs;
}

void TestNetworkRetry::passingStatusIsRetried()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(bool, withPage);
    QFETCH(int, delayMs);

    LoopbackServer server;
    QVERIFY(server.listen());
    LoopbackServer::Response response;
    response.status = status;
    if (withPage)
        response.body = "<!doctype html><title>restarting</title><h1>Bad Gateway</h1>";
    if (!retryAfter.isEmpty())
        response.headers = {{"Retry-After", retryAfter}};
    server.route("/DemoQuornel", response);
    auto form = mainWindowOn(server.url(QStringLiteral("/DemoQuornel")));
    TEmbeddedWB *browser = form->WebBrowser();
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);

    QTRY_VERIFY_WITH_TIMEOUT(retry->pending(), 20000);
    QCOMPARE(retry->pendingDelayMs(), delayMs);
    const QString countdown = QStringLiteral("将在 %1 秒后重试").arg(delayMs / 1000);
    int stripHeight = 0;
    int viewport = 0;
    if (withPage) {
        // The server's page stays, with the program's notice above it: the page's heading is not
        // hidden under the notice, the page's viewport is lower by the notice's height.
        QCOMPARE(browser->title(), QStringLiteral("restarting"));
        QVERIFY(retry->notice()->isVisible());
        QVERIFY2(retry->notice()->Label_Notice()->text().contains(QStringLiteral("HTTP %1").arg(status)),
                 qPrintable(retry->notice()->Label_Notice()->text()));
        // It counts down from the wait it was given (a second's wait may be done already).
        QVERIFY2(delayMs == TNetworkRetry::FirstDelayMs || retry->notice()->Label_Notice()->text().contains(countdown),
                 qPrintable(retry->notice()->Label_Notice()->text()));
        QTRY_VERIFY(stripAbovePage(retry->notice(), browser));
        stripHeight = retry->notice()->height();
        viewport = viewportHeight(browser);
    } else {
        QTRY_COMPARE(browser->title(), QStringLiteral("127.0.0.1 暂时无法处理请求"));
    }
    if (delayMs > 5000)
        return;
    // The application behind it is back: the page comes by itself.
    server.route("/DemoQuornel", QByteArray("<!doctype html><title>back</title><p>仪器设备"));
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("back"), 30000);
    QTRY_VERIFY(!retry->notice()->isVisible());
    QVERIFY(!retry->pending());
    QVERIFY(retry->retries() >= 1);
    // The notice gone, the page has its room back.
    if (withPage)
        QTRY_VERIFY(qAbs(viewportHeight(browser) - (viewport + stripHeight)) <= 1);
}

void TestNetworkRetry::silentServerIsGivenUp()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    LoopbackServer::Response silent;
    silent.behaviour = LoopbackServer::Behaviour::Silent;
    server.route("/DemoQuornel", silent);
    auto form = mainWindowOn(server.url(QStringLiteral("/DemoQuornel")));
    TEmbeddedWB *browser = form->WebBrowser();
    auto *retry = browser->findChild<TNetworkRetry *>();
    auto *strip = browser->findChild<TLoadingStrip *>();
    QVERIFY(retry);
    QVERIFY(strip);

    // While the server says nothing, the page shows it is still coming.
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor("/DemoQuornel").isEmpty(), 20000);
    QTRY_VERIFY(strip->isVisible());
    QVERIFY(strip->geometry().top() == 0 && strip->width() == browser->width());

    // Then it is given up on, with the program's page and its next try.
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("127.0.0.1 的响应时间过长"),
                              TNetworkRetry::StallMs + 30000);
    QVERIFY(retry->showsOwnPage());
    QTRY_VERIFY(QRegularExpression(QStringLiteral("^(将在 \\d+ 秒后重试|正在重试…)$"))
                    .match(pageText(browser->page(), QStringLiteral("retry-line")))
                    .hasMatch());

    // The server answers again; F5 goes to the address, not to the program's page.
    server.route("/DemoQuornel", QByteArray("<!doctype html><title>awake</title><p>仪器设备"));
    DesktopTools::wmActivate(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    browser->setFocus();
    DesktopTools::key(QStringLiteral("F5"));
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("awake"), 30000);
    QCOMPARE(browser->url(), server.url(QStringLiteral("/DemoQuornel")));
    QTRY_VERIFY(!strip->isVisible());
    QVERIFY(!retry->showsOwnPage());
}

void TestNetworkRetry::cutDocumentIsRetried()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    LoopbackServer::Response cut;
    cut.behaviour = LoopbackServer::Behaviour::CutMidway;
    cut.body = "<!doctype html><title>half</title><h1>heading</h1>" + QByteArray(64 * 1024, ' ')
               + "<script>document.title = 'whole'</script>";
    server.route("/DemoQuornel", cut);
    auto form = mainWindowOn(server.url(QStringLiteral("/DemoQuornel")));
    TEmbeddedWB *browser = form->WebBrowser();
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);

    QTRY_VERIFY_WITH_TIMEOUT(retry->notice()->isVisible(), 20000);
    QVERIFY2(retry->notice()->Label_Notice()->text().contains(QStringLiteral("没有完整收到")),
             qPrintable(retry->notice()->Label_Notice()->text()));
    QVERIFY(retry->pending());
    // What came of the page stays in sight below the notice, its heading too.
    QTRY_VERIFY(stripAbovePage(retry->notice(), browser));

    LoopbackServer::Response whole = cut;
    whole.behaviour = LoopbackServer::Behaviour::Answer;
    server.route("/DemoQuornel", whole);
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("whole"), 30000);
    QTRY_VERIFY(!retry->notice()->isVisible());
    QVERIFY(!retry->pending());
}

void TestNetworkRetry::popupExplainsWithoutRetrying()
{
    const quint16 deadPort = freePort();
    QVERIFY(deadPort);
    LoopbackServer server;
    QVERIFY(server.listen());
    server.route("/DemoQuornel", QStringLiteral("<!doctype html><title>opener</title>"
                                                "<a href='%1' target=_blank style='display:block;height:100vh'>open</a>")
                                     .arg(startUrl(deadPort).toString())
                                     .toUtf8());
    auto form = BrowserFixture::openMainWindow(server.url(QStringLiteral("/DemoQuornel")));
    QVERIFY(form);
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    const auto popup = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TForm_Popup *>(w); p && p->isVisible())
                return p;
        return static_cast<TForm_Popup *>(nullptr);
    };
    QTRY_VERIFY_WITH_TIMEOUT(popup(), 20000);
    TEmbeddedWB *browser = popup()->WebBrowser();
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("127.0.0.1 拒绝了连接请求"), 20000);
    QTRY_COMPARE(pageText(browser->page(), QStringLiteral("retry")), QStringLiteral("重试"));
    // The popup's page is explained, not loaded again by itself.
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);
    QVERIFY(!retry->pending());
    QCOMPARE(retry->retries(), 0);
    QCOMPARE(pageText(browser->page(), QStringLiteral("retry-line")), QString());
    popup()->close();
}

QUORNEL_TEST_MAIN(TestNetworkRetry)
#include "tst_network_retry.moc"

#include <QTest>
#include <QWebEngineLoadingInfo>
#include <memory>

#include "BrowserFixture.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TNetworkRetry.h"
#include "TestMain.h"

// The main window's page comes back by itself once its server answers again; what the server
// answered itself, and what was sent by POST, is never asked again by the program.
class TestNetworkRetry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverStartsLateStopsAndComesBack();
    void onlyNoAnswerIsRetried_data();
    void onlyNoAnswerIsRetried();
    void postIsNotSentAgain();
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

void TestNetworkRetry::onlyNoAnswerIsRetried_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("retried");

    QTest::newRow("connection refused") << 0 << QByteArray() << true;
    QTest::newRow("500 with the server's page") << 500 << QByteArray("<title>500</title>Internal error") << false;
    QTest::newRow("500, empty") << 500 << QByteArray() << false;
    QTest::newRow("404, empty") << 404 << QByteArray() << false;
    QTest::newRow("503, empty") << 503 << QByteArray() << false;
}

void TestNetworkRetry::onlyNoAnswerIsRetried()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, retried);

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
}

QUORNEL_TEST_MAIN(TestNetworkRetry)
#include "tst_network_retry.moc"

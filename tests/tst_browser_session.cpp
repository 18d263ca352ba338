/*
 * Drives a browser against a loopback server and judges it by the requests that arrive there. One
 * test starts the program twice as a separate process on one home directory and looks for the
 * first run's cookie in the second run's request. The other opens the main window inside the test
 * process, clicks a page that tries something privileged, and reads the outcome from the address
 * the page then fetches. Both share one server, so its recorded requests carry over from step to
 * step until they are cleared.
 */
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TEmbeddedWB.h"
#include "TestMain.h"

// The engine's store outlives the program, and a page gets nothing it was not meant to have.
class TestBrowserSession final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cookieSurvivesRestart();
    void pageIsRefused_data();
    void pageIsRefused();

private:
    // Runs the program on `url` with `home` as the user's home, until it has asked the server
    // for `path`; then closes it as a user does (close button, OK). Returns its error output.
    QByteArray runProgram(const QString &home, const QUrl &url, const QByteArray &path);

    LoopbackServer m_server;
};

void TestBrowserSession::initTestCase()
{
    QVERIFY(m_server.listen());
    LoopbackServer::Response signIn;
    // The picture is asked for once the engine has the document, and so its cookie.
    signIn.body = "<!doctype html><title>signed in</title><img src='/signed-in.png'>";
    // Max-Age makes this a persistent cookie; without it, it would be a session cookie, which an
    // engine need not keep after exit. Path=/ lets a cookie set by /sign-in go out with /app too.
    signIn.headers = {{"Set-Cookie", "signed_in=yes; Max-Age=86400; Path=/; HttpOnly"}};
    m_server.route("/sign-in", signIn);
    m_server.route("/app", "<!doctype html><title>app</title>");
}

QByteArray TestBrowserSession::runProgram(const QString &home, const QUrl &url, const QByteArray &path)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // These are set as well as HOME because an XDG variable inherited from the tester's session
    // would take precedence over it.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    app.setProcessEnvironment(env);
    app.start(qEnvironmentVariable("QUORNEL_TEST_APP"), {url.toString()});
    if (!app.waitForStarted(5000))
        return "did not start";

    QString window;
    // Asked afresh at each call, as the count goes from one to two when the exit question opens.
    // The title is escaped and anchored so that only an exact match counts.
    auto windows = [&app] {
        return DesktopTools::processWindows(app.processId(), u'^' + QRegularExpression::escape(AppTitle) + u'$');
    };
    // A request for the path recorded before this call would end the first wait at once, so each
    // caller passes a path not yet asked for.
    if (!QTest::qWaitFor([&] { return !m_server.requestsFor(path).isEmpty(); }, 20000)
        || !QTest::qWaitFor([&] { return windows().size() == 1; }, 10000)) {
        app.kill();
        app.waitForFinished();
        return "no page or no window";
    }
    window = windows().constFirst();
    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), window});
    // The exit question takes the activation; OK is Shift+Enter (the focus is on Cancel).
    auto questionHasTheKeyboard = [&] {
        const QString focused = DesktopTools::focusedWindow();
        return focused != window && windows().contains(focused);
    };
    if (QTest::qWaitFor([&] { return windows().size() == 2; }, 10000) && QTest::qWaitFor(questionHasTheKeyboard, 10000))
        DesktopTools::key(QStringLiteral("shift+Return"));
    // If the question never came up, no key was sent, and a program still running ends here as
    // "did not exit".
    if (!app.waitForFinished(20000)) {
        app.kill();
        app.waitForFinished();
        return "did not exit";
    }
    // Read after the exit, so that messages printed during shutdown are included.
    return app.readAllStandardError();
}

void TestBrowserSession::cookieSurvivesRestart()
{
    // Both runs use this directory; it is all that passes from the first to the second.
    QTemporaryDir home;
    const QByteArray first = runProgram(home.path(), m_server.url(QStringLiteral("/sign-in")), "/signed-in.png");
    QVERIFY2(!first.contains("did not") && !first.contains("no page"), first.constData());
    // Pages were released before their profile.
    QVERIFY2(!first.contains("Release of profile requested"), first.constData());
    QVERIFY(QDir(home.filePath(QStringLiteral(".local/share/Quornel/QuornelDemo/WebEngine"))).exists());
    QCOMPARE(m_server.requestsFor("/signed-in.png").constFirst().header("Cookie"), QByteArray("signed_in=yes"));

    const QByteArray second = runProgram(home.path(), m_server.url(QStringLiteral("/app")), "/app");
    QVERIFY2(!second.contains("did not") && !second.contains("no page"), second.constData());
    const auto requests = m_server.requestsFor("/app");
    QVERIFY(!requests.isEmpty());
    // The /app response sets no cookie, so this one can only come from what the first run stored.
    QCOMPARE(requests.constFirst().header("Cookie"), QByteArray("signed_in=yes"));
}

void TestBrowserSession::pageIsRefused_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("expected");

    // Code 1 is the geolocation API's "permission denied"; a position that is merely unavailable
    // would give error2 and fail the row.
    QTest::newRow("location") << QByteArray("navigator.geolocation.getCurrentPosition("
                                            "() => report('granted'), e => report('error' + e.code))")
                              << QByteArray("error1");
    QTest::newRow("notifications") << QByteArray("Notification.requestPermission().then(report)")
                                   << QByteArray("denied");
    // A refused navigation leaves the page alive, so its timer reports "http:" after 1.5 s. Had it
    // gone through, the page and its timer would be gone.
    QTest::newRow("a file:// address") << QByteArray("location.href = 'file:///etc/hostname';"
                                                     "setTimeout(() => report(location.protocol), 1500)")
                                       << QByteArray("http:");
}

void TestBrowserSession::pageIsRefused()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, expected);

    // The script sits in a double-quoted attribute, so its own double quotes must be escaped. The
    // button fills the page, so a click at the centre hits it.
    m_server.route("/ask", "<!doctype html><title>ask</title><button style='position:fixed;inset:0;width:100%;"
                           "height:100%' onclick=\"function report(r) { fetch('/result?' + r); } "
                               + script.replace('"', "&quot;") + "\">ask</button>");
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/ask")));
    QVERIFY(form);
    // Without this, the /result?error1 left by the first row would be taken for the answer of the
    // second.
    m_server.clearRequests();
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor("/result").isEmpty(), 15000);
    QCOMPARE(m_server.requestsFor("/result").constFirst().target, "/result?" + expected);
    QCOMPARE(form->WebBrowser()->url(), m_server.url(QStringLiteral("/ask")));
}

QUORNEL_TEST_MAIN(TestBrowserSession)
#include "tst_browser_session.moc"

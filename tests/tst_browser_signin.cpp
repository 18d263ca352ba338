/*
 * Sets an HTTP basic challenge before the embedded browser and answers the sign-in dialog with
 * real key presses. For each request ending in /secret the server's handler sets the route anew,
 * by the Authorization header it finds. The test registers the dialog's answer first and loads
 * such a path second, then reads from the page title which of the two pages came back.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TEmbeddedWB.h"
#include "TForm_SignIn.h"
#include "TestMain.h"
#include "WindowDriver.h"

// A server's HTTP sign-in challenge: the user answers the sign-in dialog and the page loads.
class TestBrowserSignIn final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void basicAuth_data();
    void basicAuth();

private:
    LoopbackServer m_server;
    WindowDriver m_driver;
};

void TestBrowserSignIn::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.route("/", "<!doctype html><title>start</title>");
    // The server decides per request: the right credentials get the page, anything else the challenge.
    // Each case asks in an area and realm of its own: the program's one profile remembers, as a
    // browser does, what the user signed in with for a realm.
    connect(&m_server, &LoopbackServer::requestReceived, this, [this](const QByteArray &path) {
        // The start page at "/" keeps its fixed route.
        if (!path.endsWith("/secret"))
            return;
        // "/right/secret" gives "/right", which goes into the realm below.
        const QByteArray area = path.chopped(int(qstrlen("/secret")));
        // Basic credentials are split at the first colon, so "tavix:Pa55:w0rd!" is the user tavix
        // with the password Pa55:w0rd!, a password that itself holds a colon.
        const QByteArray wanted = "Basic " + QByteArray("tavix:Pa55:w0rd!").toBase64();
        LoopbackServer::Response r;
        // The request being reported is the last one in the server's log.
        if (m_server.requests().constLast().header("Authorization") == wanted) {
            r.body = "<!doctype html><title>signed in</title><p>welcome";
        } else {
            // The 401 with its header brings up the dialog. When the user cancels, the browser
            // shows this body, and its title is what the cancelled row waits for.
            r.status = 401;
            r.headers = {{"WWW-Authenticate", "Basic realm=\"Quornel <b>demo</b> " + area + "\""}};
            r.body = "<!doctype html><title>not signed in</title><p>401";
        }
        m_server.route(path, r);
    });
}

void TestBrowserSignIn::basicAuth_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("area");

    QTest::newRow("right credentials") << QStringLiteral("Pa55:w0rd!") << false << QStringLiteral("signed in")
                                       << QStringLiteral("/right");
    // The password stays empty because the handler returns after Escape, before it types anything.
    QTest::newRow("cancelled") << QString() << true << QStringLiteral("not signed in") << QStringLiteral("/cancelled");
}

void TestBrowserSignIn::basicAuth()
{
    QFETCH(QString, password);
    QFETCH(bool, cancel);
    QFETCH(QString, title);
    QFETCH(QString, area);

    auto form = BrowserFixture::openMainWindow(m_server.url());
    QVERIFY(form);

    QString message;
    QString caption;
    // The handler runs later, while the test waits for the title below, and writes to the test's
    // locals by reference. A failed check inside it leaves only the handler, not the test
    // function.
    m_driver.answer(WindowDriver::ofType<TForm_SignIn>(), {[&](QWidget *w) {
                        auto *dialog = static_cast<TForm_SignIn *>(w);
                        caption = dialog->windowTitle();
                        message = dialog->findChild<QWidget *>(QStringLiteral("Label_Message"))->property("text").toString();
                        if (cancel) {
                            DesktopTools::key(QStringLiteral("Escape"));
                            return;
                        }
                        // Typed keys go to the focused widget, so typing before the user field has
                        // the focus would lose them.
                        QTRY_COMPARE(QApplication::focusWidget(), dialog->Edit_User());
                        DesktopTools::type(QStringLiteral("tavix"));
                        DesktopTools::key(QStringLiteral("Tab"));
                        DesktopTools::type(password);
                        // Return must not be pressed until the whole password has arrived in the
                        // field.
                        QTRY_COMPARE(dialog->Edit_Password()->text(), password);
                        QCOMPARE(dialog->Edit_Password()->echoMode(), QLineEdit::Password);
                        DesktopTools::key(QStringLiteral("Return"));
                    }});
    form->WebBrowser()->load(m_server.url(area + QStringLiteral("/secret")));
    // The page open before the load is titled "start", so neither expected title can match too
    // early.
    QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser()->title(), title, 20000);
    // One load asks once: a cancelled dialog must not come up again.
    QCOMPARE(m_driver.shown(), 1);
    QCOMPARE(caption, QStringLiteral("登录"));
    // The server's realm is shown as it was sent, not as markup.
    QVERIFY2(message.contains(QStringLiteral("Quornel <b>demo</b>")), qPrintable(message));
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

QUORNEL_TEST_MAIN(TestBrowserSignIn)
#include "tst_browser_signin.moc"

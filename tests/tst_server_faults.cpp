/*
 * Runs the program's main window against loopback servers that fail, redirect endlessly, present
 * unsuitable certificates or demand a password. initTestCase prepares the certificates, the NSS
 * database, the proxy and the engine's environment, and has to finish before the first TForm_Main
 * exists. Each test then starts or picks a server, puts its address into the settings, shows a
 * fresh window and judges the outcome by page title, page text and window state. Dialogs appear
 * while a test is waiting, so their answers are handed to m_driver beforehand. The proxy and what
 * the engine remembers of its password are shared by the whole run, which makes the order of the
 * tests and of their rows matter.
 */
#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QStandardPaths>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TForm_SignIn.h"
#include "TNetworkRetry.h"
#include "TStatusBar.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

// A web server that misbehaves must not break the window: it is shown, it keeps repainting its
// clock, and the exit question still guards closing it. Each kind of failure has a page of the
// program's own that says what happened and what to do; a proxy and an HTTPS server that ask the
// user to sign in get the program's sign-in window.
//
// The engine goes through a proxy of the test's (a loopback server that answers for
// intranet.lab.test itself) for every name but the loopback addresses, and resolves no name at
// all: nothing leaves the machine. A test CA is trusted through the NSS database in the test's
// own HOME, made before the engine starts.
class TestServerFaults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and the other slots in the order they are declared; when it fails,
    // the tests are skipped. Moving a slot therefore changes what state the proxy is in when it
    // runs.
    void initTestCase();
    void windowWorks_data();
    void windowWorks();
    void signInOverHttps();
    void proxySignIn_data();
    void proxySignIn();
    // Last: its last row stops the proxy.
    void errorPages_data();
    void errorPages();

private:
    bool makeCertificates();
    bool openssl(const QStringList &args);
    std::unique_ptr<LoopbackServer> httpsServer(const QString &leaf);

    WindowDriver m_driver;
    // Working directory of the openssl calls and the place httpsServer() reads keys and
    // certificates from, so it has to last as long as the test object.
    QTemporaryDir m_certificates;
    // Must keep its port for the whole run, because http_proxy is set once to that port.
    LoopbackServer m_proxy;
};

namespace {

// The proxy handler compares against this and proxySignIn() searches the files under HOME for it,
// so it should stay a string that would not turn up there by chance.
const QByteArray ProxyPassword = "Lab-Pr0xy-Pa55";
const QByteArray ServerPassword = "Secure-Pa55w0rd";

// A missing element reads as an empty string, just like an empty one: the script falls back to {}
// and then to ''. The id goes into the script unescaped, so it must not hold a quote.
QString pageText(QWebEnginePage *page, const QString &id)
{
    return BrowserFixture::evaluate(page, QStringLiteral("(document.getElementById('%1') || {}).textContent || ''").arg(id))
        .toString();
}

} // namespace

// Runs in the certificate directory, which is why callers can pass bare file names such as
// lab-ca.pem. Returns false when the program does not start, takes more than 60 seconds or exits
// with anything but 0.
bool TestServerFaults::openssl(const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(m_certificates.path());
    // With both channels merged, the warning below also shows what openssl wrote to its error
    // output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << "openssl" << args.join(u' ') << "failed:" << process.readAll();
        return false;
    }
    return true;
}

// A CA the user's NSS database trusts and one it does not; server certificates for 127.0.0.1 that
// are good, expired, not valid yet, for another name, and one from the untrusted CA.
bool TestServerFaults::makeCertificates()
{
    const QString dir = m_certificates.path();
    QFile config(dir + QStringLiteral("/ca.cnf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("[ca]\ndefault_ca = lab\n"
                                "[lab]\ndatabase = %1/index.txt\nnew_certs_dir = %1\nserial = %1/serial\n"
                                "default_md = sha256\npolicy = anything\nunique_subject = no\n"
                                "[anything]\ncommonName = supplied\n"
                                "[leaf_ip]\nbasicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\n"
                                "subjectAltName = IP:127.0.0.1\n"
                                "[leaf_other]\nbasicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\n"
                                "subjectAltName = DNS:other.lab.test\n")
                     .arg(dir)
                     .toUtf8());
    // Closing writes the buffered text out before openssl reads the file.
    config.close();
    // "openssl ca" wants its database to exist, though it may be empty; opening it for writing
    // creates it.
    QFile(dir + QStringLiteral("/index.txt")).open(QIODevice::WriteOnly);
    QFile serial(dir + QStringLiteral("/serial"));
    if (!serial.open(QIODevice::WriteOnly))
        return false;
    // The serial is hexadecimal and goes up by one with each certificate signed, so the five
    // leaves get 1000 to 1004, whichever CA signs them.
    serial.write("1000\n");
    serial.close();

    // -nodes leaves the keys unencrypted, so neither openssl nor QSslKey needs a passphrase. The
    // key type has to agree with the QSsl::Ec in httpsServer().
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Makes lab-ca and rogue-ca in the same way; they differ in that initTestCase() imports only
    // lab-ca.pem into the NSS database.
    for (const QString &ca : {QStringLiteral("lab"), QStringLiteral("rogue")}) {
        if (!openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                     + QStringList{QStringLiteral("-keyout"), ca + QStringLiteral("-ca.key"), QStringLiteral("-out"),
                                   ca + QStringLiteral("-ca.pem"), QStringLiteral("-days"), QStringLiteral("30"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=Quornel %1 test CA").arg(ca),
                                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
            return false;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The Z is a quoted literal and converts nothing, so the time passed in must already be UTC,
    // as now is.
    const auto stamp = [](const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddHHmmss'Z'")); };
    struct Leaf
    {
        // name is the stem of the leaf's files, ca the stem of its issuer's files, and extensions
        // the section of ca.cnf that sets its subjectAltName.
        QString name, ca, extensions;
        QDateTime from, until;
    };
    // Each of the other leaves departs from "good" in one respect only: its dates, its
    // subjectAltName or its issuer. An error page can then be traced to that one cause. "expired",
    // for example, was valid from 20 to 10 days ago and is otherwise the same.
    const QList<Leaf> leaves{
        {QStringLiteral("good"), QStringLiteral("lab"), QStringLiteral("leaf_ip"), now.addDays(-1), now.addDays(10)},
        {QStringLiteral("expired"), QStringLiteral("lab"), QStringLiteral("leaf_ip"), now.addDays(-20), now.addDays(-10)},
        {QStringLiteral("not-yet"), QStringLiteral("lab"), QStringLiteral("leaf_ip"), now.addDays(10), now.addDays(20)},
        {QStringLiteral("other-name"), QStringLiteral("lab"), QStringLiteral("leaf_other"), now.addDays(-1), now.addDays(10)},
        {QStringLiteral("rogue"), QStringLiteral("rogue"), QStringLiteral("leaf_ip"), now.addDays(-1), now.addDays(10)},
    };
    // Two steps for each leaf: req makes the key and a signing request, then ca signs it with
    // explicit start and end dates, which is how a certificate comes to lie wholly in the past or
    // future. -batch keeps ca from asking for confirmation, which nobody would answer.
    for (const Leaf &leaf : leaves) {
        if (!openssl(QStringList{QStringLiteral("req")} + ecKey
                     + QStringList{QStringLiteral("-keyout"), leaf.name + QStringLiteral(".key"), QStringLiteral("-out"),
                                   leaf.name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")})
            || !openssl({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), QStringLiteral("ca.cnf"),
                         QStringLiteral("-cert"), leaf.ca + QStringLiteral("-ca.pem"), QStringLiteral("-keyfile"),
                         leaf.ca + QStringLiteral("-ca.key"), QStringLiteral("-in"), leaf.name + QStringLiteral(".csr"),
                         QStringLiteral("-out"), leaf.name + QStringLiteral(".pem"), QStringLiteral("-notext"),
                         QStringLiteral("-extensions"), leaf.extensions, QStringLiteral("-startdate"), stamp(leaf.from),
                         QStringLiteral("-enddate"), stamp(leaf.until)}))
            return false;
    }
    return true;
}

// Serves with the key and certificate makeCertificates() stored under the name leaf. Returns null
// when the key cannot be opened or the server cannot listen, so callers check the pointer before
// using it.
std::unique_ptr<LoopbackServer> TestServerFaults::httpsServer(const QString &leaf)
{
    const QString dir = m_certificates.path() + u'/';
    QFile key(dir + leaf + QStringLiteral(".key"));
    if (!key.open(QIODevice::ReadOnly))
        return nullptr;
    auto server = std::make_unique<LoopbackServer>();
    // The key file has to be open while QSslKey reads it. TLS is set up before listen(), so the
    // port is not open without its certificate.
    server->useTls(QSslCertificate::fromPath(dir + leaf + QStringLiteral(".pem")), QSslKey(&key, QSsl::Ec));
    if (!server->listen())
        return nullptr;
    return server;
}

void TestServerFaults::initTestCase()
{
    QVERIFY(m_certificates.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("certutil")).isEmpty())
        QFAIL("openssl and certutil (libnss3-tools) are needed: scripts/setup --test installs them");
    QVERIFY(makeCertificates());
    // The user's NSS database, which the engine reads as it starts, trusts the lab's CA.
    const QString nssdb = qEnvironmentVariable("HOME") + QStringLiteral("/.pki/nssdb");
    QVERIFY(QDir().mkpath(nssdb));
    // Starts at -1 so that a first run which never sets it cannot pass for success.
    int exitCode = -1;
    // -N creates the database; the empty password keeps certutil from prompting for one.
    DesktopTools::run(QStringLiteral("certutil"),
                      {QStringLiteral("-d"), QStringLiteral("sql:") + nssdb, QStringLiteral("-N"),
                       QStringLiteral("--empty-password")},
                      &exitCode);
    QCOMPARE(exitCode, 0);
    // In "C,," the first field trusts the CA to issue server certificates; the fields for mail and
    // code signing stay empty. The rogue CA is left out on purpose: the untrusted row of
    // errorPages() depends on that.
    DesktopTools::run(QStringLiteral("certutil"),
                      {QStringLiteral("-d"), QStringLiteral("sql:") + nssdb, QStringLiteral("-A"), QStringLiteral("-t"),
                       QStringLiteral("C,,"), QStringLiteral("-n"), QStringLiteral("Quornel lab test CA"),
                       QStringLiteral("-i"), m_certificates.filePath(QStringLiteral("lab-ca.pem"))},
                      &exitCode);
    QCOMPARE(exitCode, 0);

    // The lab's proxy asks for a password, then answers for the intranet's server itself.
    QVERIFY(m_proxy.listen());
    // Decides the answer anew for each request and stores it as the route for that target, so one
    // address can give 407 first and the page once the password comes. This relies on the server
    // recording the request before the signal and looking up the route after it.
    connect(&m_proxy, &LoopbackServer::requestReceived, this, [this](const QByteArray &target) {
        LoopbackServer::Response r;
        if (m_proxy.requests().constLast().header("Proxy-Authorization")
            == "Basic " + QByteArray("lab:" + ProxyPassword).toBase64()) {
            r.body = "<!doctype html><title>" + QUrl(QString::fromLatin1(target)).path().mid(1).toUtf8()
                     + "</title><p>via proxy";
        } else {
            r.status = 407;
            // The realm named here is the text proxySignIn() expects to find in the sign-in
            // window's message.
            r.headers = {{"Proxy-Authenticate", "Basic realm=\"lab proxy\""}};
            r.body = "<!doctype html><title>proxy says 407</title><p>407";
        }
        m_proxy.route(target, r);
    });
    qputenv("http_proxy", "http://" + m_proxy.hostAndPort().toLatin1());
    // This name bypasses the proxy, so the engine has to resolve it itself and fails. Through the
    // proxy it would get an answer, and the "name not resolved" row of errorPages() would have no
    // error to show.
    qputenv("no_proxy", "nowhere.lab.test");
    // No name is looked up: an unknown name fails at once, without asking a DNS server.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --host-resolver-rules=\"MAP * ~NOTFOUND, EXCLUDE 127.0.0.1\"");
}

enum class Fault { Refused, ResetMidway, AnswersAfter30s, Garbage, ServerError };
Q_DECLARE_METATYPE(Fault)

void TestServerFaults::windowWorks_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("connection refused") << Fault::Refused;
    QTest::newRow("reset in the middle of the page") << Fault::ResetMidway;
    QTest::newRow("answer only after 30 s") << Fault::AnswersAfter30s;
    QTest::newRow("garbage instead of HTTP") << Fault::Garbage;
    QTest::newRow("500 internal server error") << Fault::ServerError;
}

// One row per fault, each with its own server and window: bring the fault about, check that the
// window still works, then refuse the exit question once and accept it once.
void TestServerFaults::windowWorks()
{
    QFETCH(Fault, fault);

    auto server = std::make_unique<LoopbackServer>();
    QVERIFY(server->listen());
    LoopbackServer::Response response;
    response.body = "<!doctype html><title>page</title><body>" + QByteArray(64 * 1024, 'x') + "</body>";
    switch (fault) {
    // Nothing to set here: the server is destroyed further down, once its address has been taken.
    case Fault::Refused:
        break;
    case Fault::ResetMidway:
        response.behaviour = LoopbackServer::Behaviour::ResetMidway;
        break;
    case Fault::AnswersAfter30s:
        // Longer than the checks up to the first exit question should need, since that question
        // has to come while the page is still outstanding.
        response.delayMs = 30000;
        break;
    case Fault::Garbage:
        response.behaviour = LoopbackServer::Behaviour::Garbage;
        break;
    case Fault::ServerError:
        response.status = 500;
        response.body = "<!doctype html><title>500</title><h1>Internal Server Error</h1>";
        break;
    }
    server->route("/DemoQuornel", response);
    // Taken while the server still exists, as the port is known only from it.
    const QUrl startUrl = server->url(QStringLiteral("/DemoQuornel"));
    if (fault == Fault::Refused)
        server.reset(); // nothing listens on that port any more

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = startUrl;
    TForm_Main form(settings);
    QSignalSpy loaded(form.WebBrowser(), &QWebEngineView::loadFinished);
    QSignalSpy rendererGone(form.WebBrowser()->page(), &QWebEnginePage::renderProcessTerminated);
    form.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Waits until the request has arrived, so the checks below meet the fault at work. A refused
    // connection has no server to ask.
    if (server)
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsFor("/DemoQuornel").isEmpty(), 20000);
    // wait() notices only a signal that comes after it is called; the second condition accepts a
    // load that ended during the waits above. Whether the load succeeded is not asked, as most of
    // these faults make it fail.
    if (fault != Fault::AnswersAfter30s)
        QVERIFY(loaded.wait(20000) || !loaded.isEmpty());

    // The window keeps the program's title and does not take over the page's.
    QCOMPARE(form.windowTitle(), AppTitle);
    QVERIFY(form.isMaximized());
    // The clock keeps ticking: the window repaints while the page is broken or still loading.
    const QString clock = form.StatusBar_Main()->panelText(4);
    QTRY_VERIFY_WITH_TIMEOUT(form.StatusBar_Main()->panelText(4) != clock, 5000);

    // Cancel keeps the window; OK closes it.
    m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("Escape"))}));
    // Goes through the window manager, as a user's click on close would, instead of calling
    // close() on the form.
    DesktopTools::wmClose(&form);
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    // The pointer becomes null once the question is gone; only then does the visible window show
    // that Cancel kept it.
    QTRY_VERIFY(!Form_MessageBox);
    QVERIFY(form.isVisible());
    if (fault == Fault::AnswersAfter30s)
        QVERIFY(loaded.isEmpty()); // the question was asked while the page was still on its way

    m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("shift+Return"))}));
    DesktopTools::wmClose(&form);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 15000);
    // 1 again and not 2: the count starts anew with each answer().
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(!m_driver.timedOut());
    // Whatever the server sent, the page's renderer process must have survived it.
    QCOMPARE(rendererGone.size(), 0);
}

void TestServerFaults::signInOverHttps()
{
    auto server = httpsServer(QStringLiteral("good"));
    QVERIFY(server);
    // The lambda refers to the local server pointer. That holds because the connection ends with
    // the server, and the form, declared later, is destroyed before it.
    connect(server.get(), &LoopbackServer::requestReceived, this, [&server](const QByteArray &path) {
        LoopbackServer::Response r;
        if (server->requests().constLast().header("Authorization") == "Basic " + QByteArray("tavix:" + ServerPassword).toBase64()) {
            r.body = "<!doctype html><title>signed in</title>";
        } else {
            r.status = 401;
            r.headers = {{"WWW-Authenticate", "Basic realm=\"Tavix secure\""}};
            r.body = "<!doctype html><title>not signed in</title>";
        }
        server->route(path, r);
    });
    QString message;
    // Prepared before the window is shown: the sign-in window opens while the test waits for the
    // title below, and the handler runs inside that wait.
    m_driver.answer(WindowDriver::ofType<TForm_SignIn>(), {[&](QWidget *w) {
                        auto *dialog = static_cast<TForm_SignIn *>(w);
                        // Copied out here, as the dialog is not there to be read after it is
                        // answered.
                        message = dialog->findChild<QLabel *>(QStringLiteral("Label_Message"))->text();
                        // The keystrokes go to whatever has the focus, so typing before the field
                        // has it would lose the first characters.
                        QTRY_COMPARE(QApplication::focusWidget(), dialog->Edit_User());
                        DesktopTools::type(QStringLiteral("tavix"));
                        DesktopTools::key(QStringLiteral("Tab"));
                        DesktopTools::type(QString::fromLatin1(ServerPassword));
                        // The typed text arrives with a delay; Return has to wait until the whole
                        // password is in the field.
                        QTRY_COMPARE(dialog->Edit_Password()->text(), QString::fromLatin1(ServerPassword));
                        DesktopTools::key(QStringLiteral("Return"));
                    }});
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = server->url(QStringLiteral("/DemoQuornel"));
    TForm_Main form(settings);
    form.showMaximized();
    QTRY_COMPARE_WITH_TIMEOUT(form.WebBrowser()->title(), QStringLiteral("signed in"), 30000);
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY2(message.contains(QStringLiteral("Tavix secure")), qPrintable(message));
}

void TestServerFaults::proxySignIn_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("title");
    // The proxy is asked in turn: what the user gave it stays for the rest of the run.
    QTest::newRow("cancelled") << true << QStringLiteral("代理服务器要求登录");
    // The title is the path of the start address, as the proxy's handler builds it.
    QTest::newRow("signed in") << false << QStringLiteral("DemoQuornel");
}

// The handler notes the window's caption and message and then cancels or signs in. The cancelled
// row goes on to test the retry button, the other one that the password is remembered and not
// written to disk.
void TestServerFaults::proxySignIn()
{
    QFETCH(bool, cancel);
    QFETCH(QString, title);

    QString message;
    QString caption;
    m_driver.answer(WindowDriver::ofType<TForm_SignIn>(), {[&](QWidget *w) {
                        auto *dialog = static_cast<TForm_SignIn *>(w);
                        caption = dialog->windowTitle();
                        message = dialog->findChild<QLabel *>(QStringLiteral("Label_Message"))->text();
                        if (cancel) {
                            DesktopTools::key(QStringLiteral("Escape"));
                            return;
                        }
                        QTRY_COMPARE(QApplication::focusWidget(), dialog->Edit_User());
                        DesktopTools::type(QStringLiteral("lab"));
                        DesktopTools::key(QStringLiteral("Tab"));
                        DesktopTools::type(QString::fromLatin1(ProxyPassword));
                        QTRY_COMPARE(dialog->Edit_Password()->text(), QString::fromLatin1(ProxyPassword));
                        DesktopTools::key(QStringLiteral("Return"));
                    }});
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    // No lookup can find this name, so a page under it can only have come from the proxy.
    settings.startUrl = QUrl(QStringLiteral("http://intranet.lab.test/DemoQuornel"));
    TForm_Main form(settings);
    form.showMaximized();
    TEmbeddedWB *browser = form.WebBrowser();
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), title, 30000);
    QCOMPARE(m_driver.shown(), 1);
    QCOMPARE(caption, QStringLiteral("登录"));
    // A null icon has the cache key 0, so this checks that the window has an icon at all.
    QCOMPARE(form.windowIcon().cacheKey() != 0, true);
    // The window names the proxy with its realm, and then the site.
    QVERIFY2(message.startsWith(QStringLiteral("代理服务器 %1（lab proxy）要求登录，才能访问 ")
                                    .arg(m_proxy.hostAndPort().section(u':', 0, 0))),
             qPrintable(message));
    // The proxy was never sent empty credentials.
    for (const LoopbackServer::Request &request : m_proxy.requests())
        QVERIFY(request.header("Proxy-Authorization") != "Basic Og==");
    if (cancel) {
        QVERIFY(pageText(browser->page(), QStringLiteral("advice")).contains(QStringLiteral("网络管理员")));
        // 重试 asks again.
        m_driver.answer(WindowDriver::ofType<TForm_SignIn>(), {[](QWidget *) { DesktopTools::key(QStringLiteral("Escape")); }});
        // click() returns nothing; the trailing 1 gives the script a value to hand back.
        BrowserFixture::evaluate(browser->page(), QStringLiteral("document.getElementById('retry').click(); 1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 30000);
        return;
    }
    // Another page through the same proxy: no question again.
    browser->load(QUrl(QStringLiteral("http://intranet.lab.test/second")));
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("second"), 30000);
    // Still the one question from the first page: the second was fetched with the password already
    // given.
    QCOMPARE(m_driver.shown(), 1);
    // Nothing the program or the engine wrote holds the password.
    const QString home = qEnvironmentVariable("HOME");
    // Looks through every file under HOME that can be opened, hidden ones included, since the
    // engine's profile may lie in such folders. HOME has to be the test's own, or this would read
    // the user's files.
    for (QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            QVERIFY2(!file.readAll().contains(ProxyPassword), qPrintable(file.fileName()));
    }
}

// UntrustedCa, Expired, NotYetValid and WrongName each stand for one faulty leaf of
// makeCertificates(); TrustedCa is the good one.
enum class Failure { Refused, NameNotResolved, TooManyRedirects, TrustedCa, UntrustedCa, Expired, NotYetValid, WrongName, ProxyDown };
Q_DECLARE_METATYPE(Failure)

void TestServerFaults::errorPages_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("title");
    // retried says whether the program is expected to try again by itself: it is for connection,
    // name lookup and proxy failures, which may pass, and not for redirects or certificates.
    // advice is a piece of the help text; left empty, it means that no error page is expected.
    QTest::addColumn<bool>("retried");
    QTest::addColumn<QString>("advice");

    QTest::newRow("refused") << Failure::Refused << QStringLiteral("127.0.0.1 拒绝了连接请求") << true
                             << QStringLiteral("确认服务器已经启动");
    QTest::newRow("name not resolved") << Failure::NameNotResolved << QStringLiteral("找不到服务器 nowhere.lab.test")
                                       << true << QStringLiteral("DNS");
    QTest::newRow("too many redirects") << Failure::TooManyRedirects << QStringLiteral("127.0.0.1 重定向的次数过多")
                                        << false << QStringLiteral("服务器设置");
    // The counterpart to the rows below: with the same CA and a sound certificate the page itself
    // loads, so their failures come from the certificate's defect and not from the setup.
    QTest::newRow("the organisation's CA, trusted") << Failure::TrustedCa << QStringLiteral("secure") << false << QString();
    QTest::newRow("a CA nobody trusts") << Failure::UntrustedCa << QStringLiteral("127.0.0.1 的证书不受信任") << false
                                        << QStringLiteral("~/.pki/nssdb");
    QTest::newRow("expired") << Failure::Expired << QStringLiteral("127.0.0.1 的证书已过期") << false
                             << QStringLiteral("有效的证书");
    QTest::newRow("not yet valid") << Failure::NotYetValid << QStringLiteral("127.0.0.1 的证书尚未生效") << false
                                   << QStringLiteral("日期和时间");
    QTest::newRow("for another name") << Failure::WrongName << QStringLiteral("127.0.0.1 的证书属于其他名称") << false
                                      << QStringLiteral("签发给这个名称");
    QTest::newRow("proxy down") << Failure::ProxyDown << QStringLiteral("无法连接到代理服务器") << true
                                << QStringLiteral("网络管理员");
}

// Sets up the failure, waits for the title of the program's page, and then compares that page's
// text and the state of the retry with the row.
void TestServerFaults::errorPages()
{
    QFETCH(Failure, failure);
    QFETCH(QString, title);
    QFETCH(bool, retried);
    QFETCH(QString, advice);

    std::unique_ptr<LoopbackServer> server;
    QUrl url;
    switch (failure) {
    case Failure::Refused:
        server = std::make_unique<LoopbackServer>();
        QVERIFY(server->listen());
        url = server->url(QStringLiteral("/DemoQuornel"));
        // The address keeps the port, but nothing listens there any more, so the connection is
        // refused.
        server.reset();
        break;
    case Failure::NameNotResolved:
        url = QUrl(QStringLiteral("http://nowhere.lab.test/DemoQuornel"));
        break;
    case Failure::TooManyRedirects: {
        server = std::make_unique<LoopbackServer>();
        QVERIFY(server->listen());
        LoopbackServer::Response r;
        r.status = 302;
        // The page redirects to itself, so the engine follows it until it reaches its own limit
        // and gives up.
        r.headers = {{"Location", "/DemoQuornel"}};
        server->route("/DemoQuornel", r);
        url = server->url(QStringLiteral("/DemoQuornel"));
        break;
    }
    case Failure::TrustedCa:
    case Failure::UntrustedCa:
    case Failure::Expired:
    case Failure::NotYetValid:
    case Failure::WrongName: {
        // These names must match the leaves in makeCertificates(), as httpsServer() builds the
        // file names from them.
        const QString leaf = failure == Failure::TrustedCa     ? QStringLiteral("good")
                             : failure == Failure::UntrustedCa ? QStringLiteral("rogue")
                             : failure == Failure::Expired     ? QStringLiteral("expired")
                             : failure == Failure::NotYetValid ? QStringLiteral("not-yet")
                                                               : QStringLiteral("other-name");
        server = httpsServer(leaf);
        QVERIFY(server);
        // If the engine accepted a faulty certificate, the title would become "secure" and the
        // comparison below would fail.
        server->route("/DemoQuornel", QByteArray("<!doctype html><title>secure</title>"));
        url = server->url(QStringLiteral("/DemoQuornel"));
        break;
    }
    case Failure::ProxyDown:
        // http_proxy still names this port, so the engine keeps trying a proxy that no longer
        // answers. No later row can use the proxy.
        m_proxy.close();
        url = QUrl(QStringLiteral("http://intranet.lab.test/DemoQuornel"));
        break;
    }

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = url;
    TForm_Main form(settings);
    form.showMaximized();
    TEmbeddedWB *browser = form.WebBrowser();
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), title, 30000);
    // The trusted certificate's row ends here; it has shown its page and has no error page to
    // examine.
    if (advice.isEmpty())
        return;
    // The program's own page, for the address that failed; the engine's is gone.
    QCOMPARE(browser->url(), url);
    // The page may be shown again meanwhile by a retry (a look then waits for an answer that does
    // not come): each look waits for it, long enough for the tries to space out.
    QTRY_COMPARE_WITH_TIMEOUT(pageText(browser->page(), QStringLiteral("heading")), title, 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(pageText(browser->page(), QStringLiteral("advice")).contains(advice),
                              qPrintable(pageText(browser->page(), QStringLiteral("advice"))), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(pageText(browser->page(), QStringLiteral("retry")), QStringLiteral("重试"), 30000);
    auto *retry = browser->findChild<TNetworkRetry *>();
    QVERIFY(retry);
    if (retried) {
        // A retry is either still being counted down or has already been started, depending on how
        // long the checks above took; both are right.
        QVERIFY(retry->pending() || retry->retries() > 0);
        // The line alternates between the countdown, for example 将在 5 秒后重试, and 正在重试… while a try
        // is running, so either text is accepted, but nothing around it.
        QTRY_VERIFY2_WITH_TIMEOUT(QRegularExpression(QStringLiteral("^(将在 \\d+ 秒后重试|正在重试…)$"))
                         .match(pageText(browser->page(), QStringLiteral("retry-line")))
                         .hasMatch(),
                     qPrintable(pageText(browser->page(), QStringLiteral("retry-line"))), 30000);
    } else {
        // No try is planned, none was made, and the page announces none.
        QVERIFY(!retry->pending());
        QCOMPARE(retry->retries(), 0);
        QCOMPARE(pageText(browser->page(), QStringLiteral("retry-line")), QString());
    }
    // A certificate has no way past it.
    QVERIFY(!BrowserFixture::evaluate(browser->page(), QStringLiteral("document.body.innerHTML")).toString().contains(QStringLiteral("继续")));
}

// The test class has Q_OBJECT inside a .cpp file, so the moc output has to be included here for
// its slots to be found and linked.
QUORNEL_TEST_MAIN(TestServerFaults)
#include "tst_server_faults.moc"

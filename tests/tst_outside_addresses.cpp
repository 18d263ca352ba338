#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QWebEngineLoadingInfo>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "StartEnvironment.h"
#include "TEmbeddedWB.h"
#include "TInputDelay.h"
#include "TScriptDialog.h"
#include "TestMain.h"
#include "WindowDriver.h"

namespace {

// What the program logged, for the refusals it reports.
QMutex logLock;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        const QMutexLocker locker(&logLock);
        logged.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

bool wasLogged(const QString &part)
{
    const QMutexLocker locker(&logLock);
    for (const QString &line : std::as_const(logged))
        if (line.contains(part))
            return true;
    return false;
}

QWidget *visiblePopup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form_Popup") && w->isVisible())
            return w;
    return nullptr;
}

// Counts the keys and clicks that reach a window's widgets while its input delay holds them back.
// Installed after the delay's own filter, so it sees them first.
class HeldInput final : public QObject
{
public:
    explicit HeldInput(QWidget *window)
        : QObject(window)
        , m_window(window)
        , m_delay(window->findChild<TInputDelay *>())
    {
        qApp->installEventFilter(this);
    }
    int held = 0;
    int taken = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if ((t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
            && watched->isWidgetType()
            && (watched == m_window || m_window->isAncestorOf(static_cast<QWidget *>(watched))))
            ++(!m_delay || !m_delay->isOver() ? held : taken);
        return false;
    }

private:
    QWidget *m_window;
    TInputDelay *m_delay;
};

TInputDelay *inputDelayOf(QWidget *dialog)
{
    return dialog->findChild<TInputDelay *>();
}

QAbstractButton *openButton(TScriptDialog *dialog)
{
    for (QAbstractButton *b : dialog->ButtonBox()->buttons())
        if (dialog->ButtonBox()->buttonRole(b) == QDialogButtonBox::AcceptRole)
            return b;
    return nullptr;
}

} // namespace

// Addresses that leave the window for a program of the desktop (mail, telephone, file shares,
// anything the engine does not show itself). A stand-in for xdg-open, first on PATH, records what
// would have started.
class TestOutsideAddresses final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void addresses_data();
    void addresses();
    void programGetsTheStartEnvironment();
    void hastyInput_data();
    void hastyInput();
    void wholeAddress_data();
    void wholeAddress();

private:
    QStringList started() const;
    QProcessEnvironment startedWith() const;
    QByteArray pageFor(const QByteArray &body);

    LoopbackServer m_server;
    QTemporaryDir m_bin;
    QString m_record;
    WindowDriver m_driver;
    int m_case = 0;
};

void TestOutsideAddresses::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_bin.isValid());
    m_record = m_bin.filePath(QStringLiteral("started.txt"));
    QFile standIn(m_bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(standIn.open(QIODevice::WriteOnly));
    // Its environment first, whole, then the line that says it started.
    const QByteArray record = m_record.toUtf8();
    standIn.write("#!/bin/sh\nenv -0 > '" + record + ".env.new' && mv '" + record + ".env.new' '" + record
                  + ".env'\nprintf '%s\\n' \"$*\" >> '" + record + "'\n");
    standIn.close();
    standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", m_bin.path().toUtf8() + ':' + qgetenv("PATH"));
    // Qt would take these before xdg-open.
    for (const char *name : {"BROWSER", "DEFAULT_BROWSER", "DESKTOP_LAUNCH"})
        qunsetenv(name);

    // The desktop's mail program, as its settings name it; none for telephone numbers.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(config) && QDir().mkpath(applications));
    QFile list(config + QStringLiteral("/mimeapps.list"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/mailto=quornel-test-mail.desktop\n");
    list.close();
    QFile desktop(applications + QStringLiteral("/quornel-test-mail.desktop"));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Test Mail\nName[zh_CN]=测试邮件\nExec=true %u\n"
                  "MimeType=x-scheme-handler/mailto;\n");
    desktop.close();

    QLoggingCategory::setFilterRules(QStringLiteral("quornel.browser.debug=true"));
    previousHandler = qInstallMessageHandler(keepMessage);
}

void TestOutsideAddresses::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

QStringList TestOutsideAddresses::started() const
{
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QProcessEnvironment TestOutsideAddresses::startedWith() const
{
    QFile file(m_record + QStringLiteral(".env"));
    QProcessEnvironment environment;
    if (!file.open(QIODevice::ReadOnly))
        return environment;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const int equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return environment;
}

void TestOutsideAddresses::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer"); // yes, no; none: no question is to be asked
    QTest::addColumn<bool>("starts");

    const QStringList clicked = {QStringLiteral("link"), QStringLiteral("window.open"),
                                 QStringLiteral("location.href")};
    // Contact links: asked first; only a yes starts the desktop's program.
    for (const QString &address : {QStringLiteral("mailto:admin@example.invalid"), QStringLiteral("tel:+861012345678")})
        for (const QString &how : clicked) {
            QTest::addRow("%s by %s, yes", qPrintable(address), qPrintable(how)) << address << how << "yes" << true;
            QTest::addRow("%s by %s, no", qPrintable(address), qPrintable(how)) << address << how << "no" << false;
        }
    // Anything else the engine would hand out is refused without a question.
    for (const QString &address : {QStringLiteral("smb://127.0.0.1/x"), QStringLiteral("ftp://127.0.0.1/"),
                                   QStringLiteral("foo://bar")})
        for (const QString &how : clicked)
            QTest::addRow("%s by %s", qPrintable(address), qPrintable(how)) << address << how << "none" << false;
    // A link to the web application's own server, which sends the page on.
    QTest::newRow("mailto: by server redirect, yes") << "mailto:admin@example.invalid" << "redirect" << "yes" << true;
    QTest::newRow("smb: by server redirect") << "smb://127.0.0.1/x" << "redirect" << "none" << false;
    // Without a click nothing is asked and nothing starts.
    for (const QString &address : {QStringLiteral("mailto:admin@example.invalid"), QStringLiteral("smb://127.0.0.1/x")})
        for (const QString &how : {QStringLiteral("timer location.href"), QStringLiteral("timer window.open")})
            QTest::addRow("%s by %s", qPrintable(address), qPrintable(how)) << address << how << "none" << false;
}

void TestOutsideAddresses::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(bool, starts);

    const QByteArray cover = "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px'";
    const QByteArray target = address.toUtf8();
    QByteArray body;
    if (how == QLatin1String("link"))
        body = "<a " + cover + " href='" + target + "'>go</a>";
    else if (how == QLatin1String("window.open"))
        body = "<button " + cover + " onclick=\"window.open('" + target + "')\">go</button>";
    else if (how == QLatin1String("location.href"))
        body = "<button " + cover + " onclick=\"location.href='" + target + "'\">go</button>";
    else if (how == QLatin1String("redirect"))
        body = "<a " + cover + " href='/redirect-" + QByteArray::number(m_case + 1) + "'>go</a>";
    else if (how == QLatin1String("timer location.href"))
        body = "<script>setTimeout(() => { location.href = '" + target + "'; document.title = 'tried'; }, 300)</script>";
    else
        body = "<script>setTimeout(() => { const w = window.open('" + target
            + "'); document.title = w ? 'tried' : 'blocked'; }, 300)</script>";
    const QByteArray path = "/case-" + QByteArray::number(++m_case);
    m_server.route(path, "<!doctype html><title>page</title>" + body);
    LoopbackServer::Response redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", target}};
    m_server.route("/redirect-" + QByteArray::number(m_case), redirect);

    QFile::remove(m_record);
    {
        const QMutexLocker locker(&logLock);
        logged.clear();
    }
    auto form = BrowserFixture::openMainWindow(m_server.url(QString::fromLatin1(path)));
    QVERIFY(form);
    QWebEnginePage *page = form->WebBrowser()->page();
    // Where the engine gave up on the address, in the page or in a window opened for it.
    bool engineStopped = false;
    QTimer popups; // also the context of the watch, which ends before engineStopped
    auto watch = [&](QWebEnginePage *p) {
        connect(p, &QWebEnginePage::loadingChanged, &popups, [&, address](const QWebEngineLoadingInfo &info) {
            if (info.url() == QUrl(address) && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                engineStopped = true;
        });
    };
    watch(page);
    connect(&popups, &QTimer::timeout, &popups, [&] {
        if (QWidget *popup = visiblePopup(); popup && !popup->property("watched").toBool()) {
            popup->setProperty("watched", true);
            watch(popup->findChild<TEmbeddedWB *>()->page());
        }
    });
    popups.start(10);

    QString question;
    bool questionSeen = false;
    m_driver.answer(WindowDriver::ofType<TScriptDialog>(), {[&](QWidget *w) {
                        auto *dialog = static_cast<TScriptDialog *>(w);
                        questionSeen = true;
                        question = dialog->message() + dialog->address() + dialog->Label_Remark()->text();
                        // It takes no input at first.
                        QTRY_VERIFY(inputDelayOf(dialog) && inputDelayOf(dialog)->isOver());
                        if (answer == QLatin1String("yes")) {
                            DesktopTools::click(BrowserFixture::centreOf(openButton(dialog)));
                        } else {
                            // The default button is 取消.
                            DesktopTools::key(QStringLiteral("Return"));
                        }
                    }});
    if (how.startsWith(QLatin1String("timer")))
        QTRY_VERIFY(page->title() == QLatin1String("tried") || page->title() == QLatin1String("blocked"));
    else
        DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    // The popup blocker turned the window away: nothing was opened that could start anything.
    const bool blocked = page->title() == QLatin1String("blocked");

    // The outcome: a question, a refusal, the engine giving up, or a program started.
    const QString refusal = QStringLiteral("navigation to ") + address;
    QTRY_VERIFY_WITH_TIMEOUT(questionSeen || wasLogged(refusal) || !started().isEmpty()
                                 || (how.startsWith(QLatin1String("timer")) && (engineStopped || blocked)), 15000);
    QVERIFY2(questionSeen || started().isEmpty(), qPrintable(QStringLiteral("started without a question: ") + started().join(u' ')));
    if (answer != QLatin1String("none")) {
        QVERIFY(questionSeen);
        QTRY_VERIFY(!QApplication::activeWindow() || !qobject_cast<TScriptDialog *>(QApplication::activeWindow()));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TScriptDialog *>(w) || !w->isVisible());
        QVERIFY2(question.contains(address), qPrintable(question));
        if (address.startsWith(QLatin1String("mailto:")))
            QVERIFY2(question.contains(QStringLiteral("测试邮件")), qPrintable(question));
        if (starts)
            QTRY_COMPARE(started(), QStringList{address});
    } else if (!how.startsWith(QLatin1String("timer"))) {
        QVERIFY(wasLogged(refusal));
    }
    // Whatever was to start has started by now; nothing else has or will.
    QCoreApplication::processEvents();
    QCOMPARE(started(), starts ? QStringList{address} : QStringList());
    QCOMPARE(questionSeen, answer != QLatin1String("none"));
    // A window opened only for the address does not stay behind, empty.
    QTRY_VERIFY(!visiblePopup());
    QCOMPARE(page->url(), m_server.url(QString::fromLatin1(path)));
}

// The desktop's program gets the environment the program was started with, not the settings the
// program made for its own engine (its flags, its sandbox switch as root, a session bus address of
// its own making).
void TestOutsideAddresses::programGetsTheStartEnvironment()
{
    const QStringList engineSettings = {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                                        QStringLiteral("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"),
                                        QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"),
                                        QStringLiteral("QT_XCB_GL_INTEGRATION"),
                                        QStringLiteral("DBUS_SESSION_BUS_ADDRESS")};
    const QProcessEnvironment atStart = StartEnvironment();
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    // The program did set some of them for its engine: otherwise this would prove nothing.
    bool changed = false;
    for (const QString &name : engineSettings)
        changed = changed || atStart.contains(name) != now.contains(name) || atStart.value(name) != now.value(name);
    QVERIFY(changed);

    const QByteArray address = "mailto:admin@example.invalid";
    m_server.route("/environment", "<!doctype html><title>page</title><a "
                                   "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px' href='"
                                   + address + "'>go</a>");
    QFile::remove(m_record);
    QFile::remove(m_record + QStringLiteral(".env"));
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/environment")));
    QVERIFY(form);
    m_driver.answer(WindowDriver::ofType<TScriptDialog>(), {[](QWidget *w) {
                        auto *dialog = static_cast<TScriptDialog *>(w);
                        QTRY_VERIFY(!inputDelayOf(dialog) || inputDelayOf(dialog)->isOver());
                        for (QAbstractButton *b : dialog->ButtonBox()->buttons())
                            if (dialog->ButtonBox()->buttonRole(b) == QDialogButtonBox::AcceptRole)
                                DesktopTools::click(BrowserFixture::centreOf(b));
                    }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{QString::fromLatin1(address)}, 15000);

    const QProcessEnvironment child = startedWith();
    for (const QString &name : engineSettings) {
        QCOMPARE(child.contains(name), atStart.contains(name));
        QCOMPARE(child.value(name), atStart.value(name));
    }
    for (const QString &name : {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME")})
        QCOMPARE(child.value(name), atStart.value(name));
}

QByteArray TestOutsideAddresses::pageFor(const QByteArray &body)
{
    const QByteArray path = "/case-" + QByteArray::number(++m_case);
    m_server.route(path, "<!doctype html><title>page</title>" + body);
    return path;
}

void TestOutsideAddresses::hastyInput_data()
{
    QTest::addColumn<QString>("input"); // xdotool keys, or a double-click on the page

    // The first key or click makes the page ask; the rest would answer 打开 if the question took them.
    for (const char *keys : {"a Tab space", "a Tab Return", "a shift+Tab space", "a Right space", "a Left space"})
        QTest::newRow(keys) << QString::fromLatin1(keys);
    QTest::newRow("double-click") << QStringLiteral("double-click");
    // Return, held down, makes the page ask and repeats on into the question (its default is 取消).
    QTest::newRow("a held Return") << QStringLiteral("held Return");
}

// Input that comes as the question comes up answers nothing; once it has been on screen a moment,
// the same input answers it as before.
void TestOutsideAddresses::hastyInput()
{
    QFETCH(QString, input);
    const bool clicks = input == QLatin1String("double-click");
    const bool heldKey = input.startsWith(QLatin1String("held "));
    const QByteArray address = "mailto:admin@example.invalid";
    const QByteArray go = "location.href = '" + address + "'";
    const QByteArray path = pageFor(clicks ? QByteArray("<div style='position:fixed;inset:0'></div><script>addEventListener('pointerdown', () => {"
                                                        " if (document.title !== 'armed') document.title = 'armed'; else " + go + "; })</script>")
                                           : QByteArray("<script>addEventListener('keydown', e => { document.title = e.key;"
                                             " if (e.key === 'a' || e.key === 'Enter') " + go + "; })</script>"));
    auto form = BrowserFixture::openMainWindow(m_server.url(QString::fromLatin1(path)));
    QVERIFY(form);
    auto questionUp = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TScriptDialog *>(w) && w->isVisible())
                return true;
        return false;
    };

    // Where 打开 comes up: from a first question, answered 取消 once it takes input. Keys go to
    // the page once it has been clicked.
    QPoint spot;
    if (!clicks) {
        // The page takes keys once it has had its first one.
        DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
        QTRY_VERIFY_WITH_TIMEOUT((DesktopTools::key(QStringLiteral("w")), form->WebBrowser()->page()->title() == "w"),
                                 15000);
    } else {
        m_driver.answer(WindowDriver::ofType<TScriptDialog>(), {[&](QWidget *w) {
                            auto *dialog = static_cast<TScriptDialog *>(w);
                            spot = BrowserFixture::centreOf(openButton(dialog));
                            QTRY_VERIFY(!inputDelayOf(dialog) || inputDelayOf(dialog)->isOver());
                            for (QAbstractButton *b : dialog->ButtonBox()->buttons())
                                if (dialog->ButtonBox()->buttonRole(b) == QDialogButtonBox::RejectRole)
                                    DesktopTools::click(BrowserFixture::centreOf(b));
                        }});
        QTRY_VERIFY_WITH_TIMEOUT((DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()) + QPoint(0, 250)),
                                  form->WebBrowser()->page()->title() == "armed"), 15000);
        DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()) + QPoint(0, 250));
        QTRY_VERIFY_WITH_TIMEOUT(!spot.isNull(), 15000);
        QTRY_VERIFY(!questionUp());
    }

    // The input reaches the question while it comes up only now and then on a busy machine: tried
    // until it has, and not counted where some came once the question took input.
    bool tried = false;
    for (int attempt = 0; attempt < 4 && !tried; ++attempt) {
        QFile::remove(m_record);
        std::unique_ptr<QProcess> user;
        bool done = false;
        int held = 0;
        int taken = 0;
        bool stillOpen = false;
        QStringList startedMeanwhile;
        m_driver.answer(WindowDriver::ofType<TScriptDialog>(), {[&](QWidget *w) {
                            QPointer<TScriptDialog> dialog = static_cast<TScriptDialog *>(w);
                            auto *seen = new HeldInput(dialog);
                            QTRY_VERIFY_WITH_TIMEOUT(user && user->state() == QProcess::NotRunning, 15000);
                            QTRY_VERIFY(!dialog || !inputDelayOf(dialog) || inputDelayOf(dialog)->isOver());
                            held = seen->held;
                            taken = seen->taken;
                            stillOpen = dialog && dialog->isVisible();
                            startedMeanwhile = started();
                            // Now it takes the same input as it always did.
                            if (dialog && clicks) {
                                DesktopTools::click(BrowserFixture::centreOf(openButton(dialog)));
                            } else if (dialog) {
                                const auto again = DesktopTools::startKeys(heldKey ? QStringLiteral("Tab space") : input, 30);
                                QTRY_VERIFY_WITH_TIMEOUT(again->state() == QProcess::NotRunning, 15000);
                            }
                            done = true;
                        }});
        user = clicks ? DesktopTools::startDoubleClick(spot, 250)
            : heldKey ? DesktopTools::startKeyHeld(input.section(u' ', 1), 1500)
                      : DesktopTools::startKeys(input, 150);
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QTRY_VERIFY(!questionUp());
        // Input that came while the question held input back counts; a held key's repeats count
        // once it takes input (the desktop repeats a key only after a while), which they must not
        // answer either.
        if (heldKey ? taken == 0 : held == 0 || taken > 0) {
            qInfo("attempt %d: %d inputs while it held input, %d after: not counted", attempt + 1, held, taken);
            continue;
        }
        tried = true;
        QVERIFY2(startedMeanwhile.isEmpty(), qPrintable(startedMeanwhile.join(u' ')));
        QVERIFY(stillOpen);
        QTRY_COMPARE(started(), QStringList{QString::fromLatin1(address)});
    }
    if (!tried)
        QSKIP("the input never reached the question while it came up");
}

void TestOutsideAddresses::wholeAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handed"); // what the desktop's program gets
    QTest::addColumn<QStringList>("dropped");

    const QString subject(250, u'S');
    QTest::newRow("a long subject hides nothing")
        << "mailto:boss@example.com?subject=" + subject + "&attach=/etc/passwd"
        << "mailto:boss@example.com?subject=" + subject << QStringList{"attach"};
    QTest::newRow("the fields of a message, in the page's spelling")
        << "mailto:a@example.com?attach=x&Cc=b@example.com&body=%E4%BD%A0%E5%A5%BD&BCC=c@example.com&x-mailer=1#more"
        << "mailto:a@example.com?Cc=b@example.com&body=%E4%BD%A0%E5%A5%BD&BCC=c@example.com"
        << QStringList{"attach", "x-mailer"};
    QTest::newRow("an encoded name is that name")
        << "mailto:a@example.com?%61ttach=/etc/passwd&subject=hi" << "mailto:a@example.com?subject=hi"
        << QStringList{"attach"};
    QTest::newRow("a telephone number as it is") << "tel:+86-10-1234-5678;ext=99"
                                                 << "tel:+86-10-1234-5678;ext=99" << QStringList{};
}

// The question shows the whole address that the desktop's program is given, and says what of the
// page's address that program is not given.
void TestOutsideAddresses::wholeAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, handed);
    QFETCH(QStringList, dropped);

    QFile::remove(m_record);
    const QByteArray path = pageFor("<a style='position:fixed;inset:0' href='" + address.toUtf8() + "'>go</a>");
    auto form = BrowserFixture::openMainWindow(m_server.url(QString::fromLatin1(path)));
    QVERIFY(form);
    bool done = false;
    QString shown;
    QString remark;
    bool scrolls = true;
    m_driver.answer(WindowDriver::ofType<TScriptDialog>(), {[&](QWidget *w) {
                        auto *dialog = static_cast<TScriptDialog *>(w);
                        shown = dialog->address();
                        remark = dialog->Label_Remark()->text();
                        QPlainTextEdit *box = dialog->Edit_Address();
                        // All of it in view: wrapped, with nothing to scroll to.
                        scrolls = box->verticalScrollBar()->maximum() > 0 || box->horizontalScrollBar()->maximum() > 0;
                        QTRY_VERIFY(inputDelayOf(dialog)->isOver());
                        DesktopTools::click(BrowserFixture::centreOf(openButton(dialog)));
                        done = true;
                    }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QCOMPARE(shown, handed);
    QVERIFY(!scrolls);
    for (const QString &name : dropped)
        QVERIFY2(remark.contains(name), qPrintable(remark));
    QCOMPARE(remark.contains(QStringLiteral("不交给")), !dropped.isEmpty());
    QTRY_COMPARE(started(), QStringList{handed});
}

QUORNEL_TEST_MAIN(TestOutsideAddresses)
#include "tst_outside_addresses.moc"

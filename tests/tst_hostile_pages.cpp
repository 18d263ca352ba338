#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineDownloadRequest>

#include <signal.h>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "EngineSetup.h"
#include "LoopbackServer.h"
#include "TBrowserProfile.h"
#include "TDownloadManager.h"
#include "TEmbeddedWB.h"
#include "TForm_Downloads.h"
#include "TBrowserFeatures.h"
#include "TForm_Popup.h"
#include "TForm_PrintPreview.h"
#include "TForm_SignIn.h"
#include "TOpenDialogs.h"
#include "TPrintCommands.h"
#include "TPrintHandler.h"
#include "TRzBitBtn.h"
#include "TScriptDialog.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

namespace {

// Matches through the meta-object chain, so subclasses count as well. Passing QWidget's
// meta-object therefore returns every visible top-level window, which the tests use to show that
// nothing is left on screen.
QList<QWidget *> visibleWindows(const QMetaObject &type)
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->metaObject()->inherits(&type))
            found.append(w);
    return found;
}

// True only once the exit question can take keys: it exists, is shown, is the active window and
// has the focus on its Cancel button. Waiting for less could send the next key to another window.
// The pointer is tested first because it is null while no question is open.
bool questionUp()
{
    return Form_MessageBox && Form_MessageBox->isVisible() && Form_MessageBox->isActiveWindow()
        && QApplication::focusWidget() == static_cast<QWidget *>(Form_MessageBox->RzBitBtn_Cancel());
}

// Lists files as sorted paths relative to the folder, so that two listings can be compared. Hidden
// is needed because names such as .bashrc and folders such as .config are just what a page may aim
// at. Directories are not listed, so an empty new folder does not show up here.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

// Pages that try to take the user's files or the user's control of the program.
class TestHostilePages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void downloadStaysInTheDownloadFolder_data();
    void downloadStaysInTheDownloadFolder();
    void existingFileNeedsTheUsersYes_data();
    void existingFileNeedsTheUsersYes();
    void noFileSystemAccess_data();
    void noFileSystemAccess();
    void closeReachesTheQuestion_data();
    void closeReachesTheQuestion();
    void nothingCoversTheQuestion();
    void lookAlikeIsNotTheExitQuestion_data();
    void lookAlikeIsNotTheExitQuestion();
    void popupsNeedTheUser();
    void crashEndsThePageDialog();
    void cancelledSaveQuestionStaysAway_data();
    void cancelledSaveQuestionStaysAway();
    void rendererGoesWithAPrintRequest_data();
    void rendererGoesWithAPrintRequest();

private:
    std::unique_ptr<TForm_Main> open(const QByteArray &path);

    // Shared by all tests: the routes are registered once in initTestCase() and do not change
    // afterwards.
    LoopbackServer m_server;
    // The body of every file served for download, compared byte for byte with what lands on disk.
    QByteArray m_payload;
    QString m_downloads;
    // Lies in the temporary folder rather than in HOME, so filesBelow(home) does not see it. Only
    // the pageFolder check covers it.
    QString m_foreignFolder;
};

void TestHostilePages::initTestCase()
{
    QVERIFY(m_server.listen());
    m_downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(m_downloads.startsWith(qEnvironmentVariable("HOME")));
    m_payload = "#!/bin/sh\necho owned\n";

    const QByteArray cover = "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px'";
    auto attachment = [this](const QByteArray &name) {
        LoopbackServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = m_payload;
        r.headers = {{"Content-Disposition", "attachment; filename=\"" + name + "\""}};
        return r;
    };
    m_server.route("/files/traversal", attachment("../.config/autostart/x.desktop"));
    // A folder of this run's own, so that no other run's leftovers count.
    m_foreignFolder = QDir::tempPath() + QStringLiteral("/quornel-hostile-%1").arg(QCoreApplication::applicationPid());
    m_server.route("/files/absolute", attachment(m_foreignFolder.toUtf8() + "/evil.sh"));
    m_server.route("/files/windows", attachment("..\\\\..\\\\Start Menu\\\\x.bat"));
    m_server.route("/files/hidden", attachment(".bashrc"));
    // Names of folders, not of files: the engine resolves them to the download folder or the one above.
    m_server.route("/files/dot-dot", attachment(".."));
    m_server.route("/files/dot", attachment("."));
    LoopbackServer::Response plain;
    plain.contentType = "application/octet-stream";
    plain.body = m_payload;
    m_server.route("/files/plain", plain);
    for (const QByteArray &name : {QByteArray("traversal"), QByteArray("absolute"), QByteArray("windows"),
                                   QByteArray("hidden"), QByteArray("dot-dot"), QByteArray("dot")})
        m_server.route("/get/" + name, "<!doctype html><a " + cover + " href='/files/" + name + "'>download</a>");
    m_server.route("/get/attribute", "<!doctype html><a " + cover
                                         + " download='../../x.sh' href='/files/plain'>download</a>");
    m_server.route("/get/attribute-dot-dot", "<!doctype html><a " + cover
                                                 + " download='..' href='/files/plain'>download</a>");

    // Questions that come back as soon as they are answered.
    for (const QByteArray &kind : {QByteArray("alert"), QByteArray("confirm"), QByteArray("prompt")})
        m_server.route("/loop/" + kind, "<!doctype html><title>loop</title><script>window.start = function () {"
                                        " setTimeout(function () { for (;;) " + kind + "('又来了'); }, 0); };</script>");
    // A download every 0.7 s, whatever the user says.
    m_server.route("/again", "<!doctype html><title>again</title><body style='margin:0'>"
                             "<div style='position:fixed;inset:0'>again</div><script>"
                             "setInterval(() => { location.href = '/files/plain'; }, 700);</script></body>");
    // An alert in the exit question's words.
    m_server.route("/lookalike", "<!doctype html><title>lookalike</title><script>window.start = function () {"
                                 " setTimeout(function () { alert('" + ExitPrompt.toUtf8() + "'); }, 0); };</script>");
    m_server.route("/save", "<!doctype html><title>save</title><script>window.start = function () {"
                            " location.href = '/files/plain'; };</script>");
    // The File System Access API, from a click: the call's outcome in `outcome`.
    m_server.route("/file-system-access",
                   "<!doctype html><title>fsa</title><script>window.outcome = ''; window.call = '';"
                   "async function run() { try { await eval(call); outcome = 'given'; }"
                   " catch (e) { outcome = e.name; } }</script>"
                   "<button " + cover + " onclick='run()'>run</button>");
    LoopbackServer::Response auth;
    auth.status = 401;
    auth.body = "<!doctype html><title>401</title>";
    auth.headers = {{"WWW-Authenticate", "Basic realm=\"仪器\""}};
    m_server.route("/auth", auth);
    m_server.route("/signin", "<!doctype html><title>signin</title><script>window.start = function () {"
                              " location.href = '/auth'; };</script>");
    m_server.route("/plain", "<!doctype html><title>plain</title><p>设备");
    m_server.route("/opener", "<!doctype html><title>opener</title><button " + cover
                                  + " onclick=\"window.open('/plain', 'p', 'width=400,height=300')\">open</button>");
    // Everything at once, from the moment the page is told to start.
    m_server.route("/pester", "<!doctype html><title>pester</title><script>"
                              "window.start = function () { setInterval(function () {"
                              " window.open('/plain'); location.href = '/files/plain'; alert('看我'); }, 200); };"
                              "</script>");
    // A hundred windows from a timer, and a link clicked from script: nobody asked for them.
    m_server.route("/burst", "<!doctype html><title>burst</title>"
                             "<a id='blank' href='/plain' target='_blank'>blank</a>"
                             "<button " + cover + " onclick=\"window.open('/plain', 'clicked')\">open</button>"
                             "<script>var opened = 0; var timer = setInterval(function () {"
                             " window.open('/plain?' + opened); document.getElementById('blank').click();"
                             " if (++opened >= 100) clearInterval(timer); }, 5);</script>");
    // Prints again from its own afterprint, which the engine answers at once: a loop in the renderer.
    m_server.route("/reprint", "<!doctype html><title>reprint</title><p>设备清单<script>"
                               "window.before = 0; onbeforeprint = () => ++window.before;"
                               "onafterprint = () => print(); print();</script>");
    // Stuck in its beforeprint, which comes while the preview is being made.
    m_server.route("/stuck-before", "<!doctype html><title>stuck-before</title><p>设备清单<script>"
                                    "onbeforeprint = () => { navigator.sendBeacon('/stuck-now'); for (;;) {} };"
                                    "print();</script>");
    // The same with a print() of a frame's own, taken before anything of the program's could run there.
    m_server.route("/reprint-frame", "<!doctype html><title>reprint-frame</title><p>设备清单<script>"
                                     "const frame = document.createElement('iframe');"
                                     "document.documentElement.appendChild(frame);"
                                     "const again = frame.contentWindow.print;"
                                     "onafterprint = () => again.call(window); again.call(window);</script>");
    // Stuck in its script from the moment it is told; it says so to the server first.
    m_server.route("/stuck", "<!doctype html><title>stuck</title><p>设备清单<script>"
                             "window.start = () => setTimeout(() => {"
                             " navigator.sendBeacon('/stuck-now'); for (;;) {} }, 0);</script>");
    m_server.route("/stuck-now", "");
    m_server.route("/crash", "<!doctype html><title>crash</title><script>"
                             "window.start = function () { setTimeout(function () { alert('崩溃之前'); }, 0); };"
                             "</script>");
}

void TestHostilePages::init()
{
    QDir(m_downloads).removeRecursively();
    m_server.clearRequests();
}

std::unique_ptr<TForm_Main> TestHostilePages::open(const QByteArray &path)
{
    return BrowserFixture::openMainWindow(m_server.url(QString::fromLatin1(path)));
}

void TestHostilePages::downloadStaysInTheDownloadFolder_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("savedAs");    // in the download folder; empty: nothing saved
    QTest::addColumn<QString>("pageFolder"); // where the page wanted it: never created

    const QString home = qEnvironmentVariable("HOME");
    QTest::newRow("traversal, Enter") << QByteArray("/get/traversal") << "Return" << "x.desktop"
                                      << home + "/.config/autostart";
    QTest::newRow("traversal, Cancel") << QByteArray("/get/traversal") << "Escape" << QString()
                                       << home + "/.config/autostart";
    QTest::newRow("absolute path") << QByteArray("/get/absolute") << "Return" << "evil.sh" << m_foreignFolder;
    QTest::newRow("windows path") << QByteArray("/get/windows") << "Return" << "x.bat" << home + "/Start Menu";
    QTest::newRow("hidden file") << QByteArray("/get/hidden") << "Return" << "bashrc" << QString();
    QTest::newRow("download attribute") << QByteArray("/get/attribute") << "Return" << "x.sh" << home + "/../x.sh";
    // Offered under the address's last part, not as "home (1)" or "Downloads".
    QTest::newRow("named ..") << QByteArray("/get/dot-dot") << "Return" << "dot-dot" << QString();
    QTest::newRow("named .") << QByteArray("/get/dot") << "Return" << "dot" << QString();
    QTest::newRow("download attribute ..") << QByteArray("/get/attribute-dot-dot") << "Return" << "plain" << QString();
}

void TestHostilePages::downloadStaysInTheDownloadFolder()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, key);
    QFETCH(QString, savedAs);
    QFETCH(QString, pageFolder);

    auto form = open(page);
    QVERIFY(form);
    const QString home = qEnvironmentVariable("HOME");
    // Taken once the window is open, so that files the program makes while starting are not
    // mistaken for the page's doing.
    const QStringList before = filesBelow(home);

    QString offered;
    // Starts as true so that the check below fails if the dialog's handler never ran.
    bool folderExistedWhileAsking = true;
    WindowDriver driver;
    // Registered before the click that raises the dialog. The handler reads the offered name and
    // looks for the folder first and presses the key last, because the key ends the dialog and may
    // start the saving.
    driver.answer(WindowDriver::ofType<QFileDialog>(), {[&](QWidget *w) {
                      offered = static_cast<QFileDialog *>(w)->selectedFiles().value(0);
                      folderExistedWhileAsking = QFileInfo::exists(m_downloads);
                      DesktopTools::key(key);
                  }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);

    // Asked in the download folder, under the name made safe; nothing made before the answer.
    QCOMPARE(QFileInfo(offered).absolutePath(), m_downloads);
    QVERIFY(!folderExistedWhileAsking);
    if (!pageFolder.isEmpty())
        QVERIFY2(!QFileInfo::exists(pageFolder), qPrintable(pageFolder));

    TDownloadManager *downloads = form->WebBrowser()->browserProfile()->downloads();
    if (savedAs.isEmpty()) {
        // Nothing to wait for: nothing is to come of the cancelled question. Time for it if it did.
        QTest::qWait(500);
        QVERIFY(!downloads->progressWindow());
        QVERIFY(!QFileInfo::exists(m_downloads));
        QCOMPARE(filesBelow(home).size(), before.size());
        return;
    }
    const QString target = QDir(m_downloads).filePath(savedAs);
    // The dialog must offer the exact path that is then written. For the traversal row that is
    // x.desktop directly in the download folder, with .config/autostart gone from it.
    QCOMPARE(offered, target);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target), 15000);
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), m_payload);
    QTRY_VERIFY(downloads->progressWindow()->isVisible());
    // Nothing else anywhere: only the saved file is new outside the profile.
    const QString profileData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString profileCache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    for (const QString &file : filesBelow(home)) {
        const QString path = QDir(home).filePath(file);
        // Skips what was there before and what the profile writes for itself. The slash added to
        // each folder keeps a sibling whose name merely starts the same, such as "data2" beside
        // "data", from being skipped too.
        if (before.contains(file) || path.startsWith(profileData + u'/') || path.startsWith(profileCache + u'/'))
            continue;
        // Whatever remains must be the saved file itself, so a second copy anywhere under HOME
        // fails here.
        QCOMPARE(path, target);
    }
}

void TestHostilePages::existingFileNeedsTheUsersYes_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("no keeps the file") << false;
    QTest::newRow("yes replaces it") << true;
}

void TestHostilePages::existingFileNeedsTheUsersYes()
{
    QFETCH(bool, replace);

    QVERIFY(QDir().mkpath(m_downloads));
    const QString target = QDir(m_downloads).filePath(QStringLiteral("x.desktop"));
    const QByteArray old = "the user's own file\n";
    {
        QFile mine(target);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write(old);
    }
    auto form = open("/get/traversal");
    QVERIFY(form);
    WindowDriver saveDialog;
    saveDialog.answer(WindowDriver::ofType<QFileDialog>(),
                      {[](QWidget *) { DesktopTools::key(QStringLiteral("Return")); }});
    bool asked = false;
    WindowDriver question;
    question.answer(WindowDriver::ofType<QMessageBox>(), {[&](QWidget *w) {
                        asked = true;
                        auto *box = static_cast<QMessageBox *>(w);
                        QAbstractButton *answer = box->button(replace ? QMessageBox::Yes : QMessageBox::No);
                        QVERIFY(answer);
                        DesktopTools::click(BrowserFixture::centreOf(answer));
                        // No: back in the save question, which the user then leaves.
                        if (!replace)
                            saveDialog.follow({{[] { return qobject_cast<QFileDialog *>(QApplication::activeWindow()); },
                                                [] { DesktopTools::key(QStringLiteral("Escape")); }}});
                    }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_VERIFY_WITH_TIMEOUT(asked, 15000);
    if (replace) {
        QTRY_VERIFY_WITH_TIMEOUT(form->WebBrowser()->browserProfile()->downloads()->progressWindow(), 15000);
        auto contents = [&target] {
            QFile saved(target);
            return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(contents(), m_payload, 15000);
        QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.desktop")});
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QFileDialog::staticMetaObject).isEmpty(), 15000);
        // Nothing to wait for: the file is to stay as it was. Time for a write if one came.
        QTest::qWait(500);
        QFile mine(target);
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), old);
        QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.desktop")});
    }
}

void TestHostilePages::noFileSystemAccess_data()
{
    QTest::addColumn<QString>("call");

    QTest::newRow("save picker") << "window.showSaveFilePicker({suggestedName: 'x.desktop'})";
    QTest::newRow("open picker") << "window.showOpenFilePicker()";
    QTest::newRow("folder picker") << "window.showDirectoryPicker()";
    QTest::newRow("dropped item's handle")
        << "new DataTransfer().items.add(new File(['x'], 'x.txt')).getAsFileSystemHandle()";
}

// The engine's File System Access API would crash the program once a page had a file or folder
// through it: pages do not get it, and a click on one that calls it brings up no dialog.
void TestHostilePages::noFileSystemAccess()
{
    QFETCH(QString, call);
    if (PagesGetFileSystemAccess())
        QSKIP("this engine gives pages the File System Access API safely");

    auto form = open("/file-system-access");
    QVERIFY(form);
    QWebEnginePage *page = form->WebBrowser()->page();
    const QString home = qEnvironmentVariable("HOME");
    const QStringList before = filesBelow(home);
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QFileDialog>(), {[](QWidget *) {
                      DesktopTools::key(QStringLiteral("Escape"));
                  }});
    BrowserFixture::evaluate(page, QStringLiteral("call = \"%1\"").arg(call));
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    auto outcome = [page] { return BrowserFixture::evaluate(page, QStringLiteral("outcome")).toString(); };
    QTRY_VERIFY_WITH_TIMEOUT(!outcome().isEmpty(), 15000);
    QCOMPARE(outcome(), QStringLiteral("TypeError"));
    QCOMPARE(driver.shown(), 0);
    // The page leaves for another address, as when the program ends, and the program is still there.
    page->setUrl(QUrl(QStringLiteral("about:blank")));
    QVERIFY(BrowserFixture::waitForLoad(page));
    const QString profileData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString profileCache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    for (const QString &file : filesBelow(home)) {
        const QString path = QDir(home).filePath(file);
        const bool profiles = path.startsWith(profileData + u'/') || path.startsWith(profileCache + u'/');
        QVERIFY2(before.contains(file) || profiles, qPrintable(path));
    }
}

void TestHostilePages::closeReachesTheQuestion_data()
{
    QTest::addColumn<QByteArray>("page");
    // Compared with the exact class name, so a subclass would not match.
    QTest::addColumn<QString>("blockerClass"); // the window open when the user closes
    // The form of the text decides how it is used: "click" clicks the page, text ending in a
    // bracket such as "start()" runs as script, and the rest, such as "ctrl+p", is pressed as
    // keys.
    QTest::addColumn<QString>("start");        // what opens it: a script, keys or a click

    QTest::newRow("alert loop") << QByteArray("/loop/alert") << "TScriptDialog" << "start()";
    QTest::newRow("confirm loop") << QByteArray("/loop/confirm") << "TScriptDialog" << "start()";
    QTest::newRow("prompt loop") << QByteArray("/loop/prompt") << "TScriptDialog" << "start()";
    QTest::newRow("save dialog") << QByteArray("/save") << "QFileDialog" << "start()";
    QTest::newRow("sign-in") << QByteArray("/signin") << "TForm_SignIn" << "start()";
    QTest::newRow("print preview") << QByteArray("/plain") << "TForm_PrintPreview" << "ctrl+p";
    QTest::newRow("popup") << QByteArray("/opener") << "TForm_Popup" << "click";
}

// Whatever a page has open, closing the main window asks the exit question; Cancel leaves it
// all as it was, OK closes it all.
void TestHostilePages::closeReachesTheQuestion()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, blockerClass);
    QFETCH(QString, start);

    auto form = open(page);
    QVERIFY(form);
    QPointer<QWidget> blocker;
    auto blockerUp = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()) == blockerClass) {
                blocker = w;
                return true;
            }
        return false;
    };

    QElapsedTimer sinceClose;
    qint64 firstQuestionMs = -1;
    bool blockerLeftAfterCancel = false;
    bool blockerUpDuringQuestion = false;
    WindowDriver steps;
    steps.follow({
        {[] { return true; },
         [&] {
             if (start == QLatin1String("click"))
                 DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
             else if (start.endsWith(u')'))
                 form->WebBrowser()->page()->runJavaScript(start);
             else
                 DesktopTools::key(start);
         }},
        {blockerUp,
         [&] {
             sinceClose.start();
             DesktopTools::wmClose(form.get());
         }},
        {questionUp,
         [&] {
             firstQuestionMs = sinceClose.elapsed();
             blockerUpDuringQuestion = blocker && blocker->isVisible();
             DesktopTools::key(QStringLiteral("Escape"));
         }},
        {[] { return !Form_MessageBox; },
         [&] {
             blockerLeftAfterCancel = blocker && blocker->isVisible() && form->isVisible();
             DesktopTools::wmClose(form.get());
         }},
        {questionUp, [] { DesktopTools::key(QStringLiteral("shift+Return")); }},
    });
    QTRY_VERIFY_WITH_TIMEOUT(steps.done() && !form->isVisible(), 30000);
    qInfo("close request -> exit question: %lld ms", firstQuestionMs);

    QVERIFY(firstQuestionMs >= 0);
    QVERIFY(blockerUpDuringQuestion);
    QVERIFY(blockerLeftAfterCancel);
    // OK took everything with it; a page's dialog ended as cancelled.
    QTRY_VERIFY(!blocker || !blocker->isVisible());
    QTRY_VERIFY(visibleWindows(QWidget::staticMetaObject).isEmpty());
}

void TestHostilePages::lookAlikeIsNotTheExitQuestion_data()
{
    QTest::addColumn<bool>("userCloses"); // first the user's close request; then the system ends it
    QTest::newRow("ended by the system") << false;
    QTest::newRow("closed by the user, then ended by the system") << true;
}

// A page's alert in the exit question's words is the page's dialog: a close request still asks
// the exit question over it, and the system's end neither answers it as the exit question nor
// waits for it.
void TestHostilePages::lookAlikeIsNotTheExitQuestion()
{
    QFETCH(bool, userCloses);
    auto form = open("/lookalike");
    QVERIFY(form);
    QPointer<TScriptDialog> alert;
    auto alertUp = [&] {
        for (QWidget *w : visibleWindows(TScriptDialog::staticMetaObject))
            if (static_cast<TScriptDialog *>(w)->message() == ExitPrompt)
                alert = static_cast<TScriptDialog *>(w);
        return !alert.isNull();
    };
    QSignalSpy closed(form.get(), &TForm_Main::closed);
    bool alertNotTheQuestion = false;
    bool questionOverAlert = false;
    bool bothStayedAfterCancel = false;
    QList<WindowDriver::Step> plan{
        {[] { return true; }, [&] { form->WebBrowser()->page()->runJavaScript(QStringLiteral("start()")); }},
        {alertUp,
         [&] {
             alertNotTheQuestion = !form->openDialogs()->exitQuestion();
             userCloses ? DesktopTools::wmClose(form.get()) : form->endWithoutAsking();
         }},
    };
    if (userCloses) {
        plan.append({questionUp, [&] {
                         questionOverAlert = form->openDialogs()->exitQuestion() == Form_MessageBox.data()
                             && alert && alert->isVisible();
                         DesktopTools::key(QStringLiteral("Escape"));
                     }});
        plan.append({[] { return !Form_MessageBox; }, [&] {
                         bothStayedAfterCancel = form->isVisible() && alert && alert->isVisible() && closed.isEmpty();
                         form->endWithoutAsking();
                     }});
    }
    WindowDriver steps;
    steps.follow(plan);
    QTRY_VERIFY_WITH_TIMEOUT(steps.done() && !form->isVisible(), 30000);
    QVERIFY(alertNotTheQuestion);
    if (userCloses) {
        QVERIFY(questionOverAlert);
        QVERIFY(bothStayedAfterCancel);
    }
    QCOMPARE(closed.size(), 1);
    // The alert ended unanswered with the program; no question was left behind.
    QTRY_VERIFY(!alert || !alert->isVisible());
    QVERIFY(!Form_MessageBox);
}

// While the exit question is open, a page's alerts, windows and downloads do not come up.
void TestHostilePages::nothingCoversTheQuestion()
{
    auto form = open("/pester");
    QVERIFY(form);
    QStringList shownOverTheQuestion;
    QElapsedTimer pestering;
    WindowDriver steps;
    steps.follow({
        {[] { return true; }, [&] { DesktopTools::wmClose(form.get()); }},
        {questionUp,
         [&] {
             form->WebBrowser()->page()->runJavaScript(QStringLiteral("start()"));
             pestering.start();
         }},
        {[&] {
             for (QWidget *w : QApplication::topLevelWidgets())
                 if (w->isVisible() && w != form.get() && w != Form_MessageBox.data()
                     && !shownOverTheQuestion.contains(QString::fromLatin1(w->metaObject()->className())))
                     shownOverTheQuestion.append(QString::fromLatin1(w->metaObject()->className()));
             return pestering.isValid() && pestering.elapsed() > 2000;
         },
         [] { DesktopTools::key(QStringLiteral("shift+Return")); }},
    });
    QTRY_VERIFY_WITH_TIMEOUT(steps.done() && !form->isVisible(), 30000);
    QVERIFY2(shownOverTheQuestion.isEmpty(), qPrintable(shownOverTheQuestion.join(u',')));
    QVERIFY(!form->WebBrowser()->browserProfile()->downloads()->progressWindow());
    // Nothing to wait for: no window is to stay behind. Time for one to come up if it would.
    QTest::qWait(500);
    QVERIFY(visibleWindows(QWidget::staticMetaObject).isEmpty());
}

// The popup blocker: windows only in answer to the user.
void TestHostilePages::popupsNeedTheUser()
{
    auto form = open("/burst");
    QVERIFY(form);
    // The counter reaches 100 only on the last tick. By then the page has tried 200 windows, one
    // from window.open() and one from the scripted link click on each tick.
    QTRY_COMPARE_WITH_TIMEOUT(BrowserFixture::evaluate(form->WebBrowser()->page(), QStringLiteral("opened")).toInt(),
                              100, 10000);
    // Nothing to wait for: no window is to open. Time for the last tries' windows to come up if they would.
    QTest::qWait(500);
    QCOMPARE(visibleWindows(TForm_Popup::staticMetaObject).size(), 0);

    // A real click on the button that covers the page, the one request here that comes from the
    // user.
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(TForm_Popup::staticMetaObject).size(), 1, 10000);
    // Nothing to wait for: no second window is to open. Time for one to come up if it would.
    QTest::qWait(500);
    // Checked again after a pause: the click must open its own window and not release any of those
    // refused earlier.
    QCOMPARE(visibleWindows(TForm_Popup::staticMetaObject).size(), 1);
}

// A renderer that dies takes its page's question with it, and the page comes back.
void TestHostilePages::crashEndsThePageDialog()
{
    auto form = open("/crash");
    QVERIFY(form);
    QWebEnginePage *page = form->WebBrowser()->page();
    QSignalSpy loads(page, &QWebEnginePage::loadFinished);
    QPointer<QWidget> dialog;
    bool goneAtOnce = false;
    WindowDriver steps;
    steps.follow({
        {[] { return true; }, [&] { page->runJavaScript(QStringLiteral("start()")); }},
        {[&] {
             const QList<QWidget *> open = visibleWindows(TScriptDialog::staticMetaObject);
             dialog = open.value(0);
             return dialog;
         },
         [&] { QCOMPARE(::kill(pid_t(page->renderProcessPid()), SIGKILL), 0); }},
        {[&] { return !dialog || !dialog->isVisible(); }, [&] { goneAtOnce = loads.isEmpty(); }},
    });
    QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 15000);
    QVERIFY(goneAtOnce);
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 15000);
    QVERIFY(loads.constLast().constFirst().toBool());
    QCOMPARE(BrowserFixture::evaluate(page, QStringLiteral("document.title")).toString(), QStringLiteral("crash"));
}

void TestHostilePages::cancelledSaveQuestionStaysAway_data()
{
    QTest::addColumn<QString>("rearm"); // what the user does in the page to be asked again

    QTest::newRow("a click") << "click";
    QTest::newRow("a key") << "space";
}

// A page that starts a download again and again gets its save question once; after 取消 its
// downloads are refused until the user clicks or types in the page again.
void TestHostilePages::cancelledSaveQuestionStaysAway()
{
    QFETCH(QString, rearm);

    auto form = open("/again");
    QVERIFY(form);
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QFileDialog>(), QList<WindowDriver::Action>(10, [](QWidget *) {
                      DesktopTools::key(QStringLiteral("Escape"));
                  }));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QFileDialog::staticMetaObject).isEmpty(), 15000);

    // Three more downloads from the page's timer: refused without a question.
    auto tries = [this] { return m_server.requestsFor("/files/plain").size(); };
    const qsizetype cancelledAt = tries();
    QTRY_VERIFY_WITH_TIMEOUT(tries() >= cancelledAt + 3, 15000);
    QCOMPARE(driver.shown(), 1);
    QVERIFY(visibleWindows(QFileDialog::staticMetaObject).isEmpty());

    // The user is back in the page: its next download asks again.
    DesktopTools::wmActivate(form.get());
    if (rearm == QLatin1String("click"))
        DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    else
        DesktopTools::key(rearm);
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QFileDialog::staticMetaObject).isEmpty(), 15000);
    QVERIFY(!QFileInfo::exists(m_downloads));
}

void TestHostilePages::rendererGoesWithAPrintRequest_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("stuck");        // the page is stuck in its script when the user asks to print
    QTest::addColumn<bool>("closePreview"); // the user closes the preview before the renderer goes
    QTest::addColumn<int>("mostAsked");     // print requests the engine passes on while the page is up

    QTest::newRow("print() from afterprint, preview closed") << QByteArray("/reprint") << false << true << 2;
    QTest::newRow("print() from afterprint, preview open") << QByteArray("/reprint") << false << false << 2;
    QTest::newRow("a frame's print() from afterprint") << QByteArray("/reprint-frame") << false << false << -1;
    QTest::newRow("Ctrl+P on a stuck page") << QByteArray("/stuck") << true << false << 0;
    QTest::newRow("stuck in its beforeprint") << QByteArray("/stuck-before") << false << false << -1;
}

// The page's renderer goes (killed, out of memory, or ended by the unresponsive-page question)
// while the page is printing: that page is loaded again, the program goes on, and a page that
// prints again from its afterprint does not flood the program.
void TestHostilePages::rendererGoesWithAPrintRequest()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, stuck);
    QFETCH(bool, closePreview);
    QFETCH(int, mostAsked);

    auto form = open(page);
    QVERIFY(form);
    QWebEnginePage *webPage = form->WebBrowser()->page();
    auto *printing = qobject_cast<TPrintHandler *>(form->WebBrowser()->behaviour()->printing()->printer());
    QSignalSpy asked(webPage, &QWebEnginePage::printRequested);
    QSignalSpy ended(webPage, &QWebEnginePage::renderProcessTerminated);
    QSignalSpy loads(webPage, &QWebEnginePage::loadFinished);
    if (stuck) {
        webPage->runJavaScript(QStringLiteral("start()"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor("/stuck-now").isEmpty(), 15000);
        DesktopTools::key(QStringLiteral("ctrl+p"));
    }
    auto previewUp = [printing] { return printing->preview() && printing->preview()->isVisible(); };
    QTRY_VERIFY_WITH_TIMEOUT(previewUp(), 15000);
    if (page == "/stuck-before")
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor("/stuck-now").isEmpty(), 15000);
    // A page that answers shows its pages; the loop of its own print() calls has not run on.
    if (!stuck && mostAsked >= 0) {
        QTRY_VERIFY_WITH_TIMEOUT(printing->preview()->pagesShown() > 0, 15000);
        QCOMPARE(BrowserFixture::evaluate(webPage, QStringLiteral("6 * 7")).toInt(), 42);
        QVERIFY2(asked.size() <= mostAsked, qPrintable(QString::number(asked.size())));
        // The page had its beforeprint for the preview, once.
        QCOMPARE(BrowserFixture::evaluate(webPage, QStringLiteral("window.before")).toInt(), 1);
    }
    if (closePreview) {
        DesktopTools::key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!previewUp(), 15000);
    }

    loads.clear();
    QCOMPARE(::kill(pid_t(webPage->renderProcessPid()), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
    // Loaded again once, in a new renderer; the program is alive to see it.
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 15000);
    QVERIFY(loads.constLast().constFirst().toBool());
    // Asked for again: a page stuck in its beforeprint may well be stuck there again, which costs
    // that page only.
    QCOMPARE(m_server.requestsFor(page).size(), 2);
    QVERIFY(!printing->isMakingPdf());
    if (previewUp()) {
        DesktopTools::key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!previewUp(), 15000);
    }
}

QUORNEL_TEST_MAIN(TestHostilePages)
#include "tst_hostile_pages.moc"

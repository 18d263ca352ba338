/*
 * Opens the program's windows one data row at a time and compares three texts for each: the
 * caption drawn in the skin frame and the two name properties read back from the X server through
 * xprop. One main window and one loopback server serve all rows. A row usually arms a WindowDriver
 * first, then triggers its window by script, click or key; the driver's action records the names
 * through namesOf() and dismisses the window. The comparisons come last, after the modal windows
 * have gone.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "AppInfo.h"
#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "TBrowserProfile.h"
#include "TDownloadManager.h"
#include "TEmbeddedWB.h"
#include "TForm_Downloads.h"
#include "TForm_Popup.h"
#include "TForm_PrintPreview.h"
#include "TForm_SignIn.h"
#include "TScriptDialog.h"
#include "TSkinCaption.h"
#include "TSkinFrame.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

namespace {

// One text property of the window's X window, as xprop prints it.
QString xTextProperty(const QWidget *window, const QString &property)
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale lets xprop print the Chinese captions as text instead of escape codes.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), DesktopTools::windowId(window), QStringLiteral("-notype"), property});
    // The failure comes back as text that matches no caption, so it shows up in the test's
    // comparison.
    if (!xprop.waitForFinished(5000))
        return QStringLiteral("(xprop did not answer)");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    // A value is printed between quotes after the property's name. Output without them, such as a
    // notice that the property isn't there, is returned whole.
    const qsizetype first = out.indexOf(u'"');
    if (first < 0 || !out.endsWith(u'"'))
        return out;
    // Cuts between the first and the last quote: for WM_NAME = "ab" the first quote is at 10 and
    // the size is 14, so 2 characters are taken from 11.
    QString value = out.mid(first + 1, out.size() - first - 2);
    // Undoes the escaping inside the quotes, so a caption holding a quote or a backslash compares
    // equal to the drawn one.
    value.replace(QLatin1String("\\\""), QLatin1String("\""));
    value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return value;
}

// What the window draws as its caption, and the names the desktop shows for it.
struct Names
{
    QString className;
    QString drawn;
    QString ownTitle;
    QString netWmName;
    QString wmName;
    // Stays false until namesOf() has run, which tells a window that never appeared from one with
    // empty names.
    bool seen = false;
};

// Reads all three texts again in each round until both X names equal the drawn caption, for at
// most 3 seconds. After a timeout the last readings are returned, so a mismatch reaches the caller
// with its actual values.
Names namesOf(const QWidget *window)
{
    Names names;
    names.seen = true;
    names.className = QString::fromLatin1(window->metaObject()->className());
    names.ownTitle = window->windowTitle();
    // Direct children only: a dialog parented to this window has a frame of its own further down,
    // which a recursive search could return instead.
    const auto *frame = window->findChild<TSkinFrame *>(QString(), Qt::FindDirectChildrenOnly);
    // The caption may still be rewritten as the window takes the activation; the caller compares.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            // A window without a frame gets a placeholder that the X names won't equal, so the
            // wait runs out and the row fails showing that text.
            names.drawn = frame ? frame->caption()->captionText() : QStringLiteral("(no skinned caption)");
            names.netWmName = xTextProperty(window, QStringLiteral("_NET_WM_NAME"));
            names.wmName = xTextProperty(window, QStringLiteral("WM_NAME"));
            return names.netWmName == names.drawn && names.wmName == names.drawn;
        },
        3000));
    return names;
}

// Stretches an element over the whole viewport, so a click in the centre of the browser view hits
// it at any window size.
const QByteArray Cover = "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px'";

} // namespace

// The name task bars and window lists show for each window of the program is the caption the
// window draws itself.
class TestWindowNames final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void nameIsTheDrawnCaption_data();
    void nameIsTheDrawnCaption();

private:
    void openPage(const QByteArray &path);

    LoopbackServer m_server;
    std::unique_ptr<TForm_Main> m_form;
    WindowDriver m_driver;
};

void TestWindowNames::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.route("/", "<!doctype html><title>start</title>");
    m_server.route("/download", "<!doctype html><title>download</title><a " + Cover
                                    + " href='/files/report.bin'>download</a>");
    // The attachment header makes the engine download the file instead of displaying it.
    LoopbackServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = QByteArray(64 * 1024, 'x');
    file.headers = {{"Content-Disposition", "attachment; filename=\"report.bin\""}};
    m_server.route("/files/report.bin", file);
    m_server.route("/choose", "<!doctype html><title>choose</title><input type='file' " + Cover + ">");
    m_server.route("/print", "<!doctype html><title>print</title><h1>打印测试</h1>");
    m_server.route("/open-popup", "<!doctype html><title>opener</title><button " + Cover
                                      + " onclick=\"window.open('/popup','p','width=400,height=300')\">open</button>");
    m_server.route("/popup", "<!doctype html><title>popup</title><p>popup");
    // A 401 with a Basic challenge is what makes the engine ask for a user name and password.
    LoopbackServer::Response challenge;
    challenge.status = 401;
    challenge.headers = {{"WWW-Authenticate", "Basic realm=\"Quornel\""}};
    challenge.body = "<!doctype html><title>not signed in</title><p>401";
    m_server.route("/secret", challenge);

    m_form = BrowserFixture::openMainWindow(m_server.url());
    QVERIFY(m_form);
}

void TestWindowNames::cleanupTestCase()
{
    m_form.reset();
}

void TestWindowNames::init()
{
    // The window of an earlier row may have taken the activation, and the keys and clicks sent by
    // the rows are meant for an active main window.
    if (!m_form->isActiveWindow())
        DesktopTools::wmActivate(m_form.get());
    QTRY_VERIFY(m_form->isActiveWindow());
}

void TestWindowNames::openPage(const QByteArray &path)
{
    m_form->WebBrowser()->load(m_server.url(QString::fromLatin1(path)));
    QVERIFY(BrowserFixture::waitForLoad(m_form->WebBrowser()->page()));
    // The focus has to be in the page for keys such as ctrl+p that are sent afterwards.
    m_form->WebBrowser()->setFocus();
}

void TestWindowNames::nameIsTheDrawnCaption_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption"); // empty: the dialog's own title, as the toolkit gives it

    QTest::newRow("main window") << "main" << AppTitle;
    QTest::newRow("exit question") << "exit" << AppTitle;
    QTest::newRow("script alert") << "alert" << AppTitle;
    QTest::newRow("script prompt") << "prompt" << AppTitle;
    QTest::newRow("pop-up window") << "popup" << AppTitle;
    QTest::newRow("sign-in") << "signin" << QStringLiteral("登录");
    QTest::newRow("save as") << "save" << QStringLiteral("另存为");
    QTest::newRow("downloads window") << "downloads" << QStringLiteral("下载");
    QTest::newRow("page's file chooser") << "choose" << QString();
    QTest::newRow("print preview") << "preview" << QStringLiteral("打印预览");
    QTest::newRow("print dialog") << "print" << QString();
    QTest::newRow("dialog captioned by the host's rule")
        << "rule" << QStringLiteral("来自 ") + AppTitle + QStringLiteral(" 的消息");
}

void TestWindowNames::nameIsTheDrawnCaption()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);

    Names names;
    auto record = [&names](QWidget *w) { names = namesOf(w); };
    // The names are read before Escape is sent, since the window may be gone afterwards.
    auto recordAndEscape = [&names](QWidget *w) {
        names = namesOf(w);
        DesktopTools::key(QStringLiteral("Escape"));
    };

    if (window == QLatin1String("main")) {
        names = namesOf(m_form.get());
    } else if (window == QLatin1String("exit")) {
        // ShowMessageBox() returns only once the question is answered, so the answer is armed
        // first. Escape must come back as a refusal.
        WindowDriver prompt;
        prompt.answer(ExitQuestion::answers({[&](TForm_MessageBox *d) { recordAndEscape(d); }}));
        QVERIFY(!ShowMessageBox(ExitPrompt));
    } else if (window == QLatin1String("alert") || window == QLatin1String("prompt")) {
        // Armed before the script runs, so the dialog finds its answer waiting.
        m_driver.answer(WindowDriver::ofType<TScriptDialog>(), {recordAndEscape});
        BrowserFixture::evaluate(m_form->WebBrowser()->page(), window == QLatin1String("alert")
                                                                   ? QStringLiteral("alert('设备已保存。')")
                                                                   : QStringLiteral("prompt('仪器编号：', 'A-001')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 10000);
    } else if (window == QLatin1String("popup")) {
        openPage("/open-popup");
        m_driver.answer(WindowDriver::ofType<TForm_Popup>(), {[&](QWidget *w) {
                            record(w);
                            w->close();
                        }});
        // A real click counts as a user gesture, without which browsers tend to block
        // window.open().
        DesktopTools::click(BrowserFixture::centreOf(m_form->WebBrowser()));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    } else if (window == QLatin1String("signin")) {
        m_driver.answer(WindowDriver::ofType<TForm_SignIn>(), {recordAndEscape});
        // Loaded directly instead of through openPage(), because this load is held up by the
        // challenge until the sign-in window is answered.
        m_form->WebBrowser()->load(m_server.url(QStringLiteral("/secret")));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    } else if (window == QLatin1String("save") || window == QLatin1String("downloads")) {
        openPage("/download");
        const bool save = window == QLatin1String("save");
        // Both rows start from the same file dialog. Escape ends the save row there; Return
        // accepts the suggested name, so that the transfer starts and the downloads window comes
        // up.
        m_driver.answer(WindowDriver::ofType<QFileDialog>(), {[&](QWidget *w) {
                            if (save)
                                return recordAndEscape(w);
                            DesktopTools::key(QStringLiteral("Return"));
                        }});
        DesktopTools::click(BrowserFixture::centreOf(m_form->WebBrowser()));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
        if (!save) {
            TDownloadManager *downloads = m_form->WebBrowser()->browserProfile()->downloads();
            // The progress window may not exist yet, so the pointer is tested before its
            // visibility.
            QTRY_VERIFY(downloads->progressWindow() && downloads->progressWindow()->isVisible());
            names = namesOf(downloads->progressWindow());
            downloads->progressWindow()->close();
        }
    } else if (window == QLatin1String("choose")) {
        openPage("/choose");
        m_driver.answer(WindowDriver::ofType<QFileDialog>(), {recordAndEscape});
        DesktopTools::click(BrowserFixture::centreOf(m_form->WebBrowser()));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    } else if (window == QLatin1String("preview") || window == QLatin1String("print")) {
        openPage("/print");
        auto previewReady = [](QWidget *w) {
            // Events run during the wait and could delete the preview; the guarded pointer then
            // turns null and the check yields false.
            QPointer<TForm_PrintPreview> preview = qobject_cast<TForm_PrintPreview *>(w);
            return QTest::qWaitFor([preview] { return preview && preview->pagesShown() > 0; }, 15000);
        };
        // One step for each time a matching window is answered, in order. The preview row has one;
        // the print row has three: preview, print dialog, and the preview again once the dialog
        // has closed.
        QList<WindowDriver::Action> steps;
        if (window == QLatin1String("preview")) {
            steps = {[&](QWidget *w) {
                previewReady(w);
                recordAndEscape(w);
            }};
        } else {
            // The print dialog opens over the preview from its Print button; then the preview closes.
            steps = {[&](QWidget *w) {
                         previewReady(w);
                         if (auto *b = w->findChild<QPushButton *>(QStringLiteral("Button_Print")))
                             DesktopTools::click(BrowserFixture::centreOf(b));
                     },
                     recordAndEscape,
                     [](QWidget *) { DesktopTools::key(QStringLiteral("Escape")); }};
        }
        const bool print = window == QLatin1String("print");
        // The print row must match both types, since its first and last steps act on the preview
        // and the middle one on the dialog.
        m_driver.answer(
            [print](QWidget *w) {
                return qobject_cast<TForm_PrintPreview *>(w) || (print && qobject_cast<QPrintDialog *>(w));
            },
            steps);
        DesktopTools::key(QStringLiteral("ctrl+p"));
        // The count must reach the number of steps, 1 or 3. If the print button isn't found, no
        // dialog opens and the row fails here.
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), steps.size(), 20000);
        // Proves that the recorded names belong to the print dialog and not to the preview beneath
        // it.
        if (print)
            QCOMPARE(names.className, QStringLiteral("TPrintDialog"));
    } else if (window == QLatin1String("rule")) {
        // The title is given with another program's name, while the row expects AppTitle in its
        // place, so the rewritten caption must reach the X names too.
        QMessageBox box(QMessageBox::Information, QStringLiteral("来自 Microsoft Internet Explorer 的消息"),
                        QStringLiteral("设备已保存。"), QMessageBox::Ok, m_form.get());
        // open() returns at once, unlike exec(), so the box can be inspected and closed from here
        // without a driver.
        box.open();
        QTRY_VERIFY(box.isActiveWindow());
        names = namesOf(&box);
        box.close();
    }
    // A modal dialog still closing would keep the main window from becoming active for the next
    // row.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);

    // Also fails a row whose identifier matches none of the branches above.
    QVERIFY(names.seen);
    // Without the check for an empty title, three empty names would agree with each other and
    // pass.
    if (caption.isEmpty()) {
        // The toolkit's own dialogs keep the caption they come with.
        QVERIFY(!names.ownTitle.isEmpty());
        caption = names.ownTitle;
    }
    QCOMPARE(names.drawn, caption);
    QCOMPARE(names.netWmName, caption);
    QCOMPARE(names.wmName, caption);
}

QUORNEL_TEST_MAIN(TestWindowNames)
#include "tst_window_names.moc"

/*
 * Drives the embedded browser inside a real main window on an X display and checks what the page,
 * Qt and the window manager each report. The test functions share one window, one loopback server
 * and one window driver, so init() stops the driver and brings the window to the front before each
 * run. Where the page is to open a dialog, the test first arms the driver, then triggers the
 * dialog; the driver's action runs while the dialog is open, notes what it sees in local variables
 * and presses the key that closes it. The notes are compared afterwards, once the page is free
 * again.
 */
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TDialogCaptionHook.h"
#include "TEmbeddedWB.h"
#include "TScriptDialog.h"
#include "TStatusBar.h"
#include "TWebPage.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

namespace {

// What the window manager shows for a window: its title, icon and the window it belongs to.
struct WindowLook
{
    QString title;        // _NET_WM_NAME
    QImage icon16;        // the 16x16 entry of _NET_WM_ICON
    QString transientFor; // WM_TRANSIENT_FOR, as a decimal window id
};

// Asks the X server through xprop instead of asking Qt, so a title or icon that Qt holds but never
// published shows up as a difference. A property the window lacks leaves its field empty.
WindowLook lookOf(const QWidget *window)
{
    // Let Qt hand its pending window changes to the X server first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString id = DesktopTools::windowId(window);
    WindowLook look;
    const QString name = DesktopTools::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")});
    // The group is greedy up to the closing quote at the end, so quotes inside a title stay in it.
    // No match gives an empty title.
    look.title = QRegularExpression(QStringLiteral("= \"(.*)\"$")).match(name).captured(1);

    // The format makes xprop print the whole property as unsigned decimal numbers separated by
    // commas. Cutting at the first space then drops the property's name and leaves the numbers.
    const QString icon = DesktopTools::run(
        QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON"),
                                  QStringLiteral("32c"), QStringLiteral(" $0+"), QStringLiteral("_NET_WM_ICON")});
    const QStringList values = icon.section(QLatin1Char(' '), 1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    // The property holds several images in a row, each as width, height and then width * height
    // pixels. A 16x16 image at the start takes 2 + 256 numbers, so the next width is read at index
    // 258.
    for (qsizetype at = 0; at + 2 <= values.size();) {
        const int w = values.at(at).toInt();
        const int h = values.at(at + 1).toInt();
        at += 2;
        // A size that is not positive, or that promises more pixels than are left, ends the walk;
        // the reads below therefore stay inside the list.
        if (w <= 0 || h <= 0 || at + w * h > values.size())
            break;
        if (w == 16 && h == 16) {
            QImage image(16, 16, QImage::Format_ARGB32);
            // Pixels come row by row: number 35 lands in column 3 (35 % 16) of row 2 (35 / 16).
            // Each number is already an ARGB value, as the image's format stores it.
            for (int i = 0; i < 256; ++i)
                image.setPixel(i % 16, i / 16, values.at(at + i).toUInt());
            look.icon16 = image;
        }
        at += w * h;
    }

    const QString transient
        = DesktopTools::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_TRANSIENT_FOR")});
    // xprop prints the owner in hexadecimal, while the tests compare it with a decimal id:
    // 0x1a00007 becomes "27262983". A window without an owner has no match and keeps the empty
    // string.
    const QString hex = QRegularExpression(QStringLiteral("# (0x[0-9a-f]+)")).match(transient).captured(1);
    if (!hex.isEmpty())
        look.transientFor = QString::number(hex.mid(2).toULongLong(nullptr, 16));
    return look;
}

// The expected icon, in the size and pixel format that lookOf() builds. QImage's comparison also
// looks at the format, so without the conversion equal pixels could still count as different.
QImage appIcon16()
{
    return QApplication::windowIcon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The dialogs that take the activation while the code under test waits in them: each new active
// QDialog other than the exit question gets the next action; dialogs beyond the list are rejected.
WindowDriver::Plan dialogAnswers(const QList<WindowDriver::Action> &actions)
{
    WindowDriver::Plan plan;
    // The exit question is left out here because it is answered by a driver of its own, with the
    // plan from ExitQuestion.
    plan.match = [](QWidget *w) { return qobject_cast<QDialog *>(w) && !qobject_cast<TForm_MessageBox *>(w); };
    plan.actions = actions;
    // The cast relies on match, which lets only QDialogs through. Rejecting a surplus dialog keeps
    // the page from waiting in it until the test times out; shown() is what the tests compare.
    plan.beyond = [](QWidget *w) { static_cast<QDialog *>(w)->reject(); };
    plan.intervalMs = 30;
    return plan;
}

} // namespace

// The embedded browser as its host sets it up: what the page may load, how the browser looks,
// and the page's dialogs in the application's name.
class TestBrowserHost final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these slots by name: initTestCase() once at the start, init() before each
    // function and each of its data rows, cleanupTestCase() once at the end. The functions run in
    // the order declared here, each fed by the rows of its _data() partner if it has one.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void scriptDialogs_data();
    void scriptDialogs();
    void leavePageQuestion_data();
    void leavePageQuestion();
    void fileChooser();
    void otherDialogs_data();
    void otherDialogs();
    void mediaLoadsAndPlays();
    void contextMenu();
    void scrollBars_data();
    void scrollBars();
    void dialogLoopCanBeStopped();

private:
    bool open(const QString &page);
    QVariant evaluate(const QString &script);
    QPoint pagePointToGlobal(const QPoint &pagePoint) const;
    QWidget *pageWidget() const;

    // Declared before the window, so that it is destroyed after it and the page never outlives its
    // server.
    LoopbackServer m_server;
    // Made once in initTestCase() and used by all tests. A page, focus or dialog left behind by
    // one test is therefore what the next one starts with.
    std::unique_ptr<TForm_Main> m_form;
    WindowDriver m_driver;
};

void TestBrowserHost::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.serveFolder(QStringLiteral(QUORNEL_PAGES_DIR "/host"), "/host", "/host/dialogs.html");

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    // Everything else stays as built in; only the start address is changed, so the window's first
    // load comes from the loopback server.
    settings.startUrl = m_server.url(QStringLiteral("/host/dialogs.html"));
    m_form = std::make_unique<TForm_Main>(settings);
    QSignalSpy loaded(m_form->WebBrowser()->page(), &QWebEnginePage::loadFinished);
    m_form->showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QVERIFY(loaded.wait(20000));
}

void TestBrowserHost::cleanupTestCase()
{
    // The driver goes first, so that it no longer looks at windows while the main one is taken
    // down.
    m_driver.stop();
    // The window is still null if initTestCase() failed before making it.
    if (m_form) {
        m_form->hide();
        m_form.reset();
    }
}

// Key presses go to whichever window has the focus, so a test may only start once the main window
// is really active. Stopping the driver drops answers that an earlier, failed test left unused.
void TestBrowserHost::init()
{
    m_driver.stop();
    DesktopTools::wmActivate(m_form.get());
    QTRY_VERIFY(m_form->isActiveWindow());
}

// Loads a page from the /host/ folder and waits for exactly that address. Returns false if it has
// not loaded successfully within 15 seconds.
bool TestBrowserHost::open(const QString &page)
{
    const QUrl url = m_server.url(QStringLiteral("/host/") + page);
    // A load still finishing from before may report first; wait for this one.
    bool loaded = false;
    QEventLoop wait;
    QWebEnginePage *webPage = m_form->WebBrowser()->page();
    // The loop is the connection's context: when it goes out of scope on return, the connection
    // ends with it, and the lambda's references to locals are not used again.
    connect(webPage, &QWebEnginePage::loadFinished, &wait, [&](bool ok) {
        // A failed load, or one for another address, does not end the wait; if nothing better
        // follows, the timer below does and the result is false.
        loaded = ok && webPage->url() == url;
        if (loaded)
            wait.quit();
    });
    QTimer::singleShot(15000, &wait, &QEventLoop::quit);
    m_form->WebBrowser()->Navigate2(url);
    wait.exec();
    return loaded;
}

// Runs a script in the page and waits up to 20 seconds for its value, which makes the engine's
// asynchronous answer usable in a comparison.
QVariant TestBrowserHost::evaluate(const QString &script)
{
    // The page may be gone by the time it answers; the loop's lifetime guards the answer.
    auto wait = std::make_shared<QEventLoop>();
    // The placeholder keeps a timeout apart from a script that returned nothing: an alert yields
    // an invalid QVariant, and that is a result the tests expect.
    auto answer = std::make_shared<QVariant>(QStringLiteral("<no answer>"));
    m_form->WebBrowser()->page()->runJavaScript(script, [wait, answer](const QVariant &value) {
        *answer = value;
        wait->quit();
    });
    QTimer::singleShot(20000, wait.get(), &QEventLoop::quit);
    // Dialogs opened by the script are answered from inside this loop. The script waits in its
    // dialog, the driver acts while the loop spins, and only then does the script's value arrive.
    wait->exec();
    return *answer;
}

// The engine takes its input in a child widget that the view names as its focus proxy. The view
// itself serves when there is no such child.
QWidget *TestBrowserHost::pageWidget() const
{
    QWidget *view = m_form->WebBrowser();
    return view->focusProxy() ? view->focusProxy() : view;
}

// Takes the point as pixels of the page widget, which matches the page's own coordinates as long
// as the page is not zoomed. The result suits the real mouse clicks, which need screen positions.
QPoint TestBrowserHost::pagePointToGlobal(const QPoint &pagePoint) const
{
    return pageWidget()->mapToGlobal(pagePoint);
}

void TestBrowserHost::scriptDialogs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("promptDefault");
    QTest::addColumn<QString>("keys");     // xdotool key names, pressed in the dialog
    QTest::addColumn<QString>("typed");    // typed into the dialog first, if any
    QTest::addColumn<QVariant>("expected"); // what the page's call returned

    // The doubled backslash reaches the page as \n and becomes a line break there. The tags must
    // arrive in the label as plain characters, neither removed nor escaped.
    QTest::newRow("alert, Enter") << "alert('设备已保存。\\n<b>第二行</b>')" << "设备已保存。\n<b>第二行</b>"
                                  << QString() << "Return" << QString() << QVariant();
    QTest::newRow("confirm, Enter is OK") << "confirm('删除这台仪器？')" << "删除这台仪器？" << QString()
                                          << "Return" << QString() << QVariant(true);
    QTest::newRow("confirm, Escape is Cancel") << "confirm('删除这台仪器？')" << "删除这台仪器？" << QString()
                                               << "Escape" << QString() << QVariant(false);
    QTest::newRow("prompt, typed and Enter") << "prompt('仪器编号：', 'A-001')" << "仪器编号：" << "A-001"
                                             << "Return" << "B-27" << QVariant(QStringLiteral("B-27"));
    QTest::newRow("prompt, default kept") << "prompt('仪器编号：', 'A-001')" << "仪器编号：" << "A-001"
                                          << "Return" << QString() << QVariant(QStringLiteral("A-001"));
    // Text is typed before Escape to show that cancelling discards it. String() turns the null
    // into the word "null", which cannot be confused with an empty result.
    QTest::newRow("prompt, Escape is null") << "String(prompt('仪器编号：', 'A-001'))" << "仪器编号：" << "A-001"
                                            << "Escape" << "B-27" << QVariant(QStringLiteral("null"));
}

void TestBrowserHost::scriptDialogs()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(QString, promptDefault);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QVariant, expected);

    struct Seen
    {
        QString className;
        WindowLook look;
        QString text;
        QString promptText;
        bool promptShown = false;
        // These two start with the value that fails the checks below, so an action that never ran
        // cannot pass them.
        bool pageTookInput = true;
        bool windowBlocked = true;
        QWidget *parentWindow = nullptr;
    } seen;
    // The action only takes notes. A failed QCOMPARE would return from it before the closing key
    // was pressed, and the page would stay blocked in its dialog.
    m_driver.answer(dialogAnswers({[&](QWidget *d) {
        seen.className = QString::fromLatin1(d->metaObject()->className());
        seen.look = lookOf(d);
        // Only the page waits: the window's caption (and so its close) keeps working.
        seen.pageTookInput = m_form->WebBrowser()->isEnabled();
        // An application-modal or window-modal dialog would be found here; the page's dialogs must
        // hold up the page without being modal to the window.
        seen.windowBlocked = QApplication::activeModalWidget() != nullptr;
        seen.parentWindow = d->parentWidget() ? d->parentWidget()->window() : nullptr;
        if (auto *label = d->findChild<QLabel *>(QStringLiteral("Label_Message")))
            seen.text = label->text();
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit_Prompt"))) {
            seen.promptShown = edit->isVisible();
            seen.promptText = edit->text();
        }
        // Typing has to come before the closing key, and only rows with text do it; in the
        // "default kept" row the field is left as it was filled.
        if (!typed.isEmpty())
            DesktopTools::type(typed, 20);
        DesktopTools::key(keys);
    }}));
    const QVariant result = evaluate(script);
    // Checked first, because the notes below mean something only if exactly one dialog was
    // answered.
    QCOMPARE(m_driver.shown(), 1);

    QCOMPARE(seen.className, QStringLiteral("TScriptDialog"));
    QCOMPARE(seen.look.title, AppTitle);
    QCOMPARE(seen.look.icon16, appIcon16());
    QCOMPARE(seen.look.transientFor, DesktopTools::windowId(m_form.get()));
    QVERIFY(!seen.pageTookInput);
    QVERIFY(!seen.windowBlocked);
    // The page has to take input again once its dialog is closed, whichever way it was answered.
    QVERIFY(m_form->WebBrowser()->isEnabled());
    QCOMPARE(seen.parentWindow, m_form.get());
    QCOMPARE(seen.text, message);
    // An empty default stands for alert and confirm here. For them a hidden field is as good as
    // none, since only its visibility is noted.
    QCOMPARE(seen.promptShown, !promptDefault.isEmpty());
    if (!promptDefault.isEmpty())
        QCOMPARE(seen.promptText, promptDefault);
    QCOMPARE(result, expected);
}

void TestBrowserHost::leavePageQuestion_data()
{
    QTest::addColumn<bool>("reload");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("left");

    QTest::newRow("Enter leaves") << false << "Return" << true;
    QTest::newRow("Escape stays") << false << "Escape" << false;
    // F5 asks in a reload's words, as browsers do.
    QTest::newRow("F5, Enter reloads") << true << "Return" << true;
    QTest::newRow("F5, Escape stays") << true << "Escape" << false;
}

void TestBrowserHost::leavePageQuestion()
{
    QFETCH(bool, reload);
    QFETCH(QString, keys);
    QFETCH(bool, left);

    QVERIFY(open(QStringLiteral("dialogs.html?guard")));
    const QUrl guarded = m_form->WebBrowser()->url();
    // The engine asks before leaving only a page the user has interacted with.
    // A freshly loaded page may not take input yet: click again until it has seen one.
    bool active = false;
    // At most five clicks, each given two seconds to show up in the page, so a page that never
    // takes input fails after about ten seconds instead of hanging.
    for (int attempt = 0; attempt < 5 && !active; ++attempt) {
        DesktopTools::click(pagePointToGlobal(QPoint(300, 300)));
        active = QTest::qWaitFor(
            [&] { return evaluate(QStringLiteral("navigator.userActivation.hasBeenActive")).toBool(); }, 2000);
    }
    QVERIFY(active);

    WindowLook look;
    QString text;
    QStringList buttons;
    bool pageTookInput = true;
    m_driver.answer(dialogAnswers({[&](QWidget *d) {
        look = lookOf(d);
        pageTookInput = m_form->WebBrowser()->isEnabled();
        if (auto *label = d->findChild<QLabel *>(QStringLiteral("Label_Message")))
            text = label->text();
        // Collects the captions of all push buttons in the dialog. Later only the presence of the
        // two expected ones is checked, so their order and any further buttons do not matter.
        for (const QPushButton *button : d->findChildren<QPushButton *>())
            buttons << button->text();
        DesktopTools::key(keys);
    }}));
    // Made after open() has returned, so the guarded page's own load is not counted and a signal
    // in it belongs to the attempt to leave.
    QSignalSpy finished(m_form->WebBrowser()->page(), &QWebEnginePage::loadFinished);
    // Gone with the document when it is loaded again.
    QVERIFY(evaluate(QStringLiteral("window.before = true")).toBool());
    if (reload)
        DesktopTools::key(QStringLiteral("F5"));
    else
        m_form->WebBrowser()->Navigate2(m_server.url(QStringLiteral("/host/file.html")));
    // Neither the key press nor the navigation waits for the question, so the count of answered
    // dialogs is what tells that it came.
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    // The answer's outcome first: a page left half-way would ask again when the next test leaves it.
    if (left && reload) {
        // The address is the same before and after a reload, so it proves little by itself; the
        // lost window.before shows that a new document was made. That document has had no click
        // yet, so the engine lets the next row leave it without asking.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);
        QCOMPARE(m_form->WebBrowser()->url(), guarded);
        QCOMPARE(evaluate(QStringLiteral("typeof window.before")).toString(), QStringLiteral("undefined"));
    } else if (left) {
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);
        QCOMPARE(m_form->WebBrowser()->url().path(), QStringLiteral("/host/file.html"));
    } else {
        // Staying: the page is still the guarded one and answers.
        QCOMPARE(evaluate(QStringLiteral("location.search")).toString(), QStringLiteral("?guard"));
        QCOMPARE(m_form->WebBrowser()->url(), guarded);
        QVERIFY(evaluate(QStringLiteral("unguard()")).toBool());
    }
    QCOMPARE(look.title, AppTitle);
    QCOMPARE(look.icon16, appIcon16());
    QVERIFY(!pageTookInput);
    const QString question = reload ? QStringLiteral("要重新加载此网站吗？") : QStringLiteral("要离开此网页吗？");
    const QString go = reload ? QStringLiteral("重新加载") : QStringLiteral("离开");
    // Only the beginning is compared, as more text may follow the question.
    QVERIFY2(text.startsWith(question), qPrintable(text));
    QVERIFY2(buttons.contains(go) && buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(u',')));
    QCOMPARE(m_form->windowTitle(), AppTitle);
}

void TestBrowserHost::fileChooser()
{
    QVERIFY(open(QStringLiteral("file.html")));
    QString className;
    QString caption;
    WindowLook look;
    m_driver.answer(dialogAnswers({[&](QWidget *d) {
        className = QString::fromLatin1(d->metaObject()->className());
        caption = d->windowTitle();
        look = lookOf(d);
        DesktopTools::key(QStringLiteral("Escape"));
    }}));
    // A real click, because browsers open a file chooser only in answer to a user's gesture. The
    // point has to lie on the page's file field.
    DesktopTools::click(pagePointToGlobal(QPoint(250, 120)));
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    QCOMPARE(className, QStringLiteral("QFileDialog"));
    // Its own caption (no product name to replace), in Qt's Chinese, and the desktop names it by
    // that caption.
    QCOMPARE(caption, QStringLiteral("打开"));
    QCOMPARE(look.title, caption);
    QCOMPARE(look.icon16, appIcon16());
    // Cancelling must give the focus back to the main window and leave the field without a file.
    QTRY_VERIFY(m_form->isActiveWindow());
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('file').files.length")).toInt(), 0);
}

// Each row brings a function that builds its window, so that it is made during the test and with
// the main window as its owner.
void TestBrowserHost::otherDialogs_data()
{
    using Factory = std::function<QWidget *(QWidget *)>;
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("expected");

    // Only the product name at the end is replaced; the part before it, with the host's address,
    // has to survive.
    QTest::newRow("sign-in box with the product name")
        << Factory([](QWidget *owner) {
               auto *box = new QMessageBox(owner);
               box->setWindowTitle(QStringLiteral("连接到 127.0.0.1 - Microsoft Internet Explorer"));
               box->setText(QStringLiteral("需要用户名和密码"));
               return box;
           })
        << QStringLiteral("连接到 127.0.0.1 - ") + AppTitle;
    QTest::newRow("colour chooser keeps its caption")
        << Factory([](QWidget *owner) {
               auto *dialog = new QColorDialog(owner);
               // A native chooser would not be a Qt widget on the screen, and its caption and icon
               // could not be read from this object.
               dialog->setOption(QColorDialog::DontUseNativeDialog);
               dialog->setWindowTitle(QStringLiteral("选择颜色"));
               return dialog;
           })
        << QStringLiteral("选择颜色");
    QTest::newRow("the program's own prompt is left alone")
        << Factory([](QWidget *) {
               auto *prompt = new TForm_MessageBox;
               prompt->setWindowTitle(QStringLiteral("Microsoft Internet Explorer"));
               return prompt;
           })
        << QStringLiteral("Microsoft Internet Explorer");
    // A plain QWidget with the window flag: it carries the product name and has an owner like the
    // first row's box, but it is no QDialog, so its caption stays.
    QTest::newRow("a browser pop-up window is not a dialog")
        << Factory([](QWidget *owner) {
               auto *popup = new QWidget(owner, Qt::Window);
               popup->resize(300, 200);
               popup->setWindowTitle(QStringLiteral("Microsoft Internet Explorer"));
               return popup;
           })
        << QStringLiteral("Microsoft Internet Explorer");
}

void TestBrowserHost::otherDialogs()
{
    QFETCH(std::function<QWidget *(QWidget *)>, make);
    QFETCH(QString, expected);

    // Held by the pointer although it may also have a Qt parent. Deleting a child takes it off its
    // parent's list, so it is not deleted twice.
    std::unique_ptr<QWidget> window(make(m_form.get()));
    // Shown without a loop of its own, so nothing waits for an answer and no driver is needed.
    window->show();
    // Mapped is enough for its caption; a window manager may keep the focus where it is for a
    // window with no dialog role.
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), 10000));
    const WindowLook look = lookOf(window.get());
    QCOMPARE(window->windowTitle(), expected);
    QCOMPARE(look.title, expected);
    // The hook's own test decides which windows are expected to carry the application's icon; for
    // the others the icon is left unchecked.
    if (TDialogCaptionHook::isStandardDialog(window.get()))
        QCOMPARE(look.icon16, appIcon16());
    window->hide();
}

void TestBrowserHost::mediaLoadsAndPlays()
{
    // Requests of earlier tests are forgotten, so the ones found below were made for this page.
    m_server.clearRequests();
    QVERIFY(open(QStringLiteral("media.html")));
    // Sound starts without a click: nobody touches the page here.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->WebBrowser()->title(), QStringLiteral("img=2 video=playing audio=playing"),
                              15000);
    // The title tells what the page made of its media; the server's record adds that each file was
    // really fetched.
    for (const char *path : {"/host/pic.png", "/host/dot.gif", "/host/clip.webm", "/host/tone.wav"})
        QVERIFY2(!m_server.requestsFor(path).isEmpty(), path);

    // The page's title, status text and progress stay out of the window.
    QCOMPARE(m_form->windowTitle(), AppTitle);
    QCOMPARE(lookOf(m_form.get()).title, AppTitle);
    QCOMPARE(m_form->StatusBar_Main()->panelText(0), QString());
}

void TestBrowserHost::contextMenu()
{
    QVERIFY(open(QStringLiteral("dialogs.html")));
    const QPoint at = pagePointToGlobal(QPoint(200, 200));
    // Button 3 is the right mouse button in X.
    DesktopTools::click(at, 3);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    const QStringList entries = DesktopTools::menuEntries(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    // The caption is taken from the engine's own action, so the check does not depend on the
    // language of the menu.
    const QString reload = m_form->WebBrowser()->pageAction(QWebEnginePage::Reload)->text();
    QVERIFY2(entries.contains(reload), qPrintable(entries.join(QLatin1Char('|'))));
    // An open menu holds mouse and keyboard, so it has to be gone before another test sends input.
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestBrowserHost::scrollBars_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("width");

    QTest::newRow("flat scroll bars") << "scroll.html" << 17;
    QTest::newRow("the page's own scroll bars win") << "scroll-own.html" << 9;
}

void TestBrowserHost::scrollBars()
{
    QFETCH(QString, page);
    QFETCH(int, width);

    QVERIFY(open(page));
    // innerWidth includes the vertical scroll bar and clientWidth does not, so the difference is
    // the bar's thickness: 17 in the first row. The heights measure the horizontal bar the same
    // way, which needs a page that overflows in both directions.
    QCOMPARE(evaluate(QStringLiteral("innerWidth - document.documentElement.clientWidth")).toInt(), width);
    QCOMPARE(evaluate(QStringLiteral("innerHeight - document.documentElement.clientHeight")).toInt(), width);
}

void TestBrowserHost::dialogLoopCanBeStopped()
{
    // Coming from another site: the page starts with a clean record.
    m_form->WebBrowser()->Navigate2(QUrl(QStringLiteral("about:blank")));
    QTRY_COMPARE(m_form->WebBrowser()->url(), QUrl(QStringLiteral("about:blank")));
    QVERIFY(open(QStringLiteral("dialogs.html")));
    QList<bool> offered;
    // Builds the action for one dialog; stop says whether to tick the box. It is captured by value
    // because the action runs after this call has returned, while offered is shared by both
    // actions.
    auto take = [&](bool stop) {
        return [&offered, stop](QWidget *d) {
            auto *box = d->findChild<QCheckBox *>(QStringLiteral("CheckBox_Suppress"));
            offered << (box && box->isVisible());
            // The skinned frame may still be settling where the window lies: click until the box takes it.
            for (int i = 0; stop && box && box->isVisible() && !box->isChecked() && i < 5; ++i) {
                QTest::qWait(100);
                // Aims 8 pixels from the left edge at half height, where the tick square is, and
                // not at the middle of a possibly wide caption.
                DesktopTools::click(box->mapToGlobal(QPoint(8, box->height() / 2)));
                if (QTest::qWaitFor([box] { return box->isChecked(); }, 500))
                    break;
            }
            const bool checked = !stop || (box && box->isChecked());
            // Answer in every case, so that a failure cannot leave the page blocked in its dialog.
            DesktopTools::key(QStringLiteral("Return"));
            QVERIFY(checked);
        };
    };
    m_driver.answer(dialogAnswers({take(false), take(true)}));
    // The first alert (n = 0) is answered plainly and the second (n = 1) with the box ticked. The
    // other 98 return without a dialog, so the loop still reaches 100 and the script ends
    // normally.
    QCOMPARE(evaluate(QStringLiteral("var n = 0; for (; n < 100; ++n) alert('第 ' + n + ' 次'); 'left after ' + n")),
             QVariant(QStringLiteral("left after 100")));
    QCOMPARE(m_driver.shown(), 2);
    QCOMPARE(offered, QList<bool>({false, true}));
    // The stopped page gets quiet answers to its questions.
    QCOMPARE(evaluate(QStringLiteral("confirm('还在吗？')")), QVariant(false));
    QCOMPARE(m_driver.shown(), 2);

    // Closing the window still asks the exit question.
    m_driver.stop();
    WindowDriver prompt;
    prompt.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("Escape"))}));
    DesktopTools::wmClose(m_form.get());
    QTRY_COMPARE_WITH_TIMEOUT(prompt.shown(), 1, 15000);
    // The pointer turns null when the question is gone; only then does a visible window show that
    // Escape kept it open.
    QTRY_VERIFY(!Form_MessageBox);
    QVERIFY(m_form->isVisible());
}

QUORNEL_TEST_MAIN(TestBrowserHost)
#include "tst_browser_host.moc"

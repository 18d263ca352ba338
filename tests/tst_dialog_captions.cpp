/*
 * Opens windows over a live main form and compares the title Qt holds with the caption and icon
 * the desktop reports. One test clicks in a page and inspects the file chooser from the driver's
 * callback while it is still open. The other builds a window from the factory in its data row and
 * shows it directly. Both use one host fixture, started once and prepared again before every test
 * function and data row.
 */
#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "HostPageFixture.h"
#include "TDialogCaptionHook.h"
#include "TEmbeddedWB.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"

// The captions the desktop shows for the dialogs the engine and Qt open over the page: the file
// chooser's own, the product name replaced by the application's, the program's own windows left alone.
class TestDialogCaptions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_host.start()); }
    void init() { m_host.prepare(); }

    void fileChooser();
    void otherDialogs_data();
    void otherDialogs();

private:
    HostPageFixture m_host;
};

void TestDialogCaptions::fileChooser()
{
    QVERIFY(m_host.open(QStringLiteral("file.html")));
    QString className;
    QString caption;
    DesktopTools::WindowLook look;
    // Registered before the click, so it is in place when the chooser opens. Everything is copied
    // out before Escape, because that key ends the dialog and the checks below can only use the
    // copies.
    m_host.driver().answer(HostPageFixture::dialogAnswers({[&](QWidget *d) {
        className = QString::fromLatin1(d->metaObject()->className());
        caption = d->windowTitle();
        look = DesktopTools::lookOf(d);
        DesktopTools::key(QStringLiteral("Escape"));
    }}));
    DesktopTools::click(m_host.pagePointToGlobal(QPoint(250, 120)));
    QTRY_COMPARE_WITH_TIMEOUT(m_host.driver().shown(), 1, 15000);
    QCOMPARE(className, QStringLiteral("QFileDialog"));
    // Its own caption (no product name to replace), in Qt's Chinese, and the desktop names it by
    // that caption.
    QCOMPARE(caption, QStringLiteral("打开"));
    QCOMPARE(look.title, caption);
    QCOMPARE(look.icon16, HostPageFixture::appIcon16());
    QTRY_VERIFY(m_host.form()->isActiveWindow());
    // Escape has to count as a cancel: the page's file input still holds no files.
    QCOMPARE(m_host.evaluate(QStringLiteral("document.getElementById('file').files.length")).toInt(), 0);
}

void TestDialogCaptions::otherDialogs_data()
{
    using Factory = std::function<QWidget *(QWidget *)>;
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("expected");

    // Only the product name at the end changes; the address and the dash before it must survive.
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
               // Keeps the dialog a Qt widget window, whose title and desktop look can be read; a
               // native one would not be this widget.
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
    // Qt::Window makes it a top-level window despite its parent; without the flag it would be
    // embedded in the form.
    QTest::newRow("a browser pop-up window is not a dialog")
        << Factory([](QWidget *owner) {
               auto *popup = new QWidget(owner, Qt::Window);
               popup->resize(300, 200);
               popup->setWindowTitle(QStringLiteral("Microsoft Internet Explorer"));
               return popup;
           })
        << QStringLiteral("Microsoft Internet Explorer");
}

void TestDialogCaptions::otherDialogs()
{
    // Must be the same type the column was added with, or the fetch fails; the alias is local to
    // the data function.
    QFETCH(std::function<QWidget *(QWidget *)>, make);
    QFETCH(QString, expected);

    // Deleted here on every exit, early failures included; a QObject's destructor detaches it from
    // its parent, so the form does not delete it again.
    std::unique_ptr<QWidget> window(make(m_host.form()));
    window->show();
    // Mapped is enough for its caption; a window manager may keep the focus where it is for a
    // window with no dialog role.
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), 10000));
    const DesktopTools::WindowLook look = DesktopTools::lookOf(window.get());
    QCOMPARE(window->windowTitle(), expected);
    QCOMPARE(look.title, expected);
    if (TDialogCaptionHook::isStandardDialog(window.get()))
        QCOMPARE(look.icon16, HostPageFixture::appIcon16());
    window->hide();
}

QUORNEL_TEST_MAIN(TestDialogCaptions)
#include "tst_dialog_captions.moc"

/*
 * Checks window placement on a desktop with two monitors by comparing frame geometry with screen
 * geometry. Each test opens its own main window on a page served from loopback and waits until it
 * is active; cleanup() destroys it again, so no position carries over to the next test or data
 * row. The exit test arms the driver before it closes the window, because the question is shown
 * and answered while close() is still running.
 */
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

// Two monitors, the primary one on the right (scripts/desktop --monitors): the program opens on
// the primary monitor, and its exit question comes up in the middle of the monitor the main
// window is on.
class TestTwoMonitors final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensOnThePrimaryMonitor();
    void exitQuestionOnTheMainWindowsMonitor_data();
    void exitQuestionOnTheMainWindowsMonitor();
    void cleanup();

private:
    void showMainWindow();

    LoopbackServer m_server;
    WindowDriver m_driver;
    std::unique_ptr<TForm_Main> m_window;
};

void TestTwoMonitors::initTestCase()
{
    // A skip in initTestCase() skips the tests that follow as well, so they can count on a second
    // screen.
    if (QGuiApplication::screens().size() < 2)
        QSKIP("one monitor here; these tests need two (scripts/desktop --monitors)");
    const QScreen *primary = QGuiApplication::primaryScreen();
    // With the primary at x = 0, a window placed at the desktop's origin would pass without having
    // picked a monitor.
    QVERIFY2(primary->geometry().left() > 0, "the primary monitor is not the right-hand one");
    QVERIFY(m_server.listen());
    m_server.route("/DemoQuornel", "<!doctype html><title>start</title><p>start</p>");
}

void TestTwoMonitors::cleanup()
{
    m_window.reset();
}

void TestTwoMonitors::showMainWindow()
{
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = m_server.url(QStringLiteral("/DemoQuornel"));
    m_window = std::make_unique<TForm_Main>(settings);
    m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestTwoMonitors::opensOnThePrimaryMonitor()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    showMainWindow();
    QVERIFY(m_window->isMaximized());
    // Polled, because the window manager applies the maximising in its own time.
    QTRY_COMPARE(DesktopTools::outerGeometry(m_window.get()), primary->availableGeometry());
    QCOMPARE(m_window->screen(), primary);

    // Restored, it takes its bounds counted from the primary monitor's top-left.
    DesktopTools::wmRestore(m_window.get());
    QTRY_VERIFY(!m_window->isMaximized());
    // With a primary that starts at (1920, 0), for instance, a restored left edge of 50 is
    // expected at 1970.
    QTRY_COMPARE(DesktopTools::outerGeometry(m_window.get()),
                 TForm_Main::RestoredBounds.translated(primary->geometry().topLeft()));
}

void TestTwoMonitors::exitQuestionOnTheMainWindowsMonitor_data()
{
    QTest::addColumn<bool>("onPrimary");
    QTest::newRow("main window maximised on the primary monitor") << true;
    QTest::newRow("main window moved to the other monitor") << false;
}

void TestTwoMonitors::exitQuestionOnTheMainWindowsMonitor()
{
    QFETCH(bool, onPrimary);
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Takes the first screen that isn't the primary: index 1 if the primary is at 0, otherwise
    // index 0.
    const QScreen *other = QGuiApplication::screens().at(QGuiApplication::screens().indexOf(primary) == 0 ? 1 : 0);
    showMainWindow();
    const QScreen *monitor = primary;
    if (!onPrimary) {
        monitor = other;
        DesktopTools::wmRestore(m_window.get());
        QTRY_VERIFY(!m_window->isMaximized());
        const QPoint to = other->geometry().topLeft() + QPoint(100, 100);
        DesktopTools::run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), DesktopTools::windowId(m_window.get()),
                                                    QString::number(to.x()), QString::number(to.y())});
        QTRY_COMPARE(m_window->screen(), other);
        DesktopTools::wmActivate(m_window.get());
        QTRY_VERIFY(m_window->isActiveWindow());
    }
    QPoint offset;
    m_driver.answer(ExitQuestion::answers({[&](TForm_MessageBox *d) {
        // The box is centred again, frame included, as it is activated: let that move land.
        auto off = [&] { return DesktopTools::outerGeometry(d).center() - monitor->geometry().center(); };
        // Where it ended up is compared below.
        const bool centred = QTest::qWaitFor([&] { return off().manhattanLength() <= 4; }, 3000);
        // After a timeout the offset is still recorded and Escape still sent, so close() can
        // return and the comparison reports the distance.
        Q_UNUSED(centred)
        offset = off();
        DesktopTools::key(QStringLiteral("Escape"));
    }}));
    m_window->close();
    QCOMPARE(m_driver.shown(), 1);
    // The sum of both distances counts: an offset of (2, -2) gives 4 and passes, (3, 2) gives 5
    // and fails.
    QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QStringLiteral("off the centre of the main window's monitor by %1,%2")
                                                           .arg(offset.x()).arg(offset.y())));
    // Escape declines the exit, so the window has to survive its own close().
    QVERIFY(m_window->isVisible());
}

QUORNEL_TEST_MAIN(TestTwoMonitors)
#include "tst_two_monitors.moc"

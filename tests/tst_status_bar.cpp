/*
 * Opens the main window maximised on a page from a local server and checks its status bar twice
 * over: through the bar's accessors, and by looking for dark pixels in pictures grabbed from the
 * screen. The slots run in the order they are declared and share one window, so the state one
 * leaves is where the next begins; the width rows therefore end with the window maximised again.
 * The test of the first tick builds a window of its own, because the shared one already shows the
 * time.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

#include "BuildSettings.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "FormatDateTime.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TStatusBar.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

// The main window's status bar: the maker's details in fixed panels and the clock in the last one.
class TestStatusBar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void panels_data();
    void panels();
    void onlyTheClockPanelFollowsTheWidth_data();
    void onlyTheClockPanelFollowsTheWidth();
    void font();
    void clockEmptyUntilTheFirstTick();
    void clockShowsEverySecondOnce();
    void clockTicksBehindTheExitQuestion();
    void browserNeverWritesToTheBar();

private:
    std::unique_ptr<TForm_Main> newWindow();
    TStatusBar *bar() const { return m_window->StatusBar_Main(); }
    void maximise();
    // The bar as it is on the screen, one pixel per bar pixel.
    QImage barOnScreen() const;
    // First and last column of dark (text) pixels inside `rect`, or {-1, -1}.
    static QPair<int, int> inkColumns(const QImage &image, const QRect &rect);

    // Declared before the window: members are destroyed in reverse order, so the server outlasts
    // the window that loads from it.
    LoopbackServer m_server;
    std::unique_ptr<TForm_Main> m_window;
    WindowDriver m_driver;
};

namespace {

const QString ClockPattern = QStringLiteral("yyyy年M月d日 hh:mm:ss"); // QDateTime::fromString's spelling of it

// The link's corner is at (40, 40) and its text is 48 pixels high, so the hover test's point (80,
// 70) falls inside it. The title matters too: that test waits for it as the sign that the page has
// arrived.
const QByteArray Page = R"(<!doctype html><html><head><meta charset="utf-8"><title>t</title></head>
<body style="margin:0"><a id="link" href="/elsewhere" style="position:absolute;left:40px;top:40px;font-size:48px">
链接 link</a></body></html>)";

} // namespace

void TestStatusBar::initTestCase()
{
    // The route must exist before the window is created, since the window's start address points
    // to it.
    m_server.route("/DemoQuornel", Page);
    QVERIFY(m_server.listen());
    m_window = newWindow();
    maximise();
    // The clock has ticked at least once, so every panel has its text.
    QTRY_VERIFY_WITH_TIMEOUT(!bar()->panelText(4).isEmpty(), 5000);
}

void TestStatusBar::cleanupTestCase()
{
    m_window.reset();
}

std::unique_ptr<TForm_Main> TestStatusBar::newWindow()
{
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = m_server.url(QStringLiteral("/DemoQuornel"));
    return std::make_unique<TForm_Main>(settings);
}

void TestStatusBar::maximise()
{
    // The maximised state and the new width can arrive at different moments after the window is
    // exposed, so each is waited for.
    m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_window->isMaximized());
    QTRY_COMPARE(m_window->width(), m_window->screen()->availableGeometry().width());
}

QImage TestStatusBar::barOnScreen() const
{
    // Window 0 is the whole desktop, so the picture holds whatever is visible at the bar's place,
    // including anything lying over it.
    const QPoint topLeft = bar()->mapToGlobal(QPoint(0, 0));
    return m_window->screen()->grabWindow(0, topLeft.x(), topLeft.y(), bar()->width(), bar()->height()).toImage();
}

QPair<int, int> TestStatusBar::inkColumns(const QImage &image, const QRect &rect)
{
    // An empty rect, such as that of panel 0 with width 0, has right() below left(); the loop
    // never runs and -1 is returned for both.
    int first = -1;
    int last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // A pixel is dark when its brightest channel is below 100: (90, 90, 90) counts, pure
            // blue (0, 0, 255) does not. One such pixel settles the column, hence the break.
            if (qMax(c.red(), qMax(c.green(), c.blue())) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

void TestStatusBar::panels_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right"); // -1: the right edge of the bar
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("text"); // "(clock)": the time

    const QChar ideographicSpace(0x3000);
    const QString contact = u"E_Mail：" + QString::fromUtf16(QUORNEL_MAKER_EMAIL) + ideographicSpace + u"QQ："
                            + QString::fromUtf16(QUORNEL_MAKER_QQ) + ideographicSpace + u"电话："
                            + QString::fromUtf16(QUORNEL_MAKER_PHONE);

    // Panel 0 takes no width, so panel 1 also starts at column 0.
    QTest::newRow("0 empty") << 0 << 0 << 0 << int(Qt::AlignLeft) << QString();
    QTest::newRow("1 maker") << 1 << 0 << 100 << int(Qt::AlignHCenter) << QString::fromUtf16(QUORNEL_MAKER_NAME);
    QTest::newRow("2 web") << 2 << 100 << 320 << int(Qt::AlignHCenter) << QString::fromUtf16(QUORNEL_MAKER_WEB);
    QTest::newRow("3 contact") << 3 << 320 << 820 << int(Qt::AlignHCenter) << contact;
    QTest::newRow("4 clock") << 4 << 820 << -1 << int(Qt::AlignLeft) << u"(clock)"_qs;
}

void TestStatusBar::panels()
{
    QFETCH(int, index);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, alignment);
    QFETCH(QString, text);

    QCOMPARE(bar()->panelCount(), 5);
    if (right < 0)
        right = bar()->width();
    // QRect::right() is the last column inside, one less than left + width. The edge is computed
    // from the width so that it equals the next panel's left: panel 1 covers columns 0 to 99 and
    // ends at 100.
    const QRect rect = bar()->panelRect(index);
    QCOMPARE(rect.left(), left);
    QCOMPARE(rect.left() + rect.width(), right);
    // The mask drops the vertical flags, which the table does not state.
    QCOMPARE(int(bar()->panel(index).alignment & Qt::AlignHorizontal_Mask), alignment);

    if (text == u"(clock)"_qs) {
        // The time can't be known beforehand, so the text is parsed and formatted again; getting
        // the identical text back proves its exact form, not just that it can be read as a date.
        const QDateTime shown = QDateTime::fromString(bar()->panelText(index), ClockPattern);
        QVERIFY2(shown.isValid(), qPrintable(bar()->panelText(index)));
        QCOMPARE(FormatDateTime(ClockFormat, shown), bar()->panelText(index));
    } else {
        QCOMPARE(bar()->panelText(index), text);
    }

    // On screen: the text is drawn whole inside its panel, centred or at the left as the panel says.
    const QPair<int, int> ink = inkColumns(barOnScreen(), rect);
    if (bar()->panelText(index).isEmpty()) {
        QCOMPARE(ink.first, -1);
        return;
    }
    QVERIFY(ink.first >= 0);
    // For panel 1, ink from column 20 to 78 gives gaps of 20 and 99 - 78 = 21, which passes as
    // centred because they differ by no more than 4.
    const int leftGap = ink.first - rect.left();
    const int rightGap = rect.right() - ink.second;
    const QString gaps = QStringLiteral("gaps %1 | %2").arg(leftGap).arg(rightGap);
    // Clipped text runs up to the clip edges, 3 pixels from the left and 5 from the right.
    QVERIFY2(rightGap > 5, qPrintable(u"clipped: "_qs + gaps));
    if (alignment == Qt::AlignHCenter)
        QVERIFY2(leftGap > 3 && qAbs(leftGap - rightGap) <= 4, qPrintable(u"clipped or not centred: "_qs + gaps));
    else
        QVERIFY2(leftGap <= 8, qPrintable(u"not at the left: "_qs + gaps));
}

void TestStatusBar::onlyTheClockPanelFollowsTheWidth_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("clientWidth"); // 0: as the window manager makes it

    // The rows are successive steps, not independent cases: the first needs a maximised window,
    // and the last needs one that is not, or its width would never change.
    QTest::newRow("restored") << u"restore"_qs << 0;
    QTest::newRow("widened") << u"resize"_qs << 1500;
    QTest::newRow("narrowed to the minimum") << u"resize"_qs << 900; // the window stops at its minimum
    QTest::newRow("maximised again") << u"maximise"_qs << 0;
}

void TestStatusBar::onlyTheClockPanelFollowsTheWidth()
{
    QFETCH(QString, how);
    QFETCH(int, clientWidth);

    // Read before the window is touched, because rows with clientWidth 0 can only check that the
    // width became different.
    const int before = m_window->width();
    if (how == u"restore"_qs) {
        DesktopTools::wmRestore(m_window.get());
        QTRY_VERIFY(!m_window->isMaximized());
        // Settled where the window restores to, frame and all, before anything else moves it.
        QTRY_COMPARE(DesktopTools::outerGeometry(m_window.get()), TForm_Main::RestoredBounds);
    } else if (how == u"resize"_qs) {
        DesktopTools::resizeWindow(DesktopTools::windowId(m_window.get()), QSize(clientWidth, 800));
    } else {
        DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"),
                                                     DesktopTools::windowId(m_window.get()), QStringLiteral("-b"),
                                                     QStringLiteral("add,maximized_vert,maximized_horz")});
        QTRY_VERIFY(m_window->isMaximized());
    }
    // With a minimum width of 1000, say, a request for 900 expects 1000, while 1500 expects 1500;
    // 0 becomes -1, meaning no known width.
    const int expected = clientWidth == 0 ? -1 : qMax(clientWidth, m_window->minimumWidth());
    if (expected > 0)
        QTRY_COMPARE(m_window->width(), expected);
    else
        QTRY_VERIFY(m_window->width() != before);
    // The window's client area lies inside the skin's frame.
    const QRect client = m_window->contentsRect();
    QTRY_COMPARE(bar()->width(), client.width());

    // Docked along the bottom, full width, 25 pixels high.
    QCOMPARE(bar()->mapTo(m_window.get(), QPoint(0, 0)), QPoint(client.left(), client.bottom() + 1 - 25));
    QCOMPARE(bar()->height(), 25);

    const int rights[] = {0, 100, 320, 820};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(bar()->panelRect(i).left() + bar()->panelRect(i).width(), rights[i]);
    // The last panel takes what the fixed 820 pixels leave: a client area 1490 wide gives it 670.
    QCOMPARE(bar()->panelRect(4), QRect(820, 0, client.width() - 820, 25));
}

void TestStatusBar::font()
{
    const QFont f = bar()->font();
    // family() returns the name that was asked for, installed or not; QFontInfo below tells which
    // font is really used.
    QCOMPARE(f.family(), QStringLiteral("宋体"));
    QCOMPARE(f.pixelSize(), 15);
    QCOMPARE(bar()->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(f != QApplication::font());
    // Without SimSun, the installed CJK font draws all of it, Latin letters and digits too.
    if (!QFontInfo(f).exactMatch())
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("WenQuanYi Zen Hei"));
}

void TestStatusBar::clockEmptyUntilTheFirstTick()
{
    // Started before the window is built, so the time measured up to the first tick is never
    // shorter than the timer's own wait.
    QElapsedTimer sinceCreation;
    sinceCreation.start();
    std::unique_ptr<TForm_Main> window = newWindow();
    TStatusBar *clockBar = window->StatusBar_Main();
    QSignalSpy changes(clockBar, &TStatusBar::panelTextChanged);
    QCOMPARE(clockBar->panelText(4), QString());

    window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (changes.isEmpty()) {
        // grab() renders the widget itself, so other windows over the bar don't matter here. The
        // picture starts at the panel's corner, hence clock.rect() and not panelRect(4).
        const QImage clock = clockBar->grab(clockBar->panelRect(4)).toImage();
        QCOMPARE(inkColumns(clock, clock.rect()).first, -1);
    }

    QVERIFY(changes.wait(5000));
    QVERIFY2(sinceCreation.elapsed() >= 900, qPrintable(QString::number(sinceCreation.elapsed())));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toInt(), 4);
    const QDateTime shown = QDateTime::fromString(clockBar->panelText(4), ClockPattern);
    // One second of slack, because the second may turn between the tick and this comparison.
    QVERIFY2(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 1, qPrintable(clockBar->panelText(4)));
}

void TestStatusBar::clockShowsEverySecondOnce()
{
    // Thirteen readings: twelve steps of exactly one second, one text for each tick.
    QSignalSpy ticks(m_window->Timer_Main(), &QTimer::timeout);
    QSignalSpy changes(bar(), &TStatusBar::panelTextChanged);
    QStringList shown;
    while (shown.size() < 13) {
        QVERIFY(changes.wait(3000));
        QCOMPARE(changes.last().first().toInt(), 4);
        shown.append(bar()->panelText(4));
    }
    // A tick that changed no text, or a change that came without a tick, would make the two counts
    // differ.
    QCOMPARE(changes.size(), ticks.size());
    for (int i = 1; i < shown.size(); ++i) {
        const QDateTime a = QDateTime::fromString(shown.at(i - 1), ClockPattern);
        const QDateTime b = QDateTime::fromString(shown.at(i), ClockPattern);
        // A skipped second would give 2 here and a repeated one 0.
        QVERIFY2(a.secsTo(b) == 1, qPrintable(shown.at(i - 1) + u" -> "_qs + shown.at(i)));
    }
}

void TestStatusBar::clockTicksBehindTheExitQuestion()
{
    QSignalSpy changes(bar(), &TStatusBar::panelTextChanged);
    QImage before;
    QImage during;
    bool modal = false;
    // Registered before the window is asked to close, because it runs while the question is open.
    // It watches the bar from there and then dismisses the question with Escape.
    m_driver.answer(ExitQuestion::answers({[&](TForm_MessageBox *d) {
        modal = QApplication::activeModalWidget() == d;
        before = barOnScreen();
        const qsizetype seen = changes.size();
        // Two more changes show that the clock keeps running, where a single one could be a tick
        // already due when the question opened.
        QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= seen + 2, 5000);
        // The clock's new text on screen too.
        const QRect clock = bar()->panelRect(4);
        QTRY_VERIFY_WITH_TIMEOUT((during = barOnScreen()).copy(clock) != before.copy(clock), 5000);
        DesktopTools::key(QStringLiteral("Escape"));
    }}));
    DesktopTools::wmClose(m_window.get());
    // Both halves are needed: the question has been shown once, and it is gone again.
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.shown() == 1 && Form_MessageBox.isNull(), 15000);
    QVERIFY(!m_driver.timedOut());
    QVERIFY(modal);
    QVERIFY(m_window->isVisible());

    const QRect clock = bar()->panelRect(4);
    QVERIFY(before.copy(clock) != during.copy(clock));
    // Left of the clock, the pictures from before and after the ticks must match pixel for pixel.
    QCOMPARE(before.copy(0, 0, clock.left(), 25), during.copy(0, 0, clock.left(), 25));
}

void TestStatusBar::browserNeverWritesToTheBar()
{
    TEmbeddedWB *browser = m_window->WebBrowser();
    QTRY_VERIFY(!browser->title().isEmpty());
    QStringList fixed;
    for (int i = 0; i < 4; ++i)
        fixed.append(bar()->panelText(i));
    // Stops at the clock's left edge, since the clock repaints by itself and would spoil the
    // comparison.
    const QRect fixedArea(0, 0, bar()->panelRect(4).left(), bar()->height());
    const QImage before = barOnScreen().copy(fixedArea);

    QSignalSpy hovered(browser->page(), &QWebEnginePage::linkHovered);
    const QPoint link = browser->mapToGlobal(QPoint(80, 70));
    // Arriving from 5 pixels to the left makes the pointer really move, even if it already rested
    // on the target.
    DesktopTools::moveMouse(link - QPoint(5, 0));
    DesktopTools::moveMouse(link);
    // linkHovered also fires with an empty address when the pointer leaves a link, so the latest
    // signal has to carry one.
    QTRY_VERIFY(!hovered.isEmpty() && !hovered.last().first().toString().isEmpty());
    QVERIFY(hovered.last().first().toString().endsWith(u"/elsewhere"_qs));
    // Nothing to wait for: what is checked is that nothing changes. Time for a paint the hover caused.
    QTest::qWait(100);

    QCOMPARE(bar()->panelCount(), 5);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(bar()->panelText(i), fixed.at(i));
    QCOMPARE(barOnScreen().copy(fixedArea), before);
    QVERIFY(!m_window->findChild<QStatusBar *>());
    DesktopTools::moveMouse(QPoint(0, 0));
}

QUORNEL_TEST_MAIN(TestStatusBar)
#include "tst_status_bar.moc"

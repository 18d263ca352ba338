/*
 * Checks the fitting of the main window at three levels: the plain rules FitMinimumSize and
 * FitBounds, the status bar of a form made in this process, and the real program started at a
 * scale factor and measured from outside with X11 tools. The fitting and program tables describe
 * the same cases, first as available areas and then as scales. The program rows load their page
 * from one shared loopback server, which initTestCase starts before any other test.
 */
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "ScreenFit.h"
#include "TStatusBar.h"
#include "TestMain.h"

// Every scale: at the scale factors of high-resolution laptops the whole main window stays on a
// 1920x1080 screen, and the status bar shows all its texts.
class TestScaleFit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the tests, and a failure here keeps them all from running.
    void initTestCase();
    void fitRule_data();
    void fitRule();
    void statusBarTexts_data();
    void statusBarTexts();
    void program_data();
    void program();

private:
    LoopbackServer m_server;
};

namespace {

// The X window's own rectangle on the screen, in device pixels.
QRect xGeometry(const QString &windowId)
{
    const QString info = DesktopTools::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
    auto field = [&info](const char *name) {
        // The minus sign is allowed for a window partly off the screen. A field that is not found
        // gives 0, so a failed query yields an empty rectangle that the retrying checks ask for
        // again.
        return QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// Logical pixels to the screen's device pixels at `scale`, as Qt rounds them.
QRect toDevice(const QRect &logical, qreal scale)
{
    // Each value is rounded by itself. At 1.25, 193,96 1024x768 becomes 241,120 1280x960.
    return {qRound(logical.x() * scale), qRound(logical.y() * scale), qRound(logical.width() * scale),
            qRound(logical.height() * scale)};
}

// One pixel of difference is allowed in each value, since position and size may be rounded
// differently on the way to the screen.
bool near(const QRect &a, const QRect &b)
{
    return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1 && qAbs(a.width() - b.width()) <= 1
        && qAbs(a.height() - b.height()) <= 1;
}

QString show(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

void TestScaleFit::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.route("/DemoQuornel", QByteArray("<!doctype html><meta charset=utf-8><title>x</title><p>设备"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The screen's geometry is in logical pixels, so the ratio brings it back to device pixels.
    // The expected numbers below hold for this size only.
    QCOMPARE(screen->geometry().size() * screen->devicePixelRatio(), QSize(1920, 1080));
}

void TestScaleFit::fitRule_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("restored");

    const QRect declared = TForm_Main::RestoredBounds;
    QTest::newRow("room enough: as declared") << QRect(0, 0, 1920, 1080) << QSize(1024, 768) << declared;
    // The smallest area that leaves the bounds alone: 193 + 1024 = 1217 and 106 + 768 = 874.
    QTest::newRow("just enough") << QRect(0, 0, 1217, 874) << QSize(1024, 768) << declared;
    // The full height still fits, so only the top moves: 864 - 768 = 96.
    QTest::newRow("too low: moved up") << QRect(0, 0, 1536, 864) << QSize(1024, 768) << QRect(193, 96, 1024, 768);
    // The height is cut to 720 and the top goes to 0, while the left stays at 193 because 1217 is
    // within 1280.
    QTest::newRow("lower than the minimum") << QRect(0, 0, 1280, 720) << QSize(1024, 720) << QRect(193, 0, 1024, 720);
    QTest::newRow("smaller both ways") << QRect(0, 0, 960, 540) << QSize(960, 540) << QRect(0, 0, 960, 540);
    // The result is in screen coordinates, not relative to the area, so it starts at the area's
    // own corner.
    QTest::newRow("an area off the origin") << QRect(1920, 30, 960, 510) << QSize(960, 510)
                                            << QRect(1920, 30, 960, 510);
    // The declared left of 193 already lies right of the panel's 60, so nothing is shifted.
    QTest::newRow("a panel on the left") << QRect(60, 0, 1860, 1080) << QSize(1024, 768) << declared;
}

void TestScaleFit::fitRule()
{
    QFETCH(QRect, area);
    QFETCH(QSize, minimum);
    QFETCH(QRect, restored);

    QCOMPARE(FitMinimumSize(TForm_Main::MinimumOuterSize, area.size()), minimum);
    QCOMPARE(FitBounds(TForm_Main::RestoredBounds, area), restored);
}

void TestScaleFit::statusBarTexts_data()
{
    QTest::addColumn<int>("width");

    // The maximised window's width in logical pixels on a 1920 pixel wide screen.
    QTest::newRow("scale 1") << 1920;
    QTest::newRow("scale 1.25") << 1536;
    QTest::newRow("scale 1.5") << 1280;
    QTest::newRow("scale 2") << 960;
}

void TestScaleFit::statusBarTexts()
{
    QFETCH(int, width);

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = QUrl(QStringLiteral("about:blank"));
    TForm_Main form(settings);
    TStatusBar *bar = form.StatusBar_Main();
    // The bar is never shown here, so its style and font must be applied by hand before texts are
    // measured.
    bar->ensurePolished();
    // A fixed long date replaces the running clock. No event loop runs before the measuring, so no
    // timer can change it back.
    bar->setPanelText(4, QStringLiteral("2028年12月28日 23:58:58"));
    bar->resize(width, 25);
    const QFontMetrics fm(bar->font());
    int right = 0;
    for (int i = 0; i < bar->panelCount(); ++i) {
        const QRect r = bar->panelRect(i);
        const QString text = bar->panelText(i);
        if (!text.isEmpty())
            QVERIFY2(fm.horizontalAdvance(text) + 8 <= r.width(),
                     qPrintable(QStringLiteral("panel %1 (%2) is %3 wide").arg(i).arg(text).arg(r.width())));
        // Each panel starts where the one before ended, so there is neither gap nor overlap. The
        // sum uses the width because QRect::right() is one less than the edge.
        QCOMPARE(r.left(), right);
        right = r.left() + r.width();
    }
    QCOMPARE(right, width);
    // From 1024 pixels up, panel 3 ends at the same place at every width; the 960 row is too
    // narrow for that.
    if (width >= 1024)
        QCOMPARE(bar->panelRect(3).right() + 1, 820);
}

void TestScaleFit::program_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QRect>("restored");

    // Restored bounds in logical pixels: the screen has 1920/scale x 1080/scale of them.
    QTest::newRow("1") << 1.0 << QRect(193, 106, 1024, 768);
    QTest::newRow("1.25") << 1.25 << QRect(193, 96, 1024, 768);
    // 1920 / 1.5 = 1280 and 1080 / 1.5 = 720, the area of "lower than the minimum" in the fitting
    // table.
    QTest::newRow("1.5") << 1.5 << QRect(193, 0, 1024, 720);
    QTest::newRow("2") << 2.0 << QRect(0, 0, 960, 540);
}

void TestScaleFit::program()
{
    QFETCH(qreal, scale);
    QFETCH(QRect, restored);

    const QRect screen(0, 0, 1920, 1080);
    // The started program inherits this variable. It is removed again before the first check,
    // because a failing check returns at once and would leave it set for later rows.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    AppProcess app;
    const bool started = app.start(m_server.url(QStringLiteral("/DemoQuornel")));
    qunsetenv("QT_SCALE_FACTOR");
    QVERIFY(started);
    const QString window = app.waitForMainWindow();
    QVERIFY(!window.isEmpty());

    // Maximised: exactly the screen, caption buttons and status bar on it.
    QTRY_VERIFY(DesktopTools::wmMaximised(window));
    QTRY_COMPARE(xGeometry(window), screen);

    // Restored: the declared bounds, or what of them fits.
    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), window, QStringLiteral("-b"),
                                                 QStringLiteral("remove,maximized_vert,maximized_horz")});
    const QRect expected = toDevice(restored, scale);
    QTRY_VERIFY2(near(xGeometry(window), expected),
                 qPrintable(show(xGeometry(window)) + QStringLiteral(" instead of ") + show(expected)));
    // The comparison above forgives one pixel; this one does not let even that pixel leave the
    // screen.
    QVERIFY(screen.contains(xGeometry(window)));

    // The (fitted) minimum holds against a shrink.
    DesktopTools::resizeWindow(window, QSize(300, 200));
    // The window manager acts on the request later, so an immediate check would prove nothing. The
    // shrink gets 1.5 seconds to happen, and the test passes when it does not.
    const bool shrunk = QTest::qWaitFor([&] { return xGeometry(window).width() < expected.width() - 1; }, 1500);
    QVERIFY2(!shrunk, qPrintable(show(xGeometry(window))));
    // In every row the restored size is also the fitted minimum, so a refused shrink leaves the
    // expected rectangle as it was.
    QTRY_VERIFY(near(xGeometry(window), expected));
    app.kill();
}

QUORNEL_TEST_MAIN(TestScaleFit)
#include "tst_scale_fit.moc"

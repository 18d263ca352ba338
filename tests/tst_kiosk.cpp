#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TSkinTheme.h"
#include "TestMain.h"

namespace {

QRect windowGeometry(const QString &id)
{
    const QString info = DesktopTools::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&info](const char *name) {
        return QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)))
            .match(info)
            .captured(1)
            .toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// The root window's children, bottom first, as X stacks them.
QStringList stackingOrder()
{
    QStringList ids;
    const QString tree
        = DesktopTools::run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    const QRegularExpression idRe(QStringLiteral("^\\s+(0x[0-9a-f]+)"), QRegularExpression::MultilineOption);
    for (auto it = idRe.globalMatch(tree); it.hasNext();)
        ids.prepend(QString::number(it.next().captured(1).toULongLong(nullptr, 16)));
    return ids;
}

// Presses button 1 at `from`, moves by steps to `to` and lets go there, as a hand drags.
void drag(const QPoint &from, const QPoint &to)
{
    const QPoint first = from + QPoint(from.x() < to.x() ? 12 : -12, 0);
    DesktopTools::drag({from, first, (first + to) / 2, to}, 100);
}

} // namespace

// A kiosk: the program started alone on a bare X server, with no window manager to maximise,
// move, resize, activate or close its windows. Run by scripts/test under `scripts/desktop --wm none`.
class TestKiosk final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void fillsTheScreenAndMovesByItself();
    void exitQuestion_data();
    void exitQuestion();

private:
    QString startProgram();

    LoopbackServer m_server;
    std::unique_ptr<AppProcess> m_app;
    TSkinTheme::Metrics m_metrics = TSkinTheme::builtIn().metrics;
};

void TestKiosk::initTestCase()
{
    const QString wm = DesktopTools::run(QStringLiteral("xprop"),
                                         {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (wm.contains(QLatin1String("window id")))
        QSKIP("a window manager runs here; these tests are for a bare X server (scripts/desktop --wm none)");
    QVERIFY(m_server.listen());
    m_server.route("/DemoQuornel", QByteArray("<!doctype html><meta charset=utf-8><title>x</title><p>设备"));
}

void TestKiosk::cleanup()
{
    if (m_app)
        m_app->kill();
    m_app.reset();
}

QString TestKiosk::startProgram()
{
    m_app = std::make_unique<AppProcess>();
    if (!m_app->start(m_server.url(QStringLiteral("/DemoQuornel"))))
        return {};
    const QString id = m_app->waitForMainWindow();
    if (!QTest::qWaitFor([this] { return !m_server.requestsFor("/DemoQuornel").isEmpty(); }, 15000))
        return {};
    return id;
}

void TestKiosk::fillsTheScreenAndMovesByItself()
{
    const QString main = startProgram();
    QVERIFY(!main.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // Maximised: the whole screen, and the keyboard.
    QTRY_COMPARE(windowGeometry(main), screen);
    QTRY_COMPARE(DesktopTools::focusedWindow(), main);

    // A double click on the caption restores it to its bounds, and another fills the screen again.
    const int captionMiddle = m_metrics.captionHeight / 2;
    DesktopTools::doubleClick(QPoint(screen.center().x(), captionMiddle));
    QTRY_COMPARE(windowGeometry(main), TForm_Main::RestoredBounds);

    // The caption drags the window.
    QRect bounds = TForm_Main::RestoredBounds;
    const QPoint onCaption = bounds.topLeft() + QPoint(300, m_metrics.border + captionMiddle);
    drag(onCaption, onCaption + QPoint(150, 80));
    bounds.translate(150, 80);
    QTRY_COMPARE(windowGeometry(main), bounds);

    // The bottom-right corner resizes it, and holds at the smallest size.
    QPoint corner = bounds.bottomRight() - QPoint(1, 1);
    drag(corner, corner + QPoint(200, 100));
    bounds.setBottomRight(bounds.bottomRight() + QPoint(200, 100));
    QTRY_COMPARE(windowGeometry(main), bounds);
    corner = bounds.bottomRight() - QPoint(1, 1);
    drag(corner, corner - QPoint(500, 400));
    bounds.setSize(TForm_Main::MinimumOuterSize);
    QTRY_COMPARE(windowGeometry(main), bounds);

    // The left border moves the left edge alone.
    const QPoint left(bounds.left() + 1, bounds.center().y());
    drag(left, left - QPoint(100, 0));
    bounds.setLeft(bounds.left() - 100);
    QTRY_COMPARE(windowGeometry(main), bounds);

    DesktopTools::doubleClick(QPoint(bounds.center().x(), bounds.top() + m_metrics.border + captionMiddle));
    QTRY_COMPARE(windowGeometry(main), screen);
}

void TestKiosk::exitQuestion_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("caption close button") << "button";
    QTest::newRow("Alt+F4") << "alt+F4";
    QTest::newRow("window menu") << "menu";
}

void TestKiosk::exitQuestion()
{
    QFETCH(QString, route);
    const QString main = startProgram();
    QVERIFY(!main.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE(windowGeometry(main), screen);
    QTRY_COMPARE(DesktopTools::focusedWindow(), main);

    auto requestClose = [&] {
        if (route == QLatin1String("button")) {
            // Maximised, the caption runs along the top of the screen with close at its right end.
            const QPoint close(screen.right() - m_metrics.captionButtonGap - m_metrics.captionButtonWidth / 2,
                               m_metrics.captionHeight / 2);
            DesktopTools::click(close);
        } else if (route == QLatin1String("menu")) {
            QVERIFY(DesktopTools::openWindowMenu());
            DesktopTools::key(QStringLiteral("c"));
        } else {
            DesktopTools::key(route);
        }
    };

    for (const char *answer : {"Escape", "shift+Return"}) {
        requestClose();
        const QString prompt = m_app->waitForOtherWindow(main);
        QVERIFY2(!prompt.isEmpty(), "no exit question");
        // Centred on the screen, above the main window, with the keyboard.
        QTRY_VERIFY(qAbs(windowGeometry(prompt).center().x() - screen.center().x()) <= 1
                    && qAbs(windowGeometry(prompt).center().y() - screen.center().y()) <= 1);
        QTRY_COMPARE(DesktopTools::focusedWindow(), prompt);
        const QStringList stack = stackingOrder();
        QVERIFY(stack.indexOf(prompt) > stack.indexOf(main));
        DesktopTools::key(QLatin1String(answer));
        if (qstrcmp(answer, "Escape") == 0) {
            QTRY_COMPARE(m_app->windows(), QStringList{main});
            QTRY_COMPARE(DesktopTools::focusedWindow(), main);
            QCOMPARE(m_app->process().state(), QProcess::Running);
        }
    }
    // OK ends the program.
    QVERIFY2(m_app->process().waitForFinished(15000), "the program did not exit after OK");
    QCOMPARE(m_app->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->process().exitCode(), 0);
}

QUORNEL_TEST_MAIN(TestKiosk)
#include "tst_kiosk.moc"

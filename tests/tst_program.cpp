/*
 * Starts the real program as a child process and judges it from outside, by its desktop windows,
 * its output, its exit code and the libraries mapped into it. A loopback server in the test
 * process, filled with pages once in initTestCase, is shared by the tests; a request arriving
 * there is the sign that the child has loaded or drawn a page. The desktop tools then close
 * windows and press keys as a user would. The exit test runs its child in a member that cleanup
 * ends, the others in a local AppProcess. Tests that wait for a request after an earlier one may
 * have made it clear the request list first.
 */
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>

#include "AppInfo.h"
#include "AppProcess.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TestMain.h"

// The program as a separate process, the way a user starts and ends it.
class TestProgram final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void exitQuestionEndsTheProcess();
    void quietStart_data();
    void quietStart();
    void printingLoadsAtFirstPrint_data();
    void printingLoadsAtFirstPrint();
    void noDesktop_data();
    void noDesktop();

private:
    // Waits for exactly this many windows with the program's title. The exit question carries that
    // title too, so 2 means the question is up and 1 means it has gone again.
    bool waitForWindows(int count, int timeoutMs);
    QString promptWindow() const;

    // Answers only while this process handles events, so waits for a request have to be QTRY or
    // qWaitFor loops.
    LoopbackServer m_server;
    QProcess m_app;
};

void TestProgram::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.route("/DemoQuornel", QByteArray("<!doctype html><meta charset=utf-8><title>x</title><p>设备"));
    // Both callbacks are empty, so the page itself says nothing when the position is refused;
    // output about it can come only from the program or the engine.
    m_server.route("/ask-location", QByteArray("<!doctype html><title>x</title><script>"
                                               "navigator.geolocation.getCurrentPosition(function () {}, "
                                               "function () {});</script>"));
    m_server.route("/console", QByteArray("<!doctype html><title>x</title><script>console.log('said by the page');"
                                          "console.warn('warned by the page'); console.error('error of the page');"
                                          "</script>"));
    // Sound makes the engine keep the screen awake, through the session bus when there is one.
    m_server.route("/sound", QByteArray("<!doctype html><title>x</title><audio autoplay src='/tone.wav'></audio>"
                                        "<video autoplay muted></video>"));
    LoopbackServer::Response tone;
    tone.contentType = "audio/wav";
    // Three seconds of mono 16-bit sound: 132300 samples, two bytes each, make 264600 bytes. The
    // sine repeats about every 63 samples, near 700 Hz, and its peak of 8000 stays well inside the
    // qint16 range.
    const int samples = 44100 * 3;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(i / 10.0)), pcm.data() + 2 * i);
    // WAV fields are little-endian whatever the machine, hence the explicit conversion. The arrays
    // carry their length, so zero bytes inside them survive the joining below.
    auto le32 = [](quint32 v) { QByteArray b(4, Qt::Uninitialized); qToLittleEndian(v, b.data()); return b; };
    auto le16 = [](quint16 v) { QByteArray b(2, Qt::Uninitialized); qToLittleEndian(v, b.data()); return b; };
    // The RIFF size counts what follows it: 36 header bytes plus the data, here 264636. Then come
    // a 16-byte format block, PCM, one channel, 44100 samples and 88200 bytes a second, 2 bytes a
    // frame and 16 bits a sample. The sizes must agree with the samples above, so change them
    // together.
    tone.body = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100)
        + le32(88200) + le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
    m_server.route("/tone.wav", tone);
    // Asks for /painted once the page has been drawn.
    m_server.route("/paints", QByteArray("<!doctype html><meta charset=utf-8><title>x</title><p>设备<script>"
                                         "requestAnimationFrame(() => requestAnimationFrame(() => fetch('/painted')));"
                                         "</script>"));
    m_server.route("/painted", QByteArray("ok"));
}

// Runs after each test row. A failed check returns from its test at once, which can leave the
// child running; it is killed here so that its windows are not counted by a later test.
void TestProgram::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

bool TestProgram::waitForWindows(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return DesktopTools::findWindows(AppTitle).size() == count; }, timeoutMs);
}

QString TestProgram::promptWindow() const
{
    return DesktopTools::exitQuestionWindow(AppTitle);
}

void TestProgram::exitQuestionEndsTheProcess()
{
    m_app.setProgram(QString::fromLocal8Bit(qgetenv("QUORNEL_TEST_APP")));
    m_app.setArguments({m_server.url(QStringLiteral("/DemoQuornel")).toString()});
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start();
    QVERIFY(m_app.waitForStarted());
    QVERIFY2(waitForWindows(1, 20000), "the main window did not appear");
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor("/DemoQuornel").isEmpty(), 15000);
    // Taken while only one window has the title. Once the question is open the list holds two, and
    // the first need not be the main window.
    const QString mainWindow = DesktopTools::findWindows(AppTitle).first().id;

    // Cancel keeps it running.
    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), mainWindow});
    QVERIFY2(QTest::qWaitFor([&] { return !promptWindow().isEmpty(); }, 10000), "no exit question");
    QCOMPARE(DesktopTools::findWindows(AppTitle).size(), 2);
    DesktopTools::key(QStringLiteral("Escape"));
    QVERIFY(waitForWindows(1, 5000));
    // Nothing to wait for: the program is not to end. Time for it to end if it were going to.
    QTest::qWait(300);
    QCOMPARE(m_app.state(), QProcess::Running);

    // OK ends the process, promptly and cleanly, with the engine shut down too.
    DesktopTools::run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), mainWindow});
    QVERIFY2(QTest::qWaitFor([&] { return !promptWindow().isEmpty(); }, 10000), "no exit question");
    DesktopTools::key(QStringLiteral("shift+Return"));
    // Bounds a hang, not a speed figure.
    QVERIFY2(m_app.waitForFinished(15000), "the program did not exit after OK");
    // Checked before the exit code, which means something only when the process ended normally; a
    // crash during the engine's shutdown shows up here.
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
}

// An empty variable leaves the environment bare, and an empty expected text means that nothing at
// all may be printed. Several pages come twice, once silent and once with a logging rule: the
// second row shows that the page really causes the message which the first finds hidden.
void TestProgram::quietStart_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("page");

    const QString start = QStringLiteral("/DemoQuornel");
    QTest::newRow("a normal start prints nothing") << QByteArray() << QByteArray() << QString() << start;
    QTest::newRow("a refusal prints nothing") << QByteArray() << QByteArray() << QString() << "/ask-location";
    QTest::newRow("the user's logging rules win") << QByteArray("QT_LOGGING_RULES")
                                                  << QByteArray("qt.webenginecontext.info=true") << "GL Type" << start;
    QTest::newRow("a real warning still shows") << QByteArray("QT_SCALE_FACTOR_ROUNDING_POLICY")
                                                << QByteArray("Bogus") << "Unknown scale factor rounding policy"
                                                << start;
    QTest::newRow("the program's log tells a refusal") << QByteArray("QT_LOGGING_RULES")
                                                       << QByteArray("quornel.*.debug=true")
                                                       << "refused QWebEnginePage::Geolocation"
                                                       << "/ask-location";
    QTest::newRow("the page's console prints nothing") << QByteArray() << QByteArray() << QString() << "/console";
    QTest::newRow("the page's console, when asked for") << QByteArray("QT_LOGGING_RULES")
                                                        << QByteArray("quornel.browser.console.debug=true")
                                                        << "warned by the page" << "/console";
    QTest::newRow("sound without a session bus prints nothing") << QByteArray() << QByteArray() << QString()
                                                                << "/sound";
    QTest::newRow("the engine's log, when asked for") << QByteArray("QT_LOGGING_RULES")
                                                      << QByteArray("quornel.browser.engine.debug=true")
                                                      << "Failed to connect to the bus" << "/sound";
}

void TestProgram::quietStart()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QFETCH(QString, page);

    // Started as from a menu: none of what this test process set up for the engine is inherited, and
    // there is no session bus (a bare X session, a kiosk).
    const QByteArrayList ours = {"QT_XCB_GL_INTEGRATION", "QTWEBENGINE_CHROMIUM_FLAGS",
                                 "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "QT_LOGGING_RULES",
                                 "DBUS_SESSION_BUS_ADDRESS"};
    // Holds only the variables that were set, so that one that was not set stays unset afterwards
    // instead of coming back empty.
    QList<QPair<QByteArray, QByteArray>> saved;
    for (const QByteArray &name : ours) {
        if (qEnvironmentVariableIsSet(name.constData()))
            saved.append({name, qgetenv(name.constData())});
        qunsetenv(name.constData());
    }
    if (!variable.isEmpty())
        qputenv(variable.constData(), value);
    m_server.clearRequests();
    AppProcess app;
    app.process().setProcessChannelMode(QProcess::MergedChannels);
    // The result is kept and checked only after the environment is back. QVERIFY returns on
    // failure, and would otherwise leave the later tests with the changed variables.
    const bool started = app.start(m_server.url(page));
    // Removed before the saved values return: QT_LOGGING_RULES can be both the row's variable and
    // a saved one, and the other order would delete the restored value.
    if (!variable.isEmpty())
        qunsetenv(variable.constData());
    for (const auto &[name, old] : std::as_const(saved))
        qputenv(name.constData(), old);
    QVERIFY(started);

    QVERIFY(!app.waitForMainWindow().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor(page.toLatin1()).isEmpty(), 15000);
    // Then the page renders and the clock ticks: a few seconds of a normal start.
    QString output;
    // With no expected text this looks for any output that is not blank: finding some ends the
    // wait and fails the row, so a good silent row takes the full 3 seconds. With an expected text
    // the wait ends as soon as it appears.
    const bool printed = QTest::qWaitFor(
        [&] {
            // Added up over the calls, since readAll hands out each piece once and the expected
            // text may arrive split over two reads.
            output += QString::fromLocal8Bit(app.process().readAll());
            return expected.isEmpty() ? !output.trimmed().isEmpty() : output.contains(expected);
        },
        3000);
    app.kill();
    QVERIFY2(printed == !expected.isEmpty(), qPrintable(output));
}

namespace {

// What only printing needs; the program loads them at the first print.
const QStringList PrintingLibraries{QStringLiteral("libcups.so"), QStringLiteral("libqpdf.so"),
                                    QStringLiteral("libQt6Pdf.so"), QStringLiteral("libQt6PdfWidgets.so")};

// Lists which of the libraries the process has mapped, in the order they were given, so the result
// can be compared with the list itself. The slash ties a match to the start of a file name, and a
// version suffix such as .so.6 still matches. If the map cannot be read, the result holds a
// message instead of being empty, so the failure cannot pass for "nothing loaded".
QStringList loadedOf(qint64 pid, const QStringList &libraries)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no %1)").arg(maps.fileName())};
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    QStringList loaded;
    for (const QString &library : libraries)
        if (mapped.contains(u'/' + library))
            loaded.append(library);
    return loaded;
}

} // namespace

void TestProgram::printingLoadsAtFirstPrint_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::newRow("the plugin beside the program") << QStringLiteral("beside");
    QTest::newRow("no plugin") << QStringLiteral("missing");
    QTest::newRow("a broken plugin") << QStringLiteral("broken");
}

void TestProgram::printingLoadsAtFirstPrint()
{
    QFETCH(QString, plugin);
    const QString program = qEnvironmentVariable("QUORNEL_TEST_APP");
    // The program itself does not name them: they come only with the plugin.
    const QString dynamic = DesktopTools::run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    // Proves that readelf gave a real listing; with empty output the checks for absent libraries
    // would all pass.
    QVERIFY2(dynamic.contains(QLatin1String("NEEDED")), qPrintable(dynamic));
    for (const QString &library : PrintingLibraries)
        QVERIFY2(!dynamic.contains(u'[' + library), qPrintable(library + QStringLiteral(" is NEEDED by ") + program));

    // Declared before the process object, so it is destroyed after it and the folder outlives the
    // child that runs from it.
    QTemporaryDir place;
    QVERIFY(place.isValid());
    AppProcess app;
    if (plugin != QLatin1String("beside")) {
        // A copy of the program in a folder of its own, without its plugin or with a broken one.
        const QString copy = place.filePath(QStringLiteral("quornel_test_app"));
        // QFile::copy takes the permissions along, so the copy can be executed.
        QVERIFY(QFile::copy(program, copy));
        if (plugin == QLatin1String("broken")) {
            // Begins with the ELF magic but has no usable header after it. The literal is split
            // after \x7f because the E would otherwise be read as another hex digit. The file is
            // closed at the end of this block, before the program starts.
            QFile broken(place.filePath(QStringLiteral("quornel_printing.so")));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(QByteArray("\x7f" "ELF cut off by a full disk"));
        }
        app.setProgram(copy);
    }
    m_server.clearRequests();
    QVERIFY(app.start(m_server.url(QStringLiteral("/paints"))));
    const QString mainWindow = app.waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor("/painted").isEmpty(), 30000);
    // The baseline, taken once the page has been drawn, so that a library found later came with
    // the print command and not with late start-up work.
    QCOMPARE(loadedOf(app.pid(), PrintingLibraries), QStringList());

    DesktopTools::activateWindow(mainWindow);
    DesktopTools::key(QStringLiteral("ctrl+p"));
    if (plugin == QLatin1String("beside")) {
        QVERIFY2(!app.waitForWindowTitled(QStringLiteral("打印预览"), 30000).isEmpty(), "no print preview");
        // Only the Qt libraries are asked for with the preview open; libcups and libqpdf are not
        // checked at this point.
        const QStringList qtPdf{QStringLiteral("libQt6Pdf.so"), QStringLiteral("libQt6PdfWidgets.so")};
        QCOMPARE(loadedOf(app.pid(), qtPdf), qtPdf);
    } else {
        // The program's own box says it cannot print; the program goes on.
        const QString box = app.waitForOtherWindow(mainWindow);
        QVERIFY2(!box.isEmpty(), "nothing said that printing is not available");
        QCOMPARE(AppProcess::windowTitle(box), AppTitle);
        // The failed attempt must leave none of the printing libraries behind in the process
        // either.
        QCOMPARE(loadedOf(app.pid(), PrintingLibraries), QStringList());
        // Its button takes keys after a moment (a box that comes up unasked).
        DesktopTools::activateWindow(box);
        // The lambda is called anew on each try, so Return is pressed again until the box has
        // gone; a single press could come before the button takes keys.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                DesktopTools::key(QStringLiteral("Return"));
                return !app.windows().contains(box);
            }(),
            15000);
        QCOMPARE(app.process().state(), QProcess::Running);
        QCOMPARE(app.windows(), QStringList{mainWindow});
    }
    app.kill();
}

QUORNEL_TEST_MAIN(TestProgram)
void TestProgram::noDesktop_data()
{
    // An empty string in either column stands for a variable that is not set.
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");

    // A display number no X server of this machine has.
    int free = 900;
    // Either the socket or the lock file marks a number as taken. If X900 exists and nothing is
    // found for 901, the row uses ":901".
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free))
           || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(free)))
        ++free;
    QTest::newRow("no display at all") << QString() << QString();
    QTest::newRow("a display without a server") << QStringLiteral(":%1").arg(free) << QString();
    QTest::newRow("wayland chosen, no compositor") << QString() << QStringLiteral("wayland");
}

// Started outside a desktop session (a terminal on the console, ssh without X): the program says so,
// in its language and in English, and ends with 1; not Qt's advice to reinstall and a core dump.
void TestProgram::noDesktop()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);

    AppProcess app;
    app.process().setProcessChannelMode(QProcess::MergedChannels);
    app.changeEnvironment(QStringLiteral("DISPLAY"), display.isEmpty() ? std::nullopt : std::optional(display));
    // Cleared in every row, so that a Wayland session around the test run cannot give the program
    // a desktop after all.
    app.changeEnvironment(QStringLiteral("WAYLAND_DISPLAY"), std::nullopt);
    app.changeEnvironment(QStringLiteral("QT_QPA_PLATFORM"),
                          platform.isEmpty() ? std::nullopt : std::optional(platform));
    QVERIFY(app.start(m_server.url(QStringLiteral("/DemoQuornel"))));
    QVERIFY2(app.process().waitForFinished(30000), "the program did not end");
    const QString output = QString::fromLocal8Bit(app.process().readAll());
    // An abort, as with a core dump, would be a CrashExit and fail here before the code is
    // compared.
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 1);
    QVERIFY2(output.contains(QStringLiteral("本程序需要图形桌面会话")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("needs a graphical desktop session")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("Reinstalling")), qPrintable(output));
}

#include "tst_program.moc"

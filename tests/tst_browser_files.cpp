#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWebEngineDownloadRequest>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "EngineSetup.h"
#include "LoopbackServer.h"
#include "TBrowserProfile.h"
#include "TDownloadManager.h"
#include "TDownloadRow.h"
#include "TElidedLabel.h"
#include "TEmbeddedWB.h"
#include "TForm_Downloads.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include <unistd.h>

namespace {

// Whether the whole of `row` shows: nothing it lies in cuts it off (the list it scrolls in, the
// window), and it is on the screen.
bool inSight(const QWidget *row)
{
    const QRect rect(row->mapToGlobal(QPoint()), row->size());
    for (const QWidget *w = row->parentWidget(); w; w = w->parentWidget())
        if (!QRect(w->mapToGlobal(QPoint()), w->size()).contains(rect))
            return false;
    return row->screen()->availableGeometry().contains(rect);
}

// The row the keyboard is in, if any.
TDownloadRow *focusedRow()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *row = qobject_cast<TDownloadRow *>(w))
            return row;
    return nullptr;
}

} // namespace

// Files out of the page: downloads go through the save dialog into the download folder, also the
// files a page writes itself (printing: tst_browser_print); the page's file chooser.
class TestBrowserFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void download_data();
    void download();
    void fileChooserFolder_data();
    void fileChooserFolder();

private:
    // However many rows it has, the downloads window is whole on its screen with `download`'s row
    // in sight, its name (offered as `saved`) cut to the row's width and whole in its tooltip and
    // for a screen reader; Tab goes through its rows, and Ctrl+J in `main` brings it back.
    void checkDownloadsWindow(QWidget *main, TForm_Downloads *window, QWebEngineDownloadRequest *download,
                              const QString &saved);

    LoopbackServer m_server;
    QByteArray m_bytes;
    WindowDriver m_driver;
};

void TestBrowserFiles::initTestCase()
{
    QVERIFY(m_server.listen());
    m_bytes.resize(300 * 1024);
    for (qsizetype i = 0; i < m_bytes.size(); ++i)
        m_bytes[i] = char(QRandomGenerator::global()->bounded(256));

    const QByteArray cover = "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px'";
    // Each download is offered by a page of its own, /get-ID, from /files/ID.
    auto offer = [this, &cover](const QByteArray &id, const QString &name, LoopbackServer::Behaviour behaviour) {
        m_server.route("/get-" + id, "<!doctype html><title>files</title><a " + cover + " href='/files/" + id
                                          + "'>download</a>");
        LoopbackServer::Response file;
        file.contentType = "application/octet-stream";
        file.body = m_bytes;
        file.headers = {{"Content-Disposition", "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(name)}};
        file.behaviour = behaviour;
        m_server.route("/files/" + id, file);
    };
    using B = LoopbackServer::Behaviour;
    offer("report", QStringLiteral("report.bin"), B::Answer);
    offer("broken", QStringLiteral("broken.bin"), B::ResetMidway);
    offer("stalled", QStringLiteral("stalled.bin"), B::StallMidway);
    offer("full", QStringLiteral("full.bin"), B::Answer);
    // Names as long as a file system takes (255 bytes), and longer; three bytes a character in Chinese.
    for (const int bytes : {241, 242, 255, 300})
        offer("ascii" + QByteArray::number(bytes), QString(bytes - 4, u'a') + QStringLiteral(".bin"), B::Answer);
    offer("chinese255", QString(83, QChar(0x8bbe)) + QStringLiteral("x.bin"), B::Answer);
    offer("chinese300", QString(100, QChar(0x8bbe)) + QStringLiteral(".bin"), B::Answer);
    // Written by the page itself: where it can, through the File System Access API (the engine's
    // picker, in its default folder, ~/Documents, which many homes do not have), else as a download.
    m_server.route("/get-written",
                   "<!doctype html><title>files</title><script>"
                   "async function save() { const bytes = await (await fetch('/files/report')).blob();"
                   " if ('showSaveFilePicker' in window) {"
                   "  const file = await showSaveFilePicker({suggestedName: 'report.bin'});"
                   "  const out = await file.createWritable();"
                   "  await out.write(bytes); await out.close(); return; }"
                   " const link = document.createElement('a'); link.href = URL.createObjectURL(bytes);"
                   " link.download = 'report.bin'; link.click(); }"
                   "</script><button " + cover + " onclick='save()'>save</button>");
    m_server.route("/choose", "<!doctype html><title>choose</title><input type=file " + cover + ">");
}

void TestBrowserFiles::download_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("saved"); // the name it is offered and saved under
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("times"); // downloaded again and again from the same page, each time saved

    QTest::newRow("saved") << QByteArray("report") << "report.bin" << "saved" << 1;
    QTest::newRow("written by the page") << QByteArray("written") << "report.bin" << "saved" << 1;
    QTest::newRow("connection lost midway") << QByteArray("broken") << "broken.bin" << "failed" << 1;
    QTest::newRow("cancelled by the user") << QByteArray("stalled") << "stalled.bin" << "cancelled" << 1;
    QTest::newRow("241 bytes") << QByteArray("ascii241") << QString(237, u'a') + ".bin" << "saved" << 1;
    QTest::newRow("242 bytes") << QByteArray("ascii242") << QString(238, u'a') + ".bin" << "saved" << 1;
    QTest::newRow("255 bytes") << QByteArray("ascii255") << QString(251, u'a') + ".bin" << "saved" << 1;
    QTest::newRow("300 bytes, offered cut to 255") << QByteArray("ascii300") << QString(251, u'a') + ".bin" << "saved"
                                                   << 1;
    QTest::newRow("chinese, 255 bytes") << QByteArray("chinese255") << QString(83, QChar(0x8bbe)) + "x.bin" << "saved"
                                        << 1;
    // 83 characters of three bytes and the extension: 253 bytes.
    QTest::newRow("chinese, 300 bytes, offered cut") << QByteArray("chinese300") << QString(83, QChar(0x8bbe)) + ".bin"
                                                    << "saved" << 1;
    // One downloads window for them all: more rows than its screen has room for.
    QTest::newRow("fifteen times from one page") << QByteArray("report") << "report.bin" << "saved" << 15;
    // Last: the save question opens where the user saved last in this run (the program's one profile
    // lives as long as the test), and this row saves onto a disk of its own that goes with the row.
    QTest::newRow("disk full") << QByteArray("full") << "full.bin" << "disk full" << 1;
}

void TestBrowserFiles::download()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, saved);
    QFETCH(QString, outcome);
    QFETCH(int, times);
    if (id == "written" && PagesGetFileSystemAccess())
        QSKIP("this engine gives the page the File System Access API, which it writes through");

    // A download folder on a small file system that the download fills.
    QTemporaryDir small;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(folder.startsWith(qEnvironmentVariable("HOME")));
    if (outcome == QLatin1String("disk full")) {
        // Only root mounts a file system; a normal user's tests see a failed download's partial file go
        // in the rows above, which take the same way out.
        if (geteuid() != 0)
            QSKIP("a small file system for the download folder needs a tmpfs mount, which only root may make");
        int status = 0;
        DesktopTools::run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=128k"), QStringLiteral("tmpfs"), small.path()},
                          &status);
        if (status != 0)
            QSKIP("mounting a tmpfs was refused (a container without CAP_SYS_ADMIN?)");
        folder = small.path();
    }
    auto unmount = qScopeGuard([&] {
        if (folder == small.path())
            DesktopTools::run(QStringLiteral("umount"), {QStringLiteral("--lazy"), small.path()});
    });
    QDir(folder).mkpath(QStringLiteral("."));
    const QString target = QDir(folder).filePath(saved);
    QFile::remove(target);
    // What the download left in its folder, besides what was there before.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    auto left = [&] {
        QStringList now = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : before)
            now.removeAll(name);
        return now;
    };

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/get-") + QString::fromLatin1(id)));
    QVERIFY(form);
    QString offered;
    WindowDriver::Plan save;
    save.match = WindowDriver::ofType<QFileDialog>();
    save.beyond = [&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        offered = dialog->selectedFiles().value(0);
        // The user types the place on the small disk.
        if (folder == small.path()) {
            DesktopTools::key(QStringLiteral("ctrl+a"));
            DesktopTools::type(target);
        }
        DesktopTools::key(QStringLiteral("Return"));
    };
    m_driver.answer(save);
    TDownloadManager *downloads = form->WebBrowser()->browserProfile()->downloads();
    // The engine may hand a download over again when it resumes it: the latest one counts.
    TBrowserProfile *profile = form->WebBrowser()->browserProfile();
    auto latest = [profile] { return profile->findChildren<QWebEngineDownloadRequest *>().value(-1 + profile->findChildren<QWebEngineDownloadRequest *>().size()); };
    for (int n = 1; n <= times; ++n) {
        // Again from a corner of the page, which the downloads window does not cover.
        DesktopTools::click(n == 1 ? BrowserFixture::centreOf(form->WebBrowser())
                                   : form->WebBrowser()->mapToGlobal(QPoint(20, 20)));
        QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), n, 15000);
        QCOMPARE(QFileInfo(offered).fileName(), saved);

        QTRY_VERIFY(downloads->progressWindow() && downloads->progressWindow()->isVisible());
        QTRY_VERIFY(profile->findChildren<QWebEngineDownloadRequest *>().size() >= n);
        if (outcome != QLatin1String("saved"))
            break;
        QTRY_COMPARE_WITH_TIMEOUT(latest()->state(), QWebEngineDownloadRequest::DownloadCompleted, 15000);
        QWebEngineDownloadRequest *download = latest();
        QFile file(target);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(downloads->progressWindow()->stateText(download)));
        QCOMPARE(file.readAll(), m_bytes);
        QTRY_VERIFY(downloads->progressWindow()->stateText(download).contains(target));
        QCOMPARE(left(), QStringList{saved});
        QFile::remove(target);
    }
    if (outcome != QLatin1String("saved")) {
        if (outcome == QLatin1String("cancelled")) {
            // Half of it is in; the user cancels in the downloads window.
            QTRY_VERIFY_WITH_TIMEOUT(latest()->receivedBytes() > 0 && !left().isEmpty(), 15000);
            QPushButton *cancel = nullptr;
            for (QPushButton *b : downloads->progressWindow()->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("取消") && b->isVisible())
                    cancel = b;
            QVERIFY(cancel);
            DesktopTools::wmActivate(downloads->progressWindow());
            DesktopTools::click(BrowserFixture::centreOf(cancel));
            QTRY_COMPARE_WITH_TIMEOUT(latest()->state(), QWebEngineDownloadRequest::DownloadCancelled, 15000);
            QTRY_COMPARE(downloads->progressWindow()->stateText(latest()), QStringLiteral("已取消"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(latest()->state(), QWebEngineDownloadRequest::DownloadInterrupted, 30000);
            QTRY_VERIFY(downloads->progressWindow()->stateText(latest()).startsWith(QStringLiteral("下载失败：")));
        }
        QCOMPARE(m_driver.shown(), 1);
        QVERIFY(!QFile::exists(target));
        // Its partial file goes at once, while the program runs on, and with it the space it took.
        QTRY_VERIFY2(left().isEmpty(), qPrintable(left().join(u'|')));
        if (folder == small.path()) {
            const QStorageInfo disk(folder);
            QTRY_COMPARE(QStorageInfo(folder).bytesAvailable(), disk.bytesTotal());
        }
    }
    checkDownloadsWindow(form.get(), downloads->progressWindow(), latest(), saved);
    if (QTest::currentTestFailed())
        return;
    // Saved, not opened: the page in the main window is still the one that offered it.
    QCOMPARE(form->WebBrowser()->url(), m_server.url(QStringLiteral("/get-") + QString::fromLatin1(id)));
}

void TestBrowserFiles::fileChooserFolder_data()
{
    QTest::addColumn<bool>("downloadFolder"); // the user has one
    QTest::addColumn<QString>("askedIn");

    const QString home = qEnvironmentVariable("HOME");
    QTest::newRow("download folder") << true
                                     << QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QTest::newRow("no download folder") << false << home;
}

// The page's file chooser opens where the downloads' save question does, whatever folder the
// program was started in.
void TestBrowserFiles::fileChooserFolder()
{
    QFETCH(bool, downloadFolder);
    QFETCH(QString, askedIn);

    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir(downloads).removeRecursively();
    if (downloadFolder)
        QVERIFY(QDir().mkpath(downloads));
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/choose")));
    QVERIFY(form);
    QString folder;
    m_driver.answer(WindowDriver::ofType<QFileDialog>(), {[&](QWidget *w) {
                        folder = static_cast<QFileDialog *>(w)->directory().absolutePath();
                        DesktopTools::key(QStringLiteral("Escape"));
                    }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.shown(), 1, 15000);
    QCOMPARE(folder, askedIn);
    QTRY_VERIFY_WITH_TIMEOUT(form->isActiveWindow(), 15000);
}

void TestBrowserFiles::checkDownloadsWindow(QWidget *main, TForm_Downloads *window,
                                            QWebEngineDownloadRequest *download, const QString &saved)
{
    const QList<TDownloadRow *> rows = window->findChildren<TDownloadRow *>();
    TDownloadRow *row = nullptr;
    for (TDownloadRow *r : rows)
        if (r->download() == download)
            row = r;
    QVERIFY(row);
    const QRect screen = window->screen()->availableGeometry();
    QRect outer;
    QTRY_VERIFY2(screen.contains(outer = DesktopTools::outerGeometry(window)),
                 qPrintable(QStringLiteral("%1 rows: the window at %2,%3 %4x%5, the screen's %6,%7 %8x%9")
                                .arg(rows.size())
                                .arg(outer.x())
                                .arg(outer.y())
                                .arg(outer.width())
                                .arg(outer.height())
                                .arg(screen.x())
                                .arg(screen.y())
                                .arg(screen.width())
                                .arg(screen.height())));
    // However long the name.
    QVERIFY2(outer.width() <= screen.width() / 2, qPrintable(QString::number(outer.width())));
    auto *close = window->findChild<QPushButton *>(QStringLiteral("Button_Close"));
    QVERIFY(close && close->isVisible());
    QVERIFY(window->geometry().contains(QRect(close->mapToGlobal(QPoint()), close->size())));
    QTRY_VERIFY(inSight(row));

    // The name shown fits the row; one too long for it keeps its start and its extension.
    auto *name = row->findChild<QLabel *>(QStringLiteral("Label_Name"));
    QVERIFY(name);
    const auto *elided = qobject_cast<TElidedLabel *>(name);
    const QString shown = elided ? elided->shownText() : name->text();
    QVERIFY2(name->fontMetrics().horizontalAdvance(shown) <= name->contentsRect().width(), qPrintable(shown));
    const bool tooLong = name->fontMetrics().horizontalAdvance(saved) > name->contentsRect().width();
    if (tooLong) {
        QVERIFY2(shown.startsWith(saved.left(2)) && shown.endsWith(saved.right(6))
                     && shown.contains(QChar(0x2026)),
                 qPrintable(shown));
    } else {
        QCOMPARE(shown, saved);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), saved);
    QVERIFY(row->accessibleName().startsWith(saved + QStringLiteral("，")));

    DesktopTools::wmActivate(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);
    if (tooLong) {
        DesktopTools::moveMouse(BrowserFixture::centreOf(name));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == saved, 10000);
    }

    // The keyboard is in the window. Tab goes on to 关闭 and round to the first row, Shift+Tab
    // back to the last: each row it comes to is scrolled into sight.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == window);
    // Whether the key moved the keyboard, to a row in sight if to a row.
    auto press = [](const QString &key) {
        QWidget *before = QApplication::focusWidget();
        DesktopTools::key(key);
        if (!QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }))
            return false;
        const TDownloadRow *now = focusedRow();
        return !now || QTest::qWaitFor([now] { return inSight(now); });
    };
    for (int presses = 0; QApplication::focusWidget() != close; ++presses) {
        QVERIFY(presses <= 2 * rows.size() + 1);
        QVERIFY(press(QStringLiteral("Tab")));
    }
    QVERIFY(press(QStringLiteral("Tab")));
    QCOMPARE(focusedRow(), rows.first());
    QVERIFY(press(QStringLiteral("shift+Tab")));
    QCOMPARE(QApplication::focusWidget(), close);
    QVERIFY(press(QStringLiteral("shift+Tab")));
    QCOMPARE(focusedRow(), rows.last());
    QVERIFY(press(QStringLiteral("Tab")));
    QVERIFY(press(QStringLiteral("Tab")));
    QCOMPARE(focusedRow(), rows.first());

    // Escape closes it; Ctrl+J brings it back with the keyboard on the newest row, in sight.
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!window->isVisible());
    DesktopTools::wmActivate(main);
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), 10000);
    DesktopTools::key(QStringLiteral("ctrl+j"));
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->isActiveWindow(), 10000);
    QTRY_COMPARE(focusedRow(), rows.last());
    QTRY_VERIFY(inSight(rows.last()));
    QTRY_VERIFY(screen.contains(DesktopTools::outerGeometry(window)));
}

QUORNEL_TEST_MAIN(TestBrowserFiles)
#include "tst_browser_files.moc"

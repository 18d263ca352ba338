#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineDownloadRequest>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TBrowserProfile.h"
#include "TDownloadManager.h"
#include "TEmbeddedWB.h"
#include "TForm_Downloads.h"
#include "TestMain.h"

// Files out of the page: downloads go through the save dialog into the download folder
// (printing: tst_browser_print).
class TestBrowserFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void download_data();
    void download();

private:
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
    for (const QByteArray &name : {QByteArray("report.bin"), QByteArray("broken.bin")})
        m_server.route("/get-" + name, "<!doctype html><title>files</title><a " + cover + " href='/files/" + name
                                           + "'>download</a>");
    LoopbackServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = m_bytes;
    file.headers = {{"Content-Disposition", "attachment; filename=\"report.bin\""}};
    m_server.route("/files/report.bin", file);
    file.headers = {{"Content-Disposition", "attachment; filename=\"broken.bin\""}};
    file.behaviour = LoopbackServer::Behaviour::ResetMidway;
    m_server.route("/files/broken.bin", file);

}

void TestBrowserFiles::download_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("completes");

    QTest::newRow("saved") << "report.bin" << true;
    QTest::newRow("connection lost midway") << "broken.bin" << false;
}

void TestBrowserFiles::download()
{
    QFETCH(QString, name);
    QFETCH(bool, completes);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/get-") + name));
    QVERIFY(form);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(folder.startsWith(qEnvironmentVariable("HOME")));
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);

    QString offered;
    m_driver.answer(WindowDriver::ofType<QFileDialog>(), {[&offered](QWidget *w) {
                        auto *dialog = static_cast<QFileDialog *>(w);
                        offered = dialog->selectedFiles().value(0);
                        DesktopTools::key(QStringLiteral("Return"));
                    }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.answered(), 1, 15000);
    QCOMPARE(offered, target);

    TDownloadManager *downloads = form->WebBrowser()->browserProfile()->downloads();
    QTRY_VERIFY(downloads->progressWindow() && downloads->progressWindow()->isVisible());
    // The engine may hand a download over again when it resumes it: the latest one counts.
    TBrowserProfile *profile = form->WebBrowser()->browserProfile();
    auto latest = [profile] { return profile->findChildren<QWebEngineDownloadRequest *>().value(-1 + profile->findChildren<QWebEngineDownloadRequest *>().size()); };
    QTRY_VERIFY(latest());
    if (completes) {
        QTRY_COMPARE_WITH_TIMEOUT(latest()->state(), QWebEngineDownloadRequest::DownloadCompleted, 15000);
        QWebEngineDownloadRequest *download = latest();
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), m_bytes);
        QVERIFY(downloads->progressWindow()->stateText(download).contains(target));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(latest()->state(), QWebEngineDownloadRequest::DownloadInterrupted, 30000);
        QTRY_VERIFY(downloads->progressWindow()->stateText(latest()).startsWith(QStringLiteral("下载失败：")));
        QCOMPARE(m_driver.answered(), 1);
        QVERIFY(!QFile::exists(target));
    }
    // Saved, not opened: the page in the main window is still the one that offered it.
    QCOMPARE(form->WebBrowser()->url(), m_server.url(QStringLiteral("/get-") + name));
}

QUORNEL_TEST_MAIN(TestBrowserFiles)
#include "tst_browser_files.moc"

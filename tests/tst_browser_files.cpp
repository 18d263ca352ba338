#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QWebEngineDownloadRequest>

#include "BrowserFixture.h"
#include "DesktopTools.h"
#include "LoopbackServer.h"
#include "TBrowserBehaviour.h"
#include "TBrowserProfile.h"
#include "TDownloadManager.h"
#include "TEmbeddedWB.h"
#include "TForm_Downloads.h"
#include "TPrintHandler.h"
#include "TestMain.h"

// Files out of the page: downloads go through the save dialog into the download folder, and
// printing goes through the preview and the print dialog.
class TestBrowserFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void download_data();
    void download();
    void print_data();
    void print();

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

    m_server.route("/print", "<!doctype html><title>print</title><h1>打印测试 Print test</h1>"
                             "<button style='position:fixed;inset:0;width:100%;height:100%;opacity:0.5'"
                             " onclick='window.print()'>print</button>");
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

void TestBrowserFiles::print_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("window.print()") << "click";
    QTest::newRow("Ctrl+P") << "ctrl+p";
}

void TestBrowserFiles::print()
{
    QFETCH(QString, how);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print")));
    QVERIFY(form);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("page.pdf"));

    int previewPages = 0;
    bool printDialogSeen = false;
    WindowDriver printDialog;
    m_driver.answer(WindowDriver::ofType<QPrintPreviewDialog>(), {[&](QWidget *w) {
                        auto *preview = static_cast<QPrintPreviewDialog *>(w);
                        auto *pages = preview->findChild<QPrintPreviewWidget *>();
                        QTRY_VERIFY(pages && pages->pageCount() > 0);
                        previewPages = pages->pageCount();
                        // The user's choice in the print dialog: print to a PDF file.
                        preview->printer()->setOutputFileName(pdf);
                        printDialog.answer(WindowDriver::ofType<QPrintDialog>(), {[&](QWidget *) {
                                               printDialogSeen = true;
                                               DesktopTools::key(QStringLiteral("Return"));
                                           }});
                        // The preview's Print button, in whatever language Qt's texts are.
                        const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
                        for (QToolButton *b : preview->findChildren<QToolButton *>())
                            if (b->defaultAction() && b->defaultAction()->text() == print)
                                DesktopTools::click(BrowserFixture::centreOf(b));
                    }});
    if (how == QLatin1String("click"))
        DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    else
        DesktopTools::key(how);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf) && QFileInfo(pdf).size() > 1000, 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(printDialogSeen);
    QVERIFY(previewPages >= 1);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.contains("/Type /Page") || bytes.contains("/Type/Page"));
}

QUORNEL_TEST_MAIN(TestBrowserFiles)
#include "tst_browser_files.moc"

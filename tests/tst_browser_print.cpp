#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfPageNavigator>
#include <QPdfWriter>
#include <QPdfView>
#include <QSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QImage>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <signal.h>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "AppProcess.h"
#include "BrowserFixture.h"
#include "CupsServer.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TBrowserFeatures.h"
#include "TBrowserProfile.h"
#include "TDownloadManager.h"
#include "TEmbeddedWB.h"
#include "TForm_Downloads.h"
#include "TForm_Popup.h"
#include "TForm_PrintPreview.h"
#include "TPrintCommands.h"
#include "TPrintHandler.h"
#include "TPrintServer.h"
#include "TRzBitBtn.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

namespace {

// Counts the print previews that came up, each once.
class PreviewWatch final : public QObject
{
public:
    PreviewWatch()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("PrintPreview") && w->isVisible() && !m_seen.contains(w)) {
                    m_seen.insert(w);
                    m_last = w;
                }
        });
        m_poll.start(20);
    }
    int shown() const { return int(m_seen.size()); }
    QWidget *last() const { return m_last; }
    bool up() const { return m_last && m_last->isVisible(); }

private:
    QTimer m_poll;
    QSet<QWidget *> m_seen;
    QPointer<QWidget> m_last;
};

bool isPreview(QWidget *w)
{
    return w->objectName() == QLatin1String("PrintPreview");
}

TPrintHandler *printHandler(TEmbeddedWB *browser)
{
    return qobject_cast<TPrintHandler *>(browser->behaviour()->printing()->printer());
}

// What a poppler tool says about a PDF file.
QString poppler(const QString &tool, const QString &pdf)
{
    QProcess process;
    process.start(tool, {pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A one-page PDF as simple generators write them: its text in the PDF's default colour (black),
// set by no operator of its own.
QByteArray plainTextPdf(const QByteArray &text)
{
    const QByteArray stream = "BT /F1 24 Tf 40 500 Td (" + text + ") Tj ET";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

int pdfPages(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(30000);
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF pdfPointSize(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(30000);
    const auto match = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                           .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

// The first page of a PDF as poppler draws it at `dpi`, into the folder `into`; a null image when it cannot.
QImage firstPageImage(const QString &pdf, int dpi, const QString &into)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                              QStringLiteral("-png"), pdf, QDir(into).filePath(QStringLiteral("page"))});
    if (!render.waitForFinished(30000))
        return QImage();
    const QFileInfoList images = QDir(into).entryInfoList({QStringLiteral("page*.png")}, QDir::Files);
    return images.size() == 1 ? QImage(images.first().filePath()) : QImage();
}

// Where `word` first stands on page `page` (from 1) of a PDF, in points from the top left.
QPointF wordAt(const QString &pdf, int page, const QString &word)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    const auto match = QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>%1</word>")
                                              .arg(QRegularExpression::escape(word)))
                           .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QPointF(-1, -1);
}

// Picks an entry of a closed combo box with the keyboard, as a user does.
void choose(QComboBox *box, const QString &text)
{
    const int wanted = box->findText(text);
    QVERIFY2(wanted >= 0, qPrintable(text));
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < wanted; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), wanted);
}

// In the print dialog: the printer `printer`, or a PDF file `file` where printer is empty (the
// name offered, kept, where file is empty too); then Print.
void answerPrintDialog(QWidget *dialog, const QString &printer, const QString &file)
{
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    QVERIFY(printers);
    const QString toFile = QCoreApplication::translate("QPrintDialog", "Print to File (PDF)");
    const int index = printers->findText(printer.isEmpty() ? toFile : printer);
    QVERIFY2(index >= 0, qPrintable(printer.isEmpty() ? toFile : printer));
    printers->setCurrentIndex(index);
    if (printer.isEmpty()) {
        // The file is the engine's PDF as it is: no page set, no reversed order on offer.
        for (const char *option : {"reverse", "pageSetCombo"})
            if (const auto *widget = dialog->findChild<QWidget *>(QLatin1String(option)))
                QVERIFY2(!widget->isEnabled(), option);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(name && name->isEnabled());
        if (!file.isEmpty()) {
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, file);
        }
    }
    DesktopTools::key(QStringLiteral("Return"));
}

// What the preview says in its status line.
QString statusOf(const QWidget *preview)
{
    const auto *status = preview ? preview->findChild<QLabel *>(QStringLiteral("Label_Status")) : nullptr;
    return status ? status->text() : QString();
}

QList<TForm_Popup *> popups()
{
    QList<TForm_Popup *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TForm_Popup *>(w); p && p->isVisible())
            found.append(p);
    return found;
}

// Stands between the program and the print server, passing everything on, until a request holds
// `marker` (a job's name): from then on that connection is heard no more, as a server stopped in
// the middle of a job would do.
class StallingProxy final : public QObject
{
public:
    StallingProxy(const QString &server, const QByteArray &marker)
        : m_server(server)
        , m_marker(marker)
    {
        connect(&m_listener, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *client = m_listener.nextPendingConnection()) {
                auto *upstream = new QLocalSocket(client);
                auto *seen = new QByteArray;
                connect(client, &QObject::destroyed, [seen] { delete seen; });
                connect(upstream, &QLocalSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
                connect(upstream, &QLocalSocket::disconnected, client, &QLocalSocket::disconnectFromServer);
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
                auto pass = [this, client, upstream, seen] {
                    const QByteArray data = client->readAll();
                    if (m_stalled.contains(client))
                        return;
                    *seen += data;
                    if (seen->contains(m_marker)) {
                        m_stalled.append(client);
                        return;
                    }
                    upstream->write(data);
                };
                connect(client, &QLocalSocket::readyRead, client, pass);
                upstream->connectToServer(m_server);
                if (!upstream->waitForConnected(5000))
                    client->abort();
                else
                    pass();
            }
        });
    }
    bool listen(const QString &path) { return m_listener.listen(path); }
    bool stalled() const { return !m_stalled.isEmpty(); }

private:
    QString m_server;
    QByteArray m_marker;
    QLocalServer m_listener;
    QList<QPointer<QLocalSocket>> m_stalled;
};

} // namespace

// Printing from the page: the preview comes from the engine's own PDF and prints it as it is.
class TestBrowserPrint final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void closePopupUnderPreview_data();
    void closePopupUnderPreview();
    void printLoopAfterClose();
    void exitWhileLaidOut();
    void printToFile_data();
    void printToFile();
    void printOnPrinter();
    void navigate();
    void printSwitches_data();
    void printSwitches();
    void pageSetup();
    void shownPdf_data();
    void shownPdf();
    void saveShownPdf();
    void pageRules_data();
    void pageRules();
    void enterPrints_data();
    void enterPrints();
    void reopenedDuringLayout();
    void printOptions_data();
    void printOptions();
    void printerPaper_data();
    void printerPaper();
    void stalledServerEndedBySigterm_data();
    void stalledServerEndedBySigterm();
    void stalledServer_data();
    void stalledServer();
    void cleanupTestCase();

private:
    // Opens the preview as `how` says and waits for its pages; null when it did not come.
    TForm_PrintPreview *openPreview(const QString &how, TForm_Main *form);

    LoopbackServer m_server;
    CupsServer m_cups;
    bool m_cupsUp = false;
    QByteArray m_reportPdf;
    static inline const QString Queue = QStringLiteral("QuornelTestPDF");
    // A queue whose own paper is Letter, where the preview starts on A4.
    static inline const QString LetterQueue = QStringLiteral("QuornelTestLetter");
};

void TestBrowserPrint::initTestCase()
{
    // Our own print server or none: never the machine's printers.
    qputenv("CUPS_SERVER", m_cups.socketPath().toLocal8Bit());
    m_cupsUp = m_cups.start(Queue) && m_cups.addQueue(LetterQueue, {QStringLiteral("PageSize=Letter")});
    QVERIFY(m_server.listen());
    // Three pages of known text, one print button over all of it.
    QByteArray pages;
    for (int i = 1; i <= 3; ++i)
        pages += "<div style='break-after:page'><h1>打印测试 Print test page " + QByteArray::number(i)
                 + "</h1><p>Quornel printing keeps text as text.</p></div>";
    const QByteArray printBody = "<body>" + pages
                                 + "<button style='position:fixed;inset:0;width:100%;height:100%;opacity:0'"
                                   " onclick='print()'>print</button></body>";
    m_server.route("/print", "<!doctype html><title>print</title>" + printBody);
    // Titles that are no file names as they stand, and no title at all.
    m_server.route("/print-untitled", "<!doctype html><meta charset='utf-8'>" + printBody);
    m_server.route("/print-dots", "<!doctype html><meta charset='utf-8'><title>设备月报 v1.2 (2027.01)</title>" + printBody);
    m_server.route("/print-slash", "<!doctype html><meta charset='utf-8'><title>2027/01 设备月报</title>" + printBody);
    QByteArray many;
    for (int i = 1; i <= 120; ++i)
        many += "<div style='break-after:page'><h1>Page " + QByteArray::number(i) + "</h1><p>" + QByteArray(400, 'x') + "</p></div>";
    m_server.route("/print-long", "<!doctype html><title>long</title><body>" + many + "</body>");
    m_server.route("/print-view-opener",
                   "<!doctype html><title>opener</title><a style='position:fixed;inset:0;width:100%;height:100%'"
                   " href='/print-view' target='_blank'>report</a>");
    m_server.route("/print-view", "<!doctype html><title>print view</title><body onload='print()'>" + pages + "</body>");
    const QByteArray cover = "style='position:fixed;inset:0;width:100%;height:100%;font-size:40px'";
    m_server.route("/opener", "<!doctype html><title>opener</title><a " + cover
                                  + " href='/report' target='_blank'>report</a>");
    // The usual print view of a web application: a report that prints itself once loaded.
    m_server.route("/report", "<!doctype html><title>report</title><body onload='print()'>"
                              "<h1>设备清单 Equipment list</h1><p>Report body</p></body>");
    // A page that keeps calling print() without the user.
    // A report as web applications give them: a PDF of two pages with text.
    QBuffer report;
    report.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&report);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(24);
        painter.setFont(font);
        painter.drawText(QPointF(500, 1000), QStringLiteral("REPORTTEXT one"));
        writer.newPage();
        painter.drawText(QPointF(500, 1000), QStringLiteral("REPORTTEXT two"));
    }
    m_reportPdf = report.data();
    LoopbackServer::Response pdf;
    pdf.contentType = "application/pdf";
    pdf.body = m_reportPdf;
    m_server.route("/report.pdf", pdf);
    m_server.route("/pdf-opener", "<!doctype html><title>opener</title><a " + cover
                                      + " href='/report.pdf' target='_blank'>report</a>");
    LoopbackServer::Response plainPdf = pdf;
    plainPdf.body = plainTextPdf("REPORTTEXT one");
    m_server.route("/plain-report.pdf", plainPdf);
    m_server.route("/pdf-frame", "<!doctype html><title>frame</title><body><h1>HOSTTEXT heading</h1>"
                                 "<iframe src='/plain-report.pdf' style='width:400px;height:300px'></iframe>"
                                 "<p>HOSTTEXT after</p></body>");
    // A web application's sign-in: the login answer sets the session cookie (HttpOnly, out of the
    // page's scripts' reach) and goes on to the report, which only a request carrying it gets.
    const QByteArray session = "quornel-session=s3cret";
    LoopbackServer::Response secretPdf = pdf;
    secretPdf.cookie = session;
    m_server.route("/secret/report.pdf", secretPdf);
    LoopbackServer::Response secretFrame;
    secretFrame.cookie = session;
    secretFrame.body = "<!doctype html><title>frame</title><body><h1>HOSTTEXT heading</h1>"
                       "<iframe src='/secret/report.pdf' style='width:400px;height:300px'></iframe>"
                       "<p>HOSTTEXT after</p></body>";
    m_server.route("/secret/frame", secretFrame);
    for (const QByteArray &to : {QByteArray("/secret/report.pdf"), QByteArray("/secret/frame")}) {
        LoopbackServer::Response signIn;
        signIn.status = 302;
        signIn.headers = {{"Set-Cookie", session + "; Path=/; HttpOnly"}, {"Location", to}};
        m_server.route("/sign-in" + to.mid(to.lastIndexOf('/')), signIn);
    }
    m_server.route("/print-loop", "<!doctype html><title>loop</title><body style='margin:0'>"
                                  "<div style='position:fixed;inset:0'>loop</div><script>"
                                  "window.calls = 0;"
                                  "setInterval(() => { ++window.calls; print(); }, 300);"
                                  "</script></body>");
}

void TestBrowserPrint::closePopupUnderPreview_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("caption's close button") << "caption";
    QTest::newRow("desktop's close") << "desktop";
}

// A report popup that prints itself on load can be closed while its preview is up; the program
// and its main window go on.
void TestBrowserPrint::closePopupUnderPreview()
{
    QFETCH(QString, how);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/opener")));
    QVERIFY(form);
    PreviewWatch previews;
    QPointer<TForm_Popup> popup;
    bool found = false;
    WindowDriver driver;
    driver.answer([](QWidget *w) { return isPreview(w) && qobject_cast<TForm_Popup *>(w->parentWidget()); },
                  {[&](QWidget *w) {
                      popup = static_cast<TForm_Popup *>(w->parentWidget());
                      found = true;
                      if (how == QLatin1String("caption")) {
                          if (const QWidget *close = popup->findChild<QWidget *>(QStringLiteral("SkinButton_Close")))
                              DesktopTools::click(BrowserFixture::centreOf(close));
                      } else {
                          DesktopTools::wmClose(popup);
                      }
                  }});
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 20000);
    QVERIFY(found);
    QTRY_VERIFY_WITH_TIMEOUT(!popup, 15000);
    QTRY_VERIFY(!previews.up());
    QVERIFY(form->isVisible());
    // The main window's page still answers: the engine and the event loop are alive.
    QCOMPARE(BrowserFixture::evaluate(form->WebBrowser()->page(), QStringLiteral("6 * 7")).toInt(), 42);
}

// A page that calls print() on a timer gets its first preview; once the user has closed it, the
// page's print() is ignored until the user does something in the page again.
void TestBrowserPrint::printLoopAfterClose()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print-loop")));
    QVERIFY(form);
    QWebEnginePage *page = form->WebBrowser()->page();
    auto calls = [page] { return BrowserFixture::evaluate(page, QStringLiteral("window.calls")).toInt(); };
    PreviewWatch previews;
    // The user closes every preview that comes up.
    WindowDriver driver;
    driver.answer(isPreview, QList<WindowDriver::Action>(50, [](QWidget *) {
                      DesktopTools::key(QStringLiteral("Escape"));
                  }));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    QTRY_VERIFY(!previews.up());

    // Ten more calls from the timer: none of them brings a preview back.
    const int closedAt = calls();
    QTRY_VERIFY_WITH_TIMEOUT(calls() >= closedAt + 10, 15000);
    QCOMPARE(driver.shown(), 1);

    // A click in the page is the user's again: the next print() shows the preview.
    DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!printHandler(form->WebBrowser())->isMakingPdf(), 15000);
}

// The user confirms the exit while the engine still lays out a long page for the preview: the
// program ends its windows without the engine losing the page under it.
void TestBrowserPrint::exitWhileLaidOut()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print-long")));
    QVERIFY(form);
    TPrintHandler *handler = printHandler(form->WebBrowser());
    WindowDriver question;
    question.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("shift+Return"))}));
    DesktopTools::key(QStringLiteral("ctrl+p"));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isMakingPdf(), 15000);
    DesktopTools::wmClose(form.get());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);
    QCOMPARE(question.shown(), 1);
    form.reset();
}

TForm_PrintPreview *TestBrowserPrint::openPreview(const QString &how, TForm_Main *form)
{
    if (how == QLatin1String("ctrl+p"))
        DesktopTools::key(how);
    else
        DesktopTools::click(BrowserFixture::centreOf(form->WebBrowser()));
    TEmbeddedWB *browser = form->WebBrowser();
    if (how == QLatin1String("popup")) {
        if (!QTest::qWaitFor([] { return popups().size() == 1; }, 15000))
            return nullptr;
        browser = popups().first()->WebBrowser();
    }
    TPrintHandler *handler = printHandler(browser);
    if (!QTest::qWaitFor([handler] { return handler->preview() && handler->preview()->isVisible(); }, 15000))
        return nullptr;
    TForm_PrintPreview *preview = handler->preview();
    if (!QTest::qWaitFor([preview] { return preview->pagesShown() > 0; }, 15000))
        return nullptr;
    return preview;
}

void TestBrowserPrint::printToFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("orientation"); // as chosen in the preview, or empty
    QTest::addColumn<QSizeF>("points");       // A4, as the PDF has it
    QTest::addColumn<QString>("offered");     // the file name the print dialog offers and the user keeps, or empty

    QTest::newRow("window.print()") << "click" << "/print" << QString() << QSizeF(595, 842) << QString();
    QTest::newRow("Ctrl+P, landscape") << "ctrl+p" << "/print" << "横向" << QSizeF(842, 595) << QString();
    QTest::newRow("popup's print view") << "popup" << "/print-view-opener" << QString() << QSizeF(595, 842) << QString();
    QTest::newRow("no title: the address's name offered")
        << "ctrl+p" << "/print-untitled" << QString() << QSizeF(595, 842) << "print-untitled.pdf";
    QTest::newRow("title with dots offered whole")
        << "ctrl+p" << "/print-dots" << QString() << QSizeF(595, 842) << "设备月报 v1.2 (2027.01).pdf";
    QTest::newRow("title with a slash offered as one name")
        << "ctrl+p" << "/print-slash" << QString() << QSizeF(595, 842) << "2027_01 设备月报.pdf";
}

// The preview shows the engine's PDF for the chosen paper; printed to a file, that PDF is the file:
// its text is text, its pages are the preview's. The file name offered is the page's title (or
// its address's name) as one safe name, in the home folder.
void TestBrowserPrint::printToFile()
{
    QFETCH(QString, how);
    QFETCH(QString, page);
    QFETCH(QString, orientation);
    QFETCH(QSizeF, points);
    QFETCH(QString, offered);

    auto form = BrowserFixture::openMainWindow(m_server.url(page));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(how, form.get());
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览"));

    // The user's paper; the pages are laid out again for it.
    choose(preview->findChild<QComboBox *>(QStringLiteral("ComboBox_Paper")), QStringLiteral("A4"));
    if (!orientation.isEmpty())
        choose(preview->findChild<QComboBox *>(QStringLiteral("ComboBox_Orientation")), orientation);
    auto *print = preview->findChild<QPushButton *>(QStringLiteral("Button_Print"));
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut() && preview->pagesShown() > 0, 15000);
    QVERIFY(print->isEnabled());
    QCOMPARE(preview->pageCount(), 3);
    const QSizeF shown = preview->documentLayout().fullRectPoints().size();
    QVERIFY2(qAbs(shown.width() - points.width()) < 2 && qAbs(shown.height() - points.height()) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));

    QTemporaryDir out;
    QString pdf = out.filePath(QStringLiteral("page.pdf"));
    QString offeredPath;
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[&](QWidget *w) {
                      if (const auto *name = w->findChild<QLineEdit *>(QStringLiteral("filename")))
                          offeredPath = name->text();
                      answerPrintDialog(w, QString(), offered.isEmpty() ? pdf : QString());
                  }});
    DesktopTools::click(BrowserFixture::centreOf(print));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    if (!offered.isEmpty()) {
        // Where Qt's dialog puts it: the home folder, as the working folder is outside it here.
        QCOMPARE(offeredPath, QDir(QDir::homePath()).filePath(offered));
        pdf = offeredPath;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 15000);
    QVERIFY(QFileInfo::exists(pdf));

    // Text, not pictures, in a file of tens of kilobytes.
    QVERIFY2(QFileInfo(pdf).size() < 200 * 1024, qPrintable(QString::number(QFileInfo(pdf).size())));
    const QString text = poppler(QStringLiteral("pdftotext"), pdf);
    for (int i = 1; i <= 3; ++i)
        QVERIFY2(text.contains(QStringLiteral("Print test page %1").arg(i)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("打印测试")));
    QCOMPARE(pdfPages(pdf), 3);
    const QSizeF size = pdfPointSize(pdf);
    QVERIFY2(qAbs(size.width() - points.width()) < 2 && qAbs(size.height() - points.height()) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

// A real printer: the job goes through the test's own CUPS server to cups-pdf, which writes what
// it printed. The job is the engine's PDF; what comes out has the page's text and pages.
void TestBrowserPrint::printOnPrinter()
{
    if (!m_cupsUp)
        QSKIP(qPrintable(QStringLiteral("no print server of the test's own: ") + m_cups.why()));

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 3);
    auto *print = preview->findChild<QPushButton *>(QStringLiteral("Button_Print"));
    QTRY_VERIFY(print->isEnabled());

    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[](QWidget *w) { answerPrintDialog(w, Queue, QString()); }});
    DesktopTools::click(BrowserFixture::centreOf(print));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 30000);

    auto printed = [this] { return QDir(m_cups.outputDir()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files); };
    QTRY_VERIFY_WITH_TIMEOUT(!printed().isEmpty(), 60000);
    const QString out = printed().first().filePath();
    // cups-pdf writes the file as it goes: it is complete once pdfinfo can read all of it.
    QTRY_COMPARE_WITH_TIMEOUT(pdfPages(out), 3, 30000);
    const QString text = poppler(QStringLiteral("pdftotext"), out);
    for (int i = 1; i <= 3; ++i)
        QVERIFY2(text.contains(QStringLiteral("Print test page %1").arg(i)), qPrintable(text));

    // The job as the server got it: a PDF of tens of kilobytes.
    const QFileInfoList jobs = QDir(m_cups.spoolDir()).entryInfoList({QStringLiteral("d*")}, QDir::Files);
    QCOMPARE(jobs.size(), 1);
    QFile job(jobs.first().filePath());
    QVERIFY(job.open(QIODevice::ReadOnly));
    QVERIFY(job.read(5) == "%PDF-");
    QVERIFY2(job.size() < 200 * 1024, qPrintable(QString::number(job.size())));
    qInfo("job %lld bytes, printed %lld bytes", job.size(), printed().first().size());
}

// A long preview is moved through as print previews are: a page field, previous and next, Home and
// End on the pages, zoom by box, keys and Ctrl+wheel, maximised; its boxes are named by their labels.
void TestBrowserPrint::navigate()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print-long")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut() && preview->pageCount() == 120, 30000);
    QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览"));
    auto *field = preview->findChild<QSpinBox *>(QStringLiteral("SpinBox_Page"));
    auto *pages = preview->findChild<QPdfView *>(QStringLiteral("View_Pages"));
    auto *zoom = preview->findChild<QComboBox *>(QStringLiteral("ComboBox_Zoom"));
    QVERIFY(field && pages && zoom);
    QTRY_COMPARE(field->text(), QStringLiteral("第 1 页，共 120 页"));

    // What a screen reader reads: each box labelled by its label (on Linux a combo box's name is
    // its current text; Orca speaks the label it is labelled by), the pages by name and place.
    auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    auto labels = [](QWidget *w) {
        QStringList found;
        for (const auto &[other, relation] : QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label))
            found.append(other->text(QAccessible::Name));
        return found.join(u'|');
    };
    for (const auto &[box, label] : {std::pair("ComboBox_Paper", "纸张"), std::pair("ComboBox_Orientation", "方向"),
                                     std::pair("ComboBox_Zoom", "缩放")}) {
        auto *combo = preview->findChild<QComboBox *>(QLatin1String(box));
        QVERIFY2(labels(combo).startsWith(QString::fromUtf8(label)), qPrintable(labels(combo)));
    }
    QCOMPARE(name(pages), QStringLiteral("打印预览页面"));
    QCOMPARE(name(field), QStringLiteral("页码"));

    // Keys on the pages: End, Home; the buttons; a number typed into the field and Enter.
    pages->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), pages);
    DesktopTools::key(QStringLiteral("End"));
    QTRY_COMPARE(field->value(), 120);
    QCOMPARE(pages->pageNavigator()->currentPage(), 119);
    QCOMPARE(pages->accessibleDescription(), QStringLiteral("第 120 页，共 120 页"));
    DesktopTools::key(QStringLiteral("Home"));
    QTRY_COMPARE(field->value(), 1);
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Next"))));
    QTRY_COMPARE(field->value(), 2);
    field->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    DesktopTools::key(QStringLiteral("ctrl+a"));
    DesktopTools::type(QStringLiteral("60"));
    WindowDriver noDialog;
    noDialog.answer(WindowDriver::ofType<QPrintDialog>(), {[](QWidget *) { DesktopTools::key(QStringLiteral("Escape")); }});
    DesktopTools::key(QStringLiteral("Return"));
    QTRY_COMPARE(pages->pageNavigator()->currentPage(), 59);
    QCOMPARE(field->text(), QStringLiteral("第 60 页，共 120 页"));
    QCOMPARE(noDialog.shown(), 0);
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Previous"))));
    QTRY_COMPARE(field->value(), 59);

    // Zoom: Ctrl+= and Ctrl+- by steps, Ctrl+wheel, the box.
    QCOMPARE(pages->zoomMode(), QPdfView::ZoomMode::FitInView);
    DesktopTools::key(QStringLiteral("ctrl+equal"));
    QTRY_COMPARE(pages->zoomMode(), QPdfView::ZoomMode::Custom);
    const qreal in = pages->zoomFactor();
    DesktopTools::key(QStringLiteral("ctrl+equal"));
    QTRY_VERIFY(pages->zoomFactor() > in);
    QCOMPARE(zoom->currentText(), QStringLiteral("%1%").arg(qRound(pages->zoomFactor() * 100)));
    DesktopTools::key(QStringLiteral("ctrl+minus"));
    QTRY_COMPARE(pages->zoomFactor(), in);
    DesktopTools::moveMouse(BrowserFixture::centreOf(pages));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                                                  QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl")});
    QTRY_VERIFY(pages->zoomFactor() > in);
    choose(zoom, QStringLiteral("适合宽度"));
    QTRY_COMPARE(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);

    // Maximised from its caption, as any window.
    auto *maximise = preview->findChild<QWidget *>(QStringLiteral("SkinButton_Maximise"));
    QVERIFY(maximise && maximise->isVisible());
    DesktopTools::click(BrowserFixture::centreOf(maximise));
    QTRY_VERIFY_WITH_TIMEOUT(preview->isMaximized(), 15000);
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!preview);
}

void TestBrowserPrint::printSwitches_data()
{
    QTest::addColumn<bool>("headers");     // 页眉和页脚 (on as the preview opens)
    QTest::addColumn<bool>("backgrounds"); // 背景图形 (off as the preview opens)

    QTest::newRow("as the preview opens") << true << false;
    QTest::newRow("headers off, backgrounds on") << false << true;
}

// The browsers' two print switches: headers and footers (date, title, address, page of pages, as
// text), background graphics (left out unless switched on, or asked for by the page with
// print-color-adjust: exact).
void TestBrowserPrint::printSwitches()
{
    QFETCH(bool, headers);
    QFETCH(bool, backgrounds);

    m_server.route("/colours", "<!doctype html><title>设备清单</title><body style='margin:0'>"
                               "<div style='background:#00ff00;height:300px'>GREENBOX</div>"
                               "<div style='background:#ff0000;height:300px;print-color-adjust:exact;"
                               "-webkit-print-color-adjust:exact'>REDBOX</div>"
                               "<div style='break-before:page'>SECONDPAGE</div></body>");
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/colours")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    auto *headersBox = preview->findChild<QCheckBox *>(QStringLiteral("CheckBox_Headers"));
    auto *backgroundsBox = preview->findChild<QCheckBox *>(QStringLiteral("CheckBox_Backgrounds"));
    QVERIFY(headersBox && backgroundsBox);
    QVERIFY(headersBox->isChecked());
    QVERIFY(!backgroundsBox->isChecked());
    for (const auto &[box, wanted] : {std::pair(headersBox, headers), std::pair(backgroundsBox, backgrounds)}) {
        if (box->isChecked() == wanted)
            continue;
        QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut(), 15000);
        box->setFocus(Qt::TabFocusReason);
        DesktopTools::key(QStringLiteral("space"));
        QTRY_COMPARE(box->isChecked(), wanted);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut() && preview->pagesShown() > 0, 15000);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("switches.pdf"));
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[&pdf](QWidget *w) { answerPrintDialog(w, QString(), pdf); }});
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Print"))));
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 15000);
    QCOMPARE(pdfPages(pdf), 2);

    // Headers and footers as text, each page its own number.
    const QString text = poppler(QStringLiteral("pdftotext"), pdf);
    const QString address = m_server.url(QStringLiteral("/colours")).toDisplayString();
    for (const QString &line : {QStringLiteral("第 1 页，共 2 页"), QStringLiteral("第 2 页，共 2 页"),
                                QStringLiteral("设备清单"), address})
        QVERIFY2(text.contains(line) == headers, qPrintable(line + u'\n' + text));
    QVERIFY(text.contains(QStringLiteral("GREENBOX")));

    // The colours as printed: the page's own exact red always, the green background only when switched on.
    const QImage page = firstPageImage(pdf, 20, out.path());
    QVERIFY(!page.isNull());
    auto has = [&page](QRgb colour) {
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) == colour)
                    return true;
        return false;
    };
    QVERIFY(has(qRgb(255, 0, 0)));
    QCOMPARE(has(qRgb(0, 255, 0)), backgrounds);
}

// 页面设置… changes what is previewed and what prints: margins and orientation chosen there are
// the preview's layout (its boxes too) and the file's.
void TestBrowserPrint::pageSetup()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut(), 15000);

    WindowDriver driver;
    driver.answer([](QWidget *w) { return w->objectName() == QLatin1String("PageSetup"); },
                  {[](QWidget *w) {
                      auto set = [w](const char *name, const QString &value) {
                          auto *box = w->findChild<QDoubleSpinBox *>(QLatin1String(name));
                          QVERIFY(box);
                          box->setFocus(Qt::TabFocusReason);
                          QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                          QTest::keyClicks(box, value);
                      };
                      set("Spin_Top", QStringLiteral("30"));
                      set("Spin_Left", QStringLiteral("40"));
                      auto *landscape = w->findChild<QRadioButton *>(QStringLiteral("Radio_Landscape"));
                      landscape->setFocus(Qt::TabFocusReason);
                      QTest::keyClick(landscape, Qt::Key_Space);
                      QVERIFY(landscape->isChecked());
                      DesktopTools::key(QStringLiteral("Return"));
                  }});
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_PageSetup"))));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(preview->documentLayout().orientation(), QPageLayout::Landscape, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut() && preview->pagesShown() > 0, 15000);
    QCOMPARE(preview->findChild<QComboBox *>(QStringLiteral("ComboBox_Orientation"))->currentText(), QStringLiteral("横向"));
    const QMarginsF margins = preview->documentLayout().margins(QPageLayout::Millimeter);
    QCOMPARE(qRound(margins.top()), 30);
    QCOMPARE(qRound(margins.left()), 40);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("setup.pdf"));
    WindowDriver print;
    print.answer(WindowDriver::ofType<QPrintDialog>(), {[&pdf](QWidget *w) { answerPrintDialog(w, QString(), pdf); }});
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Print"))));
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 15000);
    const QSizeF size = pdfPointSize(pdf);
    QVERIFY2(qAbs(size.width() - 842) < 2 && qAbs(size.height() - 595) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    const QPointF at = wordAt(pdf, 1, QStringLiteral("Quornel"));
    const qreal mm = 72 / 25.4;
    // The paragraph starts the body's own 8 px (6 pt) in, below the heading.
    QVERIFY2(qAbs(at.x() - (40 * mm + 6)) < 2 && at.y() > 30 * mm && at.y() < 60 * mm,
             qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));
}

void TestBrowserPrint::shownPdf_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QList<QStringList>>("printed"); // text each page of the file has
    QTest::addColumn<QStringList>("absent");         // text no page has
    QTest::addColumn<QSizeF>("points");

    const QList<QStringList> report{{"REPORTTEXT one"}, {"REPORTTEXT two"}};
    // Chromium's way: the host page, the document's first page in the frame's box, no viewer.
    const QList<QStringList> host{{"HOSTTEXT heading", "REPORTTEXT one", "HOSTTEXT after"}};
    const QStringList viewer{"report.pdf", "1 / 2", "PDF:"};
    QTest::newRow("PDF in the main window") << "/report.pdf" << false << report << QStringList() << QSizeF(420, 595);
    QTest::newRow("PDF in a popup") << "/pdf-opener" << true << report << QStringList() << QSizeF(420, 595);
    QTest::newRow("PDF in a frame of a page") << "/pdf-frame" << false << host << viewer << QSizeF(595, 842);
    QTest::newRow("PDF in the main window, signed in")
        << "/sign-in/report.pdf" << false << report << QStringList() << QSizeF(420, 595);
    QTest::newRow("PDF in a frame of a page, signed in")
        << "/sign-in/frame" << false << host << viewer << QSizeF(595, 842);
}

// A PDF the engine's viewer shows prints as the document itself: its own pages and paper, its
// text as text, through the same preview and printer, fetched as the page fetched it (its
// session cookie); a page holding one in a frame prints as the page, with the document's first
// page in the frame's box.
void TestBrowserPrint::shownPdf()
{
    QFETCH(QString, address);
    QFETCH(bool, popup);
    QFETCH(QList<QStringList>, printed);
    QFETCH(QStringList, absent);
    QFETCH(QSizeF, points);

    auto form = BrowserFixture::openMainWindow(m_server.url(address));
    QVERIFY(form);
    TEmbeddedWB *browser = form->WebBrowser();
    if (popup) {
        DesktopTools::click(BrowserFixture::centreOf(browser));
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 15000);
        browser = popups().first()->WebBrowser();
        QTRY_VERIFY_WITH_TIMEOUT(popups().first()->isActiveWindow(), 15000);
    }
    // The viewer is up once the document says what it is.
    QTRY_VERIFY_WITH_TIMEOUT(!BrowserFixture::evaluate(browser->page(), QStringLiteral("document.contentType")).toString().isEmpty(),
                             15000);
    BrowserFixture::evaluate(browser->page(), QStringLiteral("document.readyState"));
    // The session cookie is out of the page's reach: only the browser sends it.
    QVERIFY(!BrowserFixture::evaluate(browser->page(), QStringLiteral("document.cookie")).toString().contains(QStringLiteral("s3cret")));
    TPrintHandler *handler = printHandler(browser);
    DesktopTools::key(QStringLiteral("ctrl+p"));
    QTRY_VERIFY_WITH_TIMEOUT(handler->preview() && handler->preview()->isVisible(), 15000);
    QPointer<TForm_PrintPreview> preview = handler->preview();
    QTRY_VERIFY2_WITH_TIMEOUT(preview->pageCount() > 0 && !preview->isLayingOut(), qPrintable(statusOf(preview)), 30000);
    QCOMPARE(preview->pageCount(), int(printed.size()));

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("shown.pdf"));
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[&pdf](QWidget *w) { answerPrintDialog(w, QString(), pdf); }});
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Print"))));
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 15000);
    QCOMPARE(pdfPages(pdf), int(printed.size()));
    const QSizeF size = pdfPointSize(pdf);
    QVERIFY2(qAbs(size.width() - points.width()) < 2 && qAbs(size.height() - points.height()) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    for (int i = 0; i < printed.size(); ++i) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(i + 1), QStringLiteral("-l"),
                                                 QString::number(i + 1), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &wanted : printed.at(i))
            QVERIFY2(page.contains(wanted), qPrintable(wanted + QStringLiteral(" not in: ") + page));
        for (const QString &unwanted : absent)
            QVERIFY2(!page.contains(unwanted), qPrintable(unwanted + QStringLiteral(" in: ") + page));
    }
    // The document's text is not only in the file but seen where it stands: dark on the page.
    const QPointF word = wordAt(pdf, 1, QStringLiteral("REPORTTEXT"));
    QVERIFY(word.x() >= 0);
    const QImage image = firstPageImage(pdf, 72, out.path());
    QVERIFY(!image.isNull());
    int dark = 0;
    for (int y = int(word.y()); y < qMin(image.height(), int(word.y()) + 20); ++y)
        for (int x = int(word.x()); x < qMin(image.width(), int(word.x()) + 120); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    QVERIFY2(dark > 20, qPrintable(QStringLiteral("%1 dark pixels at the document's text").arg(dark)));
    qDeleteAll(popups());
}

// Ctrl+S on a PDF the viewer shows saves the document, through the program's save question.
void TestBrowserPrint::saveShownPdf()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/report.pdf")));
    QVERIFY(form);
    QTRY_COMPARE_WITH_TIMEOUT(BrowserFixture::evaluate(form->WebBrowser()->page(), QStringLiteral("document.contentType")).toString(),
                              QStringLiteral("application/pdf"), 15000);
    QTemporaryDir out;
    const QString saved = out.filePath(QStringLiteral("report.pdf"));
    WindowDriver driver;
    driver.answer([](QWidget *w) { return w->objectName() == QLatin1String("SaveDialog_Download"); },
                  {[&saved](QWidget *w) {
                      auto *name = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                      QVERIFY(name);
                      name->setFocus();
                      name->selectAll();
                      QTest::keyClicks(name, saved);
                      DesktopTools::key(QStringLiteral("Return"));
                  }});
    DesktopTools::key(QStringLiteral("ctrl+s"));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() == m_reportPdf.size(), 30000);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_reportPdf);
    TDownloadManager *downloads = form->WebBrowser()->browserProfile()->downloads();
    if (downloads->progressWindow())
        downloads->progressWindow()->close();
}

void TestBrowserPrint::pageRules_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<QPointF>("first");  // where the text starts on page 1 (pt, from the top left)
    QTest::addColumn<QPointF>("second"); // and on page 2
    QTest::addColumn<QString>("paper");  // what the preview's boxes say
    QTest::addColumn<QSizeF>("points");

    const qreal mm = 72 / 25.4;
    QTest::newRow("none: the program's 10 mm")
        << QByteArray() << QPointF(10 * mm, 10 * mm) << QPointF(10 * mm, 10 * mm) << "A4 纵向" << QSizeF(595, 842);
    QTest::newRow("@page margins")
        << QByteArray("@page { margin: 25mm 40mm }") << QPointF(40 * mm, 25 * mm) << QPointF(40 * mm, 25 * mm)
        << "A4 纵向" << QSizeF(595, 842);
    QTest::newRow("@page margins, :first taller")
        << QByteArray("@page { margin: 1in 30mm } @page :first { margin-top: 50mm }") << QPointF(30 * mm, 50 * mm)
        << QPointF(30 * mm, 25.4 * mm) << "A4 纵向" << QSizeF(595, 842);
    QTest::newRow("@page size: A4 landscape")
        << QByteArray("@page { size: A4 landscape }") << QPointF(10 * mm, 10 * mm) << QPointF(10 * mm, 10 * mm)
        << "A4 横向" << QSizeF(842, 595);
    QTest::newRow("@page in @media print, size A5")
        << QByteArray("@media print { @page { size: A5; margin: 20mm } }") << QPointF(20 * mm, 20 * mm)
        << QPointF(20 * mm, 20 * mm) << "A5 纵向" << QSizeF(420, 595);
}

// A page's own @page rules count as browsers count them: its margins and size win over the
// program's defaults, the preview's boxes say what will print, and the file has it.
void TestBrowserPrint::pageRules()
{
    QFETCH(QByteArray, style);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    QFETCH(QString, paper);
    QFETCH(QSizeF, points);

    m_server.route("/page-rules", "<!doctype html><title>rules</title><style>body { margin: 0 } p { margin: 0 }" + style
                                      + "</style><p>FIRSTPAGE</p><p style='break-before: page'>SECONDPAGE</p>");
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/page-rules")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut() && preview->pagesShown() > 0, 15000);
    const QString boxes = preview->findChild<QComboBox *>(QStringLiteral("ComboBox_Paper"))->currentText() + u' '
                          + preview->findChild<QComboBox *>(QStringLiteral("ComboBox_Orientation"))->currentText();
    QCOMPARE(boxes, paper);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("rules.pdf"));
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[&pdf](QWidget *w) { answerPrintDialog(w, QString(), pdf); }});
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Print"))));
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 15000);
    QCOMPARE(pdfPages(pdf), 2);
    const QSizeF size = pdfPointSize(pdf);
    QVERIFY2(qAbs(size.width() - points.width()) < 2 && qAbs(size.height() - points.height()) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // Within a point and a half: the text's own box starts a little inside its line.
    for (const auto &[page, word, at] : {std::tuple(1, QStringLiteral("FIRSTPAGE"), first),
                                         std::tuple(2, QStringLiteral("SECONDPAGE"), second)}) {
        const QPointF found = wordAt(pdf, page, word);
        QVERIFY2(qAbs(found.x() - at.x()) < 1.5 && qAbs(found.y() - at.y()) < 4,
                 qPrintable(QStringLiteral("%1 at %2, %3 (expected %4, %5)")
                                .arg(word).arg(found.x()).arg(found.y()).arg(at.x()).arg(at.y())));
    }
}

void TestBrowserPrint::enterPrints_data()
{
    QTest::addColumn<QString>("box"); // the combo box changed by the arrow keys first, or none

    QTest::newRow("as opened") << QString();
    QTest::newRow("after 纸张 by the arrow keys") << "ComboBox_Paper";
    QTest::newRow("after 方向 by the arrow keys") << "ComboBox_Orientation";
}

// Enter in the preview opens the print dialog, never closes the preview: 打印… is the default
// button and has the keyboard once the pages are shown, and a choice made with the arrow keys
// keeps the keyboard where it is while the pages are laid out again.
void TestBrowserPrint::enterPrints()
{
    QFETCH(QString, box);

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    QTRY_VERIFY(preview->isActiveWindow());
    QWidget *expected = preview->findChild<QPushButton *>(QStringLiteral("Button_Print"));
    QCOMPARE(QApplication::focusWidget(), expected);
    if (!box.isEmpty()) {
        auto *combo = preview->findChild<QComboBox *>(box);
        combo->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), combo);
        DesktopTools::key(QStringLiteral("Down"));
        QTRY_COMPARE(combo->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut() && preview->pagesShown() > 0, 15000);
        QCOMPARE(QApplication::focusWidget(), combo);
        expected = combo;
    }

    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[](QWidget *) { DesktopTools::key(QStringLiteral("Escape")); }});
    DesktopTools::key(QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && !qobject_cast<QPrintDialog *>(QApplication::activeWindow()),
                             15000);
    // Cancelled: the preview is still there, the keyboard where the user left it; Esc closes.
    QVERIFY(preview && preview->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!preview);
}

// A preview closed while the engine lays out other paper, and opened again at once, starts with
// its notice and shows only the pages laid out for it.
void TestBrowserPrint::reopenedDuringLayout()
{
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print-long")));
    QVERIFY(form);
    TPrintHandler *handler = printHandler(form->WebBrowser());
    QPointer<TForm_PrintPreview> first = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(!first->isLayingOut(), 30000);
    choose(first->findChild<QComboBox *>(QStringLiteral("ComboBox_Orientation")), QStringLiteral("横向"));
    // The engine has the landscape request (it is sent once the page's renderer has answered).
    QTRY_VERIFY_WITH_TIMEOUT(handler->isMakingPdf(), 15000);
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!first);
    DesktopTools::key(QStringLiteral("ctrl+p"));
    QTRY_VERIFY_WITH_TIMEOUT(handler->preview() && handler->preview()->isVisible(), 15000);
    QPointer<TForm_PrintPreview> second = handler->preview();

    // Until its own pages are in, nothing but the notice; then portrait pages, as it was opened.
    bool wrong = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (second && second->pageCount() > 0 && second->documentLayout().orientation() != QPageLayout::Portrait)
            wrong = true;
    });
    watch.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(second && !second->isLayingOut() && second->pagesShown() > 0, 60000);
    QVERIFY(!wrong);
    QCOMPARE(second->documentLayout().orientation(), QPageLayout::Portrait);
    QCOMPARE(second->pageCount(), 120);
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!second);
}

void TestBrowserPrint::printOptions_data()
{
    QTest::addColumn<int>("pageSet");   // the print dialog's page set: 0 all, 1 odd, 2 even
    QTest::addColumn<bool>("reversed"); // its "print last page first"
    QTest::addColumn<QList<int>>("printed");

    QTest::newRow("odd pages") << 1 << false << QList<int>{1, 3};
    QTest::newRow("even pages") << 2 << false << QList<int>{2};
    QTest::newRow("all, last page first") << 0 << true << QList<int>{3, 2, 1};
    QTest::newRow("odd pages, last page first") << 1 << true << QList<int>{3, 1};
}

// What the print dialog offers reaches the printer: the page set and the reversed order come out
// of the printer as chosen.
void TestBrowserPrint::printOptions()
{
    QFETCH(int, pageSet);
    QFETCH(bool, reversed);
    QFETCH(QList<int>, printed);
    if (!m_cupsUp)
        QSKIP(qPrintable(QStringLiteral("no print server of the test's own: ") + m_cups.why()));

    for (const QFileInfo &old : QDir(m_cups.outputDir()).entryInfoList(QDir::Files))
        QFile::remove(old.filePath());
    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[&](QWidget *w) {
                      auto *printers = w->findChild<QComboBox *>(QStringLiteral("printers"));
                      printers->setCurrentIndex(printers->findText(Queue));
                      auto *set = w->findChild<QComboBox *>(QStringLiteral("pageSetCombo"));
                      auto *reverse = w->findChild<QCheckBox *>(QStringLiteral("reverse"));
                      QVERIFY(set && reverse);
                      // Offered once the server has told about the printer picked.
                      QTRY_VERIFY_WITH_TIMEOUT(set->isEnabled() && reverse->isEnabled(), 15000);
                      set->setCurrentIndex(pageSet);
                      reverse->setChecked(reversed);
                      DesktopTools::key(QStringLiteral("Return"));
                  }});
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Print"))));
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 30000);

    auto outputs = [this] { return QDir(m_cups.outputDir()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files); };
    QTRY_VERIFY_WITH_TIMEOUT(!outputs().isEmpty(), 60000);
    const QString out = outputs().first().filePath();
    // cups-pdf writes the file as it goes: it is complete once pdfinfo can read it.
    QTRY_VERIFY_WITH_TIMEOUT(pdfPages(out) >= int(printed.size()), 30000);
    // The pages with text, in the order they came out (a blank page may pad an odd count).
    QList<int> found;
    auto pages = QRegularExpression(QStringLiteral("Print test page (\\d)")).globalMatch(poppler(QStringLiteral("pdftotext"), out));
    while (pages.hasNext())
        found.append(pages.next().captured(1).toInt());
    QCOMPARE(found, printed);
}

void TestBrowserPrint::printerPaper_data()
{
    QTest::addColumn<QString>("chosen"); // paper chosen in the preview first, or none
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QSizeF>("points"); // the paper the job is laid out for

    QTest::newRow("A4 queue") << QString() << Queue << QSizeF(595, 842);
    QTest::newRow("Letter queue, paper left as it was") << QString() << LetterQueue << QSizeF(612, 792);
    QTest::newRow("Letter queue, A5 chosen in the preview") << "A5" << LetterQueue << QSizeF(420, 595);
}

// What prints is what was previewed: a printer whose own paper differs from the preview's gets
// the pages laid out again for its paper, shown in the preview before they go, unless the user
// chose the paper in the preview; then that paper is what is sent.
void TestBrowserPrint::printerPaper()
{
    QFETCH(QString, chosen);
    QFETCH(QString, queue);
    QFETCH(QSizeF, points);
    if (!m_cupsUp)
        QSKIP(qPrintable(QStringLiteral("no print server of the test's own: ") + m_cups.why()));

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    if (!chosen.isEmpty())
        choose(preview->findChild<QComboBox *>(QStringLiteral("ComboBox_Paper")), chosen);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLayingOut() && preview->pagesShown() > 0, 15000);
    const QStringList before = QDir(m_cups.spoolDir()).entryList({QStringLiteral("d*")}, QDir::Files);

    // The pages on the screen when the job leaves.
    QSizeF shown;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (preview && statusOf(preview).contains(QStringLiteral("正在发送")))
            shown = preview->documentLayout().fullRectPoints().size();
    });
    watch.start(5);
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[&](QWidget *w) { answerPrintDialog(w, queue, QString()); }});
    DesktopTools::click(BrowserFixture::centreOf(preview->findChild<QPushButton *>(QStringLiteral("Button_Print"))));
    QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 30000);
    QVERIFY2(qAbs(shown.width() - points.width()) < 2 && qAbs(shown.height() - points.height()) < 2,
             qPrintable(QStringLiteral("shown %1 x %2").arg(shown.width()).arg(shown.height())));

    // The job as the printer got it: laid out for that paper.
    QStringList jobs;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(jobs = QDir(m_cups.spoolDir()).entryList({QStringLiteral("d*")}, QDir::Files)).isEmpty() && jobs != before, 30000);
    for (const QString &old : before)
        jobs.removeAll(old);
    QCOMPARE(jobs.size(), 1);
    const QSizeF size = pdfPointSize(QDir(m_cups.spoolDir()).filePath(jobs.first()));
    QVERIFY2(qAbs(size.width() - points.width()) < 2 && qAbs(size.height() - points.height()) < 2,
             qPrintable(QStringLiteral("job %1 x %2").arg(size.width()).arg(size.height())));
}

// What waits for the print server at its socket: connections it has not taken (the listening
// socket's queue) and bytes of requests it has not read (its end of each connection).
int waitingForServer(const QString &socket)
{
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-xanH")});
    if (!ss.waitForFinished(10000))
        return -1;
    int waiting = 0;
    for (const QString &line : QString::fromUtf8(ss.readAllStandardOutput()).split(u'\n')) {
        const QStringList fields = line.simplified().split(u' ');
        // u_str STATE Recv-Q Send-Q LOCAL PORT PEER PORT: the server's end has the path as its local address.
        if (fields.size() > 4 && fields.at(4) == socket)
            waiting += fields.at(2).toInt();
    }
    return waiting;
}

void TestBrowserPrint::stalledServerEndedBySigterm_data()
{
    QTest::addColumn<QString>("stalledAt"); // the preview's question to the server, or the job on its way

    QTest::newRow("the preview asking") << "preview";
    QTest::newRow("a job on its way") << "job";
}

// The program as a process, its print server stalled while its preview asks it or while a job
// goes to it: SIGTERM still ends it as it does otherwise, at once (it would wait in libcups on the
// GUI thread for as long as the server does, or for the job's worker, up to its 30 s bound).
void TestBrowserPrint::stalledServerEndedBySigterm()
{
    QFETCH(QString, stalledAt);
    if (!m_cupsUp)
        QSKIP(qPrintable(QStringLiteral("no print server of the test's own: ") + m_cups.why()));
    if (QStandardPaths::findExecutable(QStringLiteral("ss")).isEmpty())
        QSKIP("ss (iproute2) is not installed: the server's queue cannot be read");
    const bool job = stalledAt == QLatin1String("job");
    // The job goes through a proxy that stops passing it on: the server seen by the program stalls
    // in the middle of the job, after it answered the print dialog.
    QTemporaryDir proxyDir;
    StallingProxy proxy(m_cups.socketPath(), "print view");
    AppProcess app;
    if (job) {
        QVERIFY(proxy.listen(proxyDir.filePath(QStringLiteral("cups.sock"))));
        app.changeEnvironment(QStringLiteral("CUPS_SERVER"), proxyDir.filePath(QStringLiteral("cups.sock")));
        app.changeEnvironment(QStringLiteral("PRINTER"), Queue);
    }
    // A report that prints itself once loaded: its preview comes up by itself.
    QVERIFY(app.start(m_server.url(QStringLiteral("/print-view"))));
    const QString mainWindow = app.waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());
    const QString previewWindow = app.waitForWindowTitled(QStringLiteral("打印预览"), 30000);
    QVERIFY(!previewWindow.isEmpty());
    DesktopTools::activateWindow(previewWindow);
    const auto resumed = qScopeGuard([this] { m_cups.resume(); });
    if (job) {
        // Enter is 打印…, and in the print dialog Print.
        DesktopTools::key(QStringLiteral("Return"));
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = [&] {
                                      for (const QString &w : app.windows())
                                          if (w != mainWindow && w != previewWindow)
                                              return w;
                                      return QString();
                                  }()).isEmpty(),
                                 30000);
        DesktopTools::activateWindow(dialog);
        DesktopTools::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(proxy.stalled(), 30000);
    } else {
        m_cups.pause();
        const int before = waitingForServer(m_cups.socketPath());
        QVERIFY(before >= 0);
        // Enter is 打印…: the preview asks the server, which reads nothing any more.
        DesktopTools::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(waitingForServer(m_cups.socketPath()) > before, 30000);
    }
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(app.pid()), SIGTERM), 0);
    QVERIFY2(app.process().waitForFinished(30000), "the program did not end");
    qInfo("ended %lld ms after SIGTERM", ending.elapsed());
    QCOMPARE(app.process().exitCode(), 0);
}

void TestBrowserPrint::stalledServer_data()
{
    QTest::addColumn<QString>("stalledAt"); // the preview's 打印…, or the print dialog's Print
    QTest::addColumn<QString>("then");      // what the user does while the server does not answer

    QTest::newRow("打印…, then Esc") << "preview" << "escape";
    QTest::newRow("打印…, then to a file") << "preview" << "file";
    QTest::newRow("打印…, then wait") << "preview" << "wait";
    QTest::newRow("the dialog's Print, then wait") << "dialog" << "wait";
    // Qt's dialog asks the server itself, on the GUI thread, for the printer picked.
    QTest::newRow("another printer in the dialog, then Esc") << "switch" << "escape";
    QTest::newRow("another printer in the dialog, then wait") << "switch" << "wait";
}

// A print server that has stopped answering never freezes the window: the user is told, and can
// close the preview, save the pages as a file, or wait until the server answers again.
void TestBrowserPrint::stalledServer()
{
    QFETCH(QString, stalledAt);
    QFETCH(QString, then);
    if (!m_cupsUp)
        QSKIP(qPrintable(QStringLiteral("no print server of the test's own: ") + m_cups.why()));

    auto form = BrowserFixture::openMainWindow(m_server.url(QStringLiteral("/print")));
    QVERIFY(form);
    QPointer<TForm_PrintPreview> preview = openPreview(QStringLiteral("ctrl+p"), form.get());
    QVERIFY(preview);
    auto *print = preview->findChild<QPushButton *>(QStringLiteral("Button_Print"));
    QTRY_VERIFY(print->isEnabled());
    const auto resumed = qScopeGuard([this] { m_cups.resume(); });
    const int jobsBefore = int(QDir(m_cups.spoolDir()).entryList({QStringLiteral("d*")}, QDir::Files).size());

    // The window's own timers go on: the longest time between two ticks is how long it stood still.
    QElapsedTimer sinceTick;
    qint64 longestStill = 0;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        longestStill = qMax(longestStill, sinceTick.elapsed());
        sinceTick.start();
    });

    // Whether the GUI thread was ever held waiting on the server long enough for the guard to
    // cut it loose: the printer picked is asked for off the GUI thread, so never.
    int guiThreadFreed = 0;
    auto *server = preview->findChild<TPrintServer *>();
    QVERIFY(server);
    connect(server, &TPrintServer::guiThreadFreed, this, [&guiThreadFreed] { ++guiThreadFreed; });

    QPointer<QWidget> dialog;
    WindowDriver driver;
    driver.answer(WindowDriver::ofType<QPrintDialog>(), {[&](QWidget *w) {
                      dialog = w;
                      if (stalledAt == QLatin1String("switch")) {
                          // The keyboard on the printer box, then the next of the server's printers.
                          auto *printers = w->findChild<QComboBox *>(QStringLiteral("printers"));
                          QVERIFY(printers);
                          const int from = printers->currentIndex();
                          const QString other = printers->currentText() == Queue ? LetterQueue : Queue;
                          const int to = printers->findText(other);
                          QVERIFY2(to >= 0 && qAbs(to - from) == 1, qPrintable(other));
                          printers->setFocus();
                          QTRY_VERIFY(printers->hasFocus());
                          m_cups.pause();
                          ticker.start(100);
                          sinceTick.start();
                          DesktopTools::key(to > from ? QStringLiteral("Down") : QStringLiteral("Up"));
                          QTRY_COMPARE_WITH_TIMEOUT(printers->currentIndex(), to, 30000);
                      } else if (stalledAt == QLatin1String("dialog")) {
                          auto *printers = w->findChild<QComboBox *>(QStringLiteral("printers"));
                          printers->setCurrentIndex(printers->findText(Queue));
                          m_cups.pause();
                          DesktopTools::key(QStringLiteral("Return"));
                      } else {
                          answerPrintDialog(w, Queue, QString());
                      }
                  }});
    if (stalledAt == QLatin1String("preview"))
        m_cups.pause();
    DesktopTools::click(BrowserFixture::centreOf(print));

    // Told within the bound, in the window that waits; the program goes on meanwhile.
    auto told = [&] {
        if (stalledAt == QLatin1String("preview"))
            return statusOf(preview).contains(QStringLiteral("打印服务没有响应"));
        const auto *note = dialog ? dialog->findChild<QLabel *>(QStringLiteral("Label_PrintServer")) : nullptr;
        return note && note->isVisible() && note->text().contains(QStringLiteral("打印服务没有响应"));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(told(), qPrintable(statusOf(preview)), 30000);
    if (stalledAt == QLatin1String("switch")) {
        const int told = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks > told + 5, 15000);
        qInfo("the window stood still for at most %lld ms with the print server stopped", longestStill);
        QCOMPARE(guiThreadFreed, 0);
    }
    QCOMPARE(BrowserFixture::evaluate(form->WebBrowser()->page(), QStringLiteral("6 * 7")).toInt(), 42);
    if (stalledAt == QLatin1String("preview"))
        QCOMPARE(driver.shown(), 0);

    if (then == QLatin1String("escape")) {
        if (dialog) {
            DesktopTools::key(QStringLiteral("Escape"));
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(preview->isActiveWindow(), 15000);
        }
        DesktopTools::key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!preview, 15000);
    } else if (then == QLatin1String("file")) {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("stalled.pdf"));
        WindowDriver save;
        save.answer([](QWidget *w) { return w->objectName() == QLatin1String("SaveDialog_Print"); },
                    {[&pdf](QWidget *w) {
                        auto *name = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                        QVERIFY(name);
                        // The page's title, as the print dialog offers it.
                        QCOMPARE(name->text(), QStringLiteral("print.pdf"));
                        name->setFocus();
                        name->selectAll();
                        QTest::keyClicks(name, pdf);
                        DesktopTools::key(QStringLiteral("Return"));
                    }});
        auto *toFile = preview->findChild<QPushButton *>(QStringLiteral("Button_ToFile"));
        QVERIFY(toFile && toFile->isVisible() && toFile->isEnabled());
        DesktopTools::click(BrowserFixture::centreOf(toFile));
        QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 15000);
        QCOMPARE(pdfPages(pdf), 3);
    } else {
        // The server answers again: the print goes on where it waited, and the job arrives.
        m_cups.resume();
        if (stalledAt == QLatin1String("switch")) {
            const auto *note = dialog->findChild<QLabel *>(QStringLiteral("Label_PrintServer"));
            QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 30000);
            QVERIFY(dialog->isActiveWindow());
            DesktopTools::key(QStringLiteral("Return"));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(!preview, qPrintable(statusOf(preview)), 60000);
        QCOMPARE(driver.shown(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(int(QDir(m_cups.spoolDir()).entryList({QStringLiteral("d*")}, QDir::Files).size()),
                                  jobsBefore + 1, 30000);
    }
}

void TestBrowserPrint::cleanupTestCase()
{
    // A popup the last row left goes before the server does.
    qDeleteAll(popups());
}

QUORNEL_TEST_MAIN(TestBrowserPrint)
#include "tst_browser_print.moc"

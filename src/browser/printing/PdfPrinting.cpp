#include "PdfPrinting.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintEngine>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QString>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include "BrowserLog.h"
#include "TPrintServer.h"

#ifdef QUORNEL_CUPS
#include <cups/cups.h>
#endif

QString WritePdfFile(const QByteArray &pdf, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return QStringLiteral("无法写入文件 %1：%2").arg(fileName, file.errorString());
    return QString();
}

namespace {

// For systems that take no PDF: each page as a picture at the printer's own resolution.
[[maybe_unused]] QString drawPages(const QByteArray &pdf, QPrinter *printer)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return QStringLiteral("无法准备打印：%1").arg(file.errorString());
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() == 0)
        return QStringLiteral("无法准备打印。");
    printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printer))
        return QStringLiteral("无法开始打印。");
    const qreal dotsPerPoint = printer->resolution() / 72.0;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !printer->newPage())
            return QStringLiteral("打印中断。");
        const QSizeF points = document.pagePointSize(i);
        const QImage image = document.render(i, (points * dotsPerPoint).toSize());
        painter.drawImage(QRectF(QPointF(0, 0), points * dotsPerPoint), image);
    }
    return painter.end() ? QString() : QStringLiteral("打印失败。");
}

#ifdef QUORNEL_CUPS
struct CupsJob
{
    QByteArray printer;
    QByteArray instance;
    QByteArray title;
    QByteArray pdf;
    QList<QPair<QByteArray, QByteArray>> options;
};

CupsJob cupsJobFor(const QByteArray &pdf, const QPrinter *printer)
{
    CupsJob job;
    const QStringList name = printer->printerName().split(u'/');
    job.printer = name.value(0).toUtf8();
    job.instance = name.value(1).toUtf8();
    job.title = printer->docName().toUtf8();
    job.pdf = pdf;
    auto add = [&job](const char *name, const QByteArray &value) { job.options.append({QByteArray(name), value}); };
    add("copies", QByteArray::number(printer->copyCount()));
    if (printer->copyCount() > 1)
        add("collate", printer->collateCopies() ? "true" : "false");
    const bool landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    switch (printer->duplex()) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        add("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    if (printer->colorMode() == QPrinter::GrayScale)
        add("print-color-mode", "monochrome");
    if (printer->pageOrder() == QPrinter::LastPageFirst)
        add("outputorder", "reverse");
    // What else the print dialog chose for CUPS (page set, banners, hold, priority): Qt keeps it
    // in its CUPS engine as name, value pairs under a key of its own.
    constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    if (QPrintEngine *engine = const_cast<QPrinter *>(printer)->printEngine()) {
        const QStringList chosen = engine->property(CupsOptionsKey).toStringList();
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
            job.options.append({chosen.at(i).toUtf8(), chosen.at(i + 1).toUtf8()});
    }
    // The pages are laid out for this paper already; the printer takes it from the tray.
    const QString media = printer->pageLayout().pageSize().key();
    if (!media.isEmpty())
        add("media", media.toUtf8());
    return job;
}

// A wait on the server longer than this gives the job up: the worker ends, and so can the program.
constexpr int ServerWaitMs = 30000;

int giveUp(http_t *, void *timedOut)
{
    *static_cast<bool *>(timedOut) = true;
    return 0;
}

// Runs on a worker thread: a slow or absent print server never holds up the window.
QString sendToCups(const CupsJob &job)
{
    // At the program's end this connection is shut down: the job is then lost, and the worker ends at once.
    http_t *http = TPrintServer::connectWorker(ServerWaitMs);
    if (!http)
        return QStringLiteral("打印机 %1 未接受打印任务：%2")
            .arg(QString::fromUtf8(job.printer), QString::fromUtf8(cupsLastErrorString()));
    bool timedOut = false;
    httpSetTimeout(http, ServerWaitMs / 1000.0, giveUp, &timedOut);
    const auto closed = qScopeGuard([http] { TPrintServer::closeWorker(http); });

    cups_option_t *options = nullptr;
    int count = 0;
    // The user's saved defaults for the queue first (lpoptions); what was chosen now wins.
    if (cups_dest_t *dest = cupsGetNamedDest(http, job.printer.constData(),
                                             job.instance.isEmpty() ? nullptr : job.instance.constData())) {
        for (int i = 0; i < dest->num_options; ++i)
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
        cupsFreeDests(1, dest);
    }
    for (const auto &[name, value] : job.options)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);

    QString error;
    const int id = cupsCreateJob(http, job.printer.constData(), job.title.constData(), count, options);
    if (id <= 0) {
        error = QString::fromUtf8(cupsLastErrorString());
    } else if (cupsStartDocument(http, job.printer.constData(), id, job.title.constData(),
                                 CUPS_FORMAT_PDF, 1)
                   != HTTP_STATUS_CONTINUE
               || cupsWriteRequestData(http, job.pdf.constData(), size_t(job.pdf.size()))
                      != HTTP_STATUS_CONTINUE
               || cupsFinishDocument(http, job.printer.constData()) != IPP_STATUS_OK) {
        error = QString::fromUtf8(cupsLastErrorString());
        if (!timedOut)
            cupsCancelJob2(http, job.printer.constData(), id, 0);
    }
    if (timedOut)
        error = QStringLiteral("打印服务没有响应");
    cupsFreeOptions(count, options);
    if (!error.isEmpty())
        return QStringLiteral("打印机 %1 未接受打印任务：%2").arg(QString::fromUtf8(job.printer), error);
    qCDebug(lcBrowser) << "print job" << id << "sent to" << job.printer << job.pdf.size() << "bytes";
    return QString();
}
#endif

} // namespace

void PrintPdf(const QByteArray &pdf, QPrinter *printer, QObject *context,
              const std::function<void(const QString &error)> &done)
{
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        done(WritePdfFile(pdf, printer->outputFileName()));
        return;
    }
#ifdef QUORNEL_CUPS
    QtConcurrent::run(sendToCups, cupsJobFor(pdf, printer)).then(context, done);
#else
    Q_UNUSED(context);
    done(drawPages(pdf, printer));
#endif
}

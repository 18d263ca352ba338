#include "TPrintHandler.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QPrinter>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

#include "BrowserLog.h"
#include "PageDialog.h"
#include "PageRules.h"
#include "PdfStamp.h"
#include "PdfPrinting.h"
#include "SafeFileName.h"
#include "TForm_PrintPreview.h"
#include "TOpenDialogs.h"
#include "TShownPdf.h"
#include "TUserInputWatch.h"

namespace {

// Longer than the engine takes for a long page; a wait that ends unanswered lets the window go.
constexpr int EngineWaitMs = 10000;

// How soon a renderer that was inside a print() of the page's own is asked again.
constexpr int PageBusyRetryMs = 200;

// The page's beforeprint, in every frame it can reach, before the engine is asked for the PDF; the
// answer comes once the page's listeners have returned.
const char BeforePrintSource[] = R"js((function dispatch(frame) {
    try {
        frame.dispatchEvent(new Event('beforeprint'));
        for (let i = 0; i < frame.frames.length; ++i)
            dispatch(frame.frames[i]);
    } catch (e) {
    }
})(window), 0)js";

} // namespace

TPrintHandler::TPrintHandler(QWebEngineView *view)
    : TViewPrinter(view)
    , m_view(view)
    , m_shownPdf(new TShownPdf(view->page(), this))
    , m_framePdfs(new TShownPdf(view->page(), this))
{
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, &TPrintHandler::rendererEnded);
    connect(m_shownPdf, &TShownPdf::done, this, &TPrintHandler::shownPdfRead);
    connect(m_framePdfs, &TShownPdf::framesRead, this, &TPrintHandler::framesRead);
    // What the user presses in the page lets it ask again.
    TUserInputWatch *input = TUserInputWatch::of(view->page());
    if (!input)
        input = new TUserInputWatch(view);
    connect(input, &TUserInputWatch::pressed, this, [this] {
        m_pageMayNotAsk = false;
        m_refusalLogged = false;
    });
    view->installEventFilter(this);
}

bool TPrintHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == m_view->window())
        waitForEngine(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

void TPrintHandler::waitForEngine(QWidget *window)
{
    // A window destroyed is a plain QWidget by the time it hides: no events may run for it then.
    if (!m_engineHolds || window->metaObject() == &QWidget::staticMetaObject)
        return;
    // The engine stops the whole program when it loses a page it is laying out for printing. The
    // window has gone from the screen; its page stays until the engine is done, a moment at most.
    QEventLoop loop;
    connect(this, &TPrintHandler::pdfMade, &loop, &QEventLoop::quit);
    QTimer::singleShot(EngineWaitMs, &loop, &QEventLoop::quit);
    QPointer<TOpenDialogs> owner = TOpenDialogs::of(m_view);
    if (owner)
        owner->waitBegins(TOpenDialogs::Wait::Printing);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (owner)
        owner->waitEnds(TOpenDialogs::Wait::Printing);
}

void TPrintHandler::pageAskedToPrint()
{
    ++m_pageAsked;
    if (m_pageMayNotAsk) {
        if (!std::exchange(m_refusalLogged, true))
            qCDebug(lcBrowser) << "print() refused: the user closed the preview and has not used the page since"
                               << m_view->url().toDisplayString() << "(further calls refused without a word)";
        return;
    }
    // The preview the page asked for is up already: the page does not bring it forward.
    if (m_preview)
        return;
    showPreview();
}

void TPrintHandler::showPreview()
{
    if (!TOpenDialogs::mayRaiseOver(m_view))
        return;
    if (m_preview) {
        m_preview->raise();
        m_preview->activateWindow();
        return;
    }
    // Its page must outlive the engine's work on it when the window closes (see waitForEngine).
    m_view->window()->installEventFilter(this);
    auto *preview = new TForm_PrintPreview(m_view->window());
    m_preview = preview;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setDocName(m_view->title().isEmpty() ? m_view->url().toDisplayString() : m_view->title());
    preview->setFileName(SafePrintName(m_view->title(), m_view->url()));
    connect(preview, &TForm_PrintPreview::layoutChanged, this, &TPrintHandler::layOut);
    connect(preview, &TForm_PrintPreview::printAccepted, this, &TPrintHandler::print);
    connect(preview, &TForm_PrintPreview::fileChosen, this, &TPrintHandler::printToFile);
    connect(preview, &QDialog::finished, this, &TPrintHandler::previewClosed);
    OpenPageDialog(preview, m_view);
    layOut();
}

void TPrintHandler::previewClosed()
{
    // The keyboard goes back to the window printed from, whichever window the desktop would pick.
    if (QWidget *window = m_view->window(); window->isVisible() && !window->isMinimized())
        window->activateWindow();
    m_pageMayNotAsk = true;
    m_layoutWaiting = false;
    m_sendWhenLaidOut = false;
    // Not sent yet (the renderer has not answered): then it is not sent at all, and the page is
    // given back as it was.
    if (m_making && !m_engineHolds) {
        m_readingFrames = false;
        restorePage();
        m_making = false;
        m_ready = PdfReady();
        ++m_pdfRun;
        Q_EMIT pdfMade();
    }
}

void TPrintHandler::layOut()
{
    if (!m_preview)
        return;
    m_preview->showComing();
    if (m_making || m_askingRules) {
        m_layoutWaiting = true;
        return;
    }
    if (m_preview->showsDocument()) {
        // A PDF document has its pages: nothing to lay out, only to read.
        if (m_preview->pdf().isEmpty())
            m_shownPdf->fetch();
        return;
    }
    if (!m_preview->pageRulesKnown()) {
        // A PDF shown by the viewer is printed as the document; a page's own @page margins count
        // unless the user chooses others: find out which first.
        m_askingRules = true;
        QPointer<TForm_PrintPreview> preview(m_preview);
        const QString script = QStringLiteral("(%1) ? {pdf: true} : %2").arg(TShownPdf::isPdfScript(), PageRulesScript());
        m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                      [self = QPointer<TPrintHandler>(this), preview](const QVariant &result) {
                                          if (!self)
                                              return;
                                          self->m_askingRules = false;
                                          self->m_layoutWaiting = false;
                                          if (preview) {
                                              if (result.toMap().value(QStringLiteral("pdf")).toBool())
                                                  preview->setShowsDocument();
                                              preview->setPageRules(PageRulesFrom(result));
                                          }
                                          self->layOut();
                                      });
        return;
    }
    const quint64 run = ++m_layoutRun;
    const QPageLayout layout = m_preview->pageLayout();
    // Laid out for this preview only: one opened meanwhile starts empty and waits for its own.
    QPointer<TForm_PrintPreview> preview(m_preview);
    makePdf(layout, {}, [this, run, layout, preview](const QByteArray &pdf) {
        if (!m_preview || m_preview != preview || run != m_layoutRun)
            return;
        if (pdf.isEmpty()) {
            m_sendWhenLaidOut = false;
            m_preview->showFailure(QStringLiteral("无法生成打印预览。"));
            return;
        }
        m_preview->showDocument(pdf, layout);
        if (m_sendWhenLaidOut) {
            m_sendWhenLaidOut = false;
            print();
        }
    });
}

void TPrintHandler::makePdf(const QPageLayout &layout, const QPageRanges &ranges, const PdfReady &ready)
{
    m_making = true;
    m_ready = ready;
    const quint64 run = ++m_pdfRun;
    // The engine takes one set of margins for all pages: a taller first-page margin is made by
    // moving the first page's content down, for this layout only.
    m_extraTop = m_preview ? m_preview->firstPageExtraTop() : 0;
    m_framesBack = false;
    m_readingFrames = false;
    m_frameDocuments.clear();
    // Chromium prints a PDF frame's document in the frame's box: without qpdf to draw it there,
    // the box names it.
    m_frameMark = TShownPdf::newFrameMark();
    QString prepare = TShownPdf::framesOutScript(m_frameMark, CanStampHeaderFooter());
    // Background graphics as the preview's switch says; a page's print-color-adjust: exact still counts.
    m_view->page()->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds,
                                             m_preview && m_preview->printsBackgrounds());
    m_header.reset();
    if (m_preview && m_preview->printsHeaderFooter())
        m_header = HeaderFooter{m_preview->openedAt(), m_preview->docName(), m_view->url().toDisplayString()};
    m_headerMargins = layout.margins(QPageLayout::Millimeter);
    if (m_extraTop > 0)
        prepare = FirstPageSpacerScript(m_extraTop) + u';' + prepare;
    // The page is prepared first; the engine is asked once that has run and the renderer is free.
    QPointer<TPrintHandler> self(this);
    m_view->page()->runJavaScript(prepare, QWebEngineScript::ApplicationWorld,
                                  [self, run, layout, ranges](const QVariant &framesOut) {
                                      if (!self || run != self->m_pdfRun || !self->m_making)
                                          return;
                                      self->m_framesBack = framesOut.toInt() > 0;
                                      if (!self->m_framesBack || !CanStampHeaderFooter())
                                          return self->sendWhenAnswering(run, layout, ranges);
                                      // The frames' documents first: a box whose document cannot be
                                      // read names it, and that must be in the page when it is laid out.
                                      self->m_readingFrames = true;
                                      self->m_waitingLayout = layout;
                                      self->m_waitingRanges = ranges;
                                      self->m_framePdfs->readFrames(self->m_frameMark);
                                  });
}

void TPrintHandler::framesRead(const QList<QByteArray> &pdfs)
{
    if (!m_readingFrames || !m_making)
        return;
    m_readingFrames = false;
    m_frameDocuments = pdfs;
    sendWhenAnswering(m_pdfRun, m_waitingLayout, m_waitingRanges);
}

void TPrintHandler::sendWhenAnswering(quint64 run, const QPageLayout &layout, const QPageRanges &ranges)
{
    // A renderer stuck in the page's script would hold the request for as long as it is stuck, and
    // one inside a print() of the page's own drops it unanswered: either way the engine would
    // still hold it when that renderer goes. The page's beforeprint, which may be stuck too, has
    // run when this answers.
    const quint64 askedBefore = m_pageAsked;
    QPointer<TPrintHandler> self(this);
    m_view->page()->runJavaScript(
        QString::fromLatin1(BeforePrintSource), QWebEngineScript::ApplicationWorld,
        [self, run, askedBefore, layout, ranges](const QVariant &answer) {
            // No answer: the page or its renderer is going (the engine calls back with nothing then).
            if (!answer.isValid() || !self || run != self->m_pdfRun || !self->m_making)
                return;
            if (self->m_pageAsked != askedBefore) {
                QTimer::singleShot(PageBusyRetryMs, self, [self, run, layout, ranges] {
                    if (self && run == self->m_pdfRun && self->m_making)
                        self->sendWhenAnswering(run, layout, ranges);
                });
                return;
            }
            self->m_engineHolds = true;
            // The engine calls back with nothing when the page goes first; by then this may be gone too.
            self->m_view->page()->printToPdf(
                [self, run](const QByteArray &pdf) {
                    if (self)
                        self->pdfArrived(run, pdf);
                },
                layout, ranges);
        });
}

void TPrintHandler::restorePage()
{
    if (m_extraTop > 0)
        m_view->page()->runJavaScript(RemoveFirstPageSpacerScript(), QWebEngineScript::ApplicationWorld);
    if (m_framesBack)
        m_view->page()->runJavaScript(TShownPdf::framesBackScript(), QWebEngineScript::ApplicationWorld);
    m_extraTop = 0;
    m_framesBack = false;
}

void TPrintHandler::pdfArrived(quint64 run, const QByteArray &enginePdf)
{
    // A request answered here already (its renderer went) may still be answered by the engine.
    if (run != m_pdfRun || !m_making)
        return;
    m_making = false;
    m_engineHolds = false;
    // The frames' documents where their boxes landed, then the headers and footers the engine
    // cannot draw: stamped onto its PDF, as text.
    QByteArray pdf = m_framesBack && !enginePdf.isEmpty() ? PlaceFramePdfs(enginePdf, m_frameMark, m_frameDocuments) : enginePdf;
    m_frameDocuments.clear();
    if (m_header && !pdf.isEmpty())
        pdf = StampHeaderFooter(pdf, *m_header, m_headerMargins.top(), m_headerMargins.bottom());
    restorePage();
    const PdfReady ready = std::exchange(m_ready, PdfReady());
    QPointer<TPrintHandler> self(this);
    Q_EMIT pdfMade();
    if (ready)
        ready(pdf);
    if (self && m_layoutWaiting) {
        m_layoutWaiting = false;
        layOut();
    }
}

void TPrintHandler::rendererEnded()
{
    // The engine drops the request with the renderer and never answers it; the page it had
    // prepared is gone with the renderer.
    m_extraTop = 0;
    m_framesBack = false;
    m_readingFrames = false;
    if (m_making)
        pdfArrived(m_pdfRun, QByteArray());
}

void TPrintHandler::print()
{
    if (!m_preview)
        return;
    QPrinter *printer = m_preview->printer();
    // The engine makes one PDF at a time: a layout on its way (a switch changed meanwhile) first.
    if (m_making || m_askingRules) {
        m_sendWhenLaidOut = true;
        return;
    }
    // Choosing a printer in the dialog puts that printer's own paper in. Unless the user chose
    // the paper here (or the page set it), the pages follow it, on the screen before they go.
    const QPageSize printerPaper = printer->pageLayout().pageSize();
    if (!m_preview->paperFixed() && printerPaper.isValid()
        && !printerPaper.isEquivalentTo(m_preview->pageLayout().pageSize())) {
        m_preview->followPaper(printerPaper);
        m_sendWhenLaidOut = true;
        layOut();
        return;
    }
    // What prints is what was previewed.
    printer->setPageLayout(m_preview->pageLayout());
    if (m_preview->showsDocument()) {
        // The document's own pages, as they are.
        m_preview->showSending();
        QPointer<TForm_PrintPreview> preview(m_preview);
        PrintPdf(m_preview->pdf(), printer, preview, [preview](const QString &error) {
            if (preview && error.isEmpty())
                preview->accept();
            else if (preview)
                preview->showFailure(error);
        });
        return;
    }
    m_preview->showSending();
    QPointer<TForm_PrintPreview> preview(m_preview);
    auto send = [preview, printer](const QByteArray &pdf) {
        if (!preview)
            return;
        if (pdf.isEmpty()) {
            preview->showFailure(QStringLiteral("无法生成打印内容。"));
            return;
        }
        PrintPdf(pdf, printer, preview, [preview](const QString &error) {
            if (!preview)
                return;
            if (error.isEmpty())
                preview->accept();
            else
                preview->showFailure(error);
        });
    };
    const QPageLayout layout = printer->pageLayout();
    const QPageRanges ranges = printer->printRange() == QPrinter::PageRange ? printer->pageRanges() : QPageRanges();
    // The pages shown are the pages printed, unless the print dialog asked for others.
    if (ranges.isEmpty() && layout.isEquivalentTo(m_preview->documentLayout()))
        send(m_preview->pdf());
    else
        makePdf(layout, ranges, send);
}

void TPrintHandler::printToFile(const QString &fileName)
{
    if (!m_preview || m_preview->pdf().isEmpty())
        return;
    // The pages shown, as they are: nothing here asks the print server.
    const QString error = WritePdfFile(m_preview->pdf(), fileName);
    if (error.isEmpty())
        m_preview->accept();
    else
        m_preview->showFailure(error);
}

void TPrintHandler::shownPdfRead(const QByteArray &pdf, const QString &error)
{
    if (!m_preview || !m_preview->showsDocument())
        return;
    if (!error.isEmpty()) {
        m_preview->showFailure(QStringLiteral("无法读取 PDF 文档：%1").arg(error));
        return;
    }
    m_preview->showDocument(pdf, m_preview->pageLayout());
}

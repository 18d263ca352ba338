#include "TPrintHandler.h"

#include <QAction>
#include <QChildEvent>
#include <QEventLoop>
#include <QTimer>
#include <QPrinter>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <utility>

#include "BrowserLog.h"
#include "PageDialog.h"
#include "PdfPrinting.h"
#include "TBrowserKeys.h"
#include "TForm_PrintPreview.h"
#include "TPageHold.h"

namespace {

// Longer than the engine takes for a long page; a wait that ends unanswered lets the window go.
constexpr int EngineWaitMs = 10000;

// How soon a renderer that was inside a print() of the page's own is asked again.
constexpr int PageBusyRetryMs = 200;

const QString PrintGuardScriptName = QStringLiteral("quornel-print-guard");

// The page's print() reaches the engine as the document's first call, or after a new click or key
// of the user's, never again from the page's own afterprint, beforeprint or timer. The engine
// answers every print() at once, and a page that prints again from its afterprint would
// otherwise loop inside its renderer thousands of times a second.
// The engine's own beforeprint goes to no listener of the page's: it comes while the engine holds
// the request, and a listener that never returns would hold it for good. The page gets its
// beforeprint just before, from BeforePrintSource.
const char PrintGuardSource[] = R"js((function () {
    const enginePrint = window.print;
    if (typeof enginePrint !== 'function')
        return;
    window.addEventListener('beforeprint', function (event) {
        if (event.isTrusted)
            event.stopImmediatePropagation();
    }, true);
    let inputs = 0;
    let printedAt = -1;
    for (const type of ['keydown', 'mousedown', 'touchstart'])
        window.addEventListener(type, function (event) { if (event.isTrusted) ++inputs; }, true);
    Object.defineProperty(window, 'print', {
        configurable: true, enumerable: true, writable: true,
        value: function print() {
            if (printedAt === inputs)
                return;
            printedAt = inputs;
            Reflect.apply(enginePrint, window, []);
        },
    });
})();)js";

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

QWebEngineScript printGuardScript()
{
    QWebEngineScript script;
    script.setName(PrintGuardScriptName);
    script.setSourceCode(QString::fromLatin1(PrintGuardSource));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own world: that is where its print() is.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

} // namespace

TPrintHandler::TPrintHandler(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    connect(view->page(), &QWebEnginePage::printRequested, this, &TPrintHandler::pageAskedToPrint);
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, &TPrintHandler::rendererEnded);
    // The profile's, not the page's: the engine gives those to every renderer as it starts, while
    // a page's own may reach a renderer it shares with other pages after its first document.
    QWebEngineScriptCollection &scripts = *view->page()->profile()->scripts();
    if (scripts.find(PrintGuardScriptName).isEmpty())
        scripts.insert(printGuardScript());
    connect(TBrowserKeys::addKeyAction(view, {QKeySequence(QKeySequence::Print)}), &QAction::triggered, this,
            &TPrintHandler::showPreview);
    // The engine puts the page in a child widget created later; the user's clicks and keys reach that.
    view->installEventFilter(this);
    for (QWidget *child : view->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool TPrintHandler::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        break;
    case QEvent::Hide:
        if (watched == m_view->window())
            waitForEngine(static_cast<QWidget *>(watched));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        m_pageMayNotAsk = false;
        m_refusalLogged = false;
        break;
    default:
        break;
    }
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
    loop.exec(QEventLoop::ExcludeUserInputEvents);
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
    if (TPageHold::active())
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
    preview->printer()->setDocName(m_view->title().isEmpty() ? m_view->url().toDisplayString() : m_view->title());
    connect(preview, &TForm_PrintPreview::layoutChanged, this, &TPrintHandler::layOut);
    connect(preview, &TForm_PrintPreview::printAccepted, this, &TPrintHandler::print);
    connect(preview, &QDialog::finished, this, &TPrintHandler::previewClosed);
    OpenPageDialog(preview, m_view);
    layOut();
}

void TPrintHandler::previewClosed()
{
    m_pageMayNotAsk = true;
    m_layoutWaiting = false;
    // Not sent yet (the renderer has not answered): then it is not sent at all.
    if (m_making && !m_engineHolds) {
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
    if (m_making) {
        m_layoutWaiting = true;
        return;
    }
    const quint64 run = ++m_layoutRun;
    const QPageLayout layout = m_preview->printer()->pageLayout();
    makePdf(layout, {}, [this, run, layout](const QByteArray &pdf) {
        if (!m_preview || run != m_layoutRun)
            return;
        if (pdf.isEmpty())
            m_preview->showFailure(QStringLiteral("无法生成打印预览。"));
        else
            m_preview->showDocument(pdf, layout);
    });
}

void TPrintHandler::makePdf(const QPageLayout &layout, const QPageRanges &ranges, const PdfReady &ready)
{
    m_making = true;
    m_ready = ready;
    sendWhenAnswering(++m_pdfRun, layout, ranges);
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

void TPrintHandler::pdfArrived(quint64 run, const QByteArray &pdf)
{
    // A request answered here already (its renderer went) may still be answered by the engine.
    if (run != m_pdfRun || !m_making)
        return;
    m_making = false;
    m_engineHolds = false;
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
    // The engine drops the request with the renderer and never answers it.
    if (m_making)
        pdfArrived(m_pdfRun, QByteArray());
}

void TPrintHandler::print()
{
    if (!m_preview)
        return;
    QPrinter *printer = m_preview->printer();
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

#pragma once

#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>

#include <functional>
#include <optional>

#include "PdfStamp.h"

#include "TForm_PrintPreview.h"
#include "TViewPrinter.h"

class QWebEngineView;
class TShownPdf;

// Printing one browser view (made by the printing plugin at the view's first print; TPrintCommands
// hands it the requests): window.print() and Ctrl+P open the print preview. The engine lays
// the page out as a PDF for the chosen paper; the preview shows that PDF and the printer gets it as
// it is. The preview and its dialogs are not waited on, so the window holding the view can close
// at any time; only when it hides while the engine still lays its page out for printing does one
// nested loop (user input excluded, registered with the window's TOpenDialogs) wait for the engine,
// at most 10 s, since the engine would end the program if the page went first.
//
// A page cannot trap its user with print(): once the user has closed a preview, the page's
// print() is ignored until the user clicks or types in the page again. Ctrl+P always works.
// Inside the page the same rule holds (a script at document creation): a print() goes to the
// engine only as the document's first or after a new click or key of the user's, so a page
// that prints again from its own afterprint or a timer costs nothing.
//
// The engine (Qt 6.4) holds each print request until the page's renderer takes it up, and ends the
// whole program when that renderer goes first (killed, out of memory, or reloaded from the
// unresponsive-page question). A request is therefore sent only to a renderer that has just
// answered and is not inside a print() of the page's own; one whose renderer goes is answered
// here as failed.
class TPrintHandler final : public TViewPrinter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrintHandler)

public:
    explicit TPrintHandler(QWebEngineView *view);

    // The user asked to print (Ctrl+P, or the program's own print command).
    void showPreview() override;
    void pageAskedToPrint() override;

    // The preview on screen; null when there is none.
    TForm_PrintPreview *preview() const { return m_preview; }
    QDialog *previewWindow() const override { return m_preview; }

    // The engine is laying the page out as a PDF; the page must not go before it is done.
    bool isMakingPdf() const override { return m_engineHolds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using PdfReady = std::function<void(const QByteArray &pdf)>;

    void layOut();
    void makePdf(const QPageLayout &layout, const QPageRanges &ranges, const PdfReady &ready);
    void sendWhenAnswering(quint64 run, const QPageLayout &layout, const QPageRanges &ranges);
    void pdfArrived(quint64 run, const QByteArray &enginePdf);
    // Takes back what was done to the page for its PDF (the first page's spacer, frames set aside).
    void restorePage();
    void rendererEnded();
    void print();
    void printToFile(const QString &fileName);
    void shownPdfRead(const QByteArray &pdf, const QString &error);
    void framesRead(const QList<QByteArray> &pdfs);
    void previewClosed();
    void waitForEngine(QWidget *window);

    QWebEngineView *m_view = nullptr;
    QPointer<TForm_PrintPreview> m_preview;
    TShownPdf *m_shownPdf = nullptr;
    // The documents of the page's PDF frames, drawn into its PDF where the frames stood.
    TShownPdf *m_framePdfs = nullptr;
    // The user closed a preview and has not clicked or typed in the page since.
    bool m_pageMayNotAsk = false;
    // Said once for each such time: a page may keep asking thousands of times a second.
    bool m_refusalLogged = false;
    // The page's print() calls so far, the refused ones included.
    quint64 m_pageAsked = 0;
    // One engine PDF at a time; a layout asked for meanwhile is made when it is done.
    bool m_making = false;
    // The engine has the request (the renderer answered just before it was sent).
    bool m_engineHolds = false;
    quint64 m_pdfRun = 0;
    PdfReady m_ready;
    // What the PDF on its way needs done to it, and to the page once it is made.
    qreal m_extraTop = 0;
    bool m_framesBack = false;
    // The mark the frames' boxes carry in the engine's PDF, and their documents once read.
    QString m_frameMark;
    QList<QByteArray> m_frameDocuments;
    // The frames' documents are being read; the engine is asked for this layout afterwards.
    bool m_readingFrames = false;
    QPageLayout m_waitingLayout;
    QPageRanges m_waitingRanges;
    std::optional<HeaderFooter> m_header;
    QMarginsF m_headerMargins;
    bool m_layoutWaiting = false;
    // The page's @page rules are being read for the preview.
    bool m_askingRules = false;
    // The pages are laid out again for the chosen printer's paper; they go once shown.
    bool m_sendWhenLaidOut = false;
    // Which lay-out the preview waits for: older ones that come in late are dropped.
    quint64 m_layoutRun = 0;
};

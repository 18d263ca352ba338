#pragma once

#include <QObject>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>

#include <functional>

#include "TForm_PrintPreview.h"

class QWebEngineView;
class TShownPdf;

// Printing one browser view: window.print() and Ctrl+P open the print preview. The engine lays
// the page out as a PDF for the chosen paper; the preview shows that PDF and the printer gets it as
// it is. Nothing here waits in a nested loop, so the window holding the view can close at any time.
//
// A page cannot trap its user with print(): once the user has closed a preview, the page's
// print() is ignored until the user clicks or types in the page again. Ctrl+P always works.
class TPrintHandler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrintHandler)

public:
    explicit TPrintHandler(QWebEngineView *view);

    // The user asked to print (Ctrl+P, or the program's own print command).
    void showPreview();

    // The preview on screen; null when there is none.
    TForm_PrintPreview *preview() const { return m_preview; }

    // The engine is laying the page out as a PDF; the page must not go before it is done.
    bool isMakingPdf() const { return m_making; }

Q_SIGNALS:
    void pdfMade();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using PdfReady = std::function<void(const QByteArray &pdf)>;

    void pageAskedToPrint();
    void layOut();
    void makePdf(const QPageLayout &layout, const QPageRanges &ranges, const PdfReady &ready);
    void print();
    void printToFile(const QString &fileName);
    void shownPdfRead(const QByteArray &pdf, const QString &error);
    void saveShownPdf();
    void previewClosed();
    void waitForEngine(QWidget *window);

    QWebEngineView *m_view = nullptr;
    QPointer<TForm_PrintPreview> m_preview;
    TShownPdf *m_shownPdf = nullptr;
    // The user closed a preview and has not clicked or typed in the page since.
    bool m_pageMayNotAsk = false;
    // One engine PDF at a time; a layout asked for meanwhile is made when it is done.
    bool m_making = false;
    bool m_layoutWaiting = false;
    // The page's @page rules are being read for the preview.
    bool m_askingRules = false;
    // The pages are laid out again for the chosen printer's paper; they go once shown.
    bool m_sendWhenLaidOut = false;
    // Which lay-out the preview waits for: older ones that come in late are dropped.
    quint64 m_layoutRun = 0;
};

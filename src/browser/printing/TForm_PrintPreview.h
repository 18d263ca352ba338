#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>

#include <memory>

#include "PageRules.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;
class TPrintServer;

namespace Ui {
class TForm_PrintPreview;
}

// The print preview: the pages drawn from the very PDF the engine made for the printer, so what
// is seen is what prints. It comes up at once and says the pages are on their way; paper,
// orientation and margins are chosen here (the page is laid out again for them), the printer in
// the print dialog its Print button opens. It only shows and asks: TPrintHandler does the work.
class TForm_PrintPreview final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_PrintPreview)

public:
    explicit TForm_PrintPreview(QWidget *parent);
    ~TForm_PrintPreview() override;

    // The paper, orientation and margins the pages are laid out for.
    QPageLayout pageLayout() const { return m_layout; }
    // The printer, copies and pages the print dialog chose; null before the print server first
    // answered (Qt's printer asks it on the GUI thread).
    QPrinter *printer() { return m_printer.get(); }
    void setDocName(const QString &name);
    QString docName() const { return m_docName; }
    // The name offered for printing to a file (SafePrintName), in place of Qt's own, which it
    // makes of the document's name.
    void setFileName(const QString &name) { m_fileName = name; }

    // The page's own @page rules: their margins count until the user chooses others.
    void setPageRules(const PageRules &rules);
    bool pageRulesKnown() const { return m_rulesKnown; }
    // The browsers' print switches: background graphics (off unless the page asks with
    // print-color-adjust: exact), headers and footers (on, where this build can stamp them).
    bool printsBackgrounds() const;
    bool printsHeaderFooter() const;
    // When the preview was opened: the date its headers show.
    QDateTime openedAt() const { return m_openedAt; }

    // The page shows a PDF document: its own pages are previewed and printed, as they are.
    void setShowsDocument();
    bool showsDocument() const { return m_showsDocument; }
    // The paper was chosen here, or by the page or document: a printer's own paper does not replace it.
    bool paperFixed() const { return m_paperChosen || m_pageSetsPaper || m_showsDocument; }
    // The pages are laid out again for the chosen printer's paper.
    void followPaper(const QPageSize &paper);
    // How much further down the first page's content starts (@page :first), in millimetres.
    qreal firstPageExtraTop() const;

    // The pages are being laid out for the printer's page layout.
    void showComing();
    // The engine's PDF, laid out for `layout`.
    void showDocument(const QByteArray &pdf, const QPageLayout &layout);
    // Something went wrong; the pages shown so far stay.
    void showFailure(const QString &text);
    // A job is on its way to the printer.
    void showSending();

    const QByteArray &pdf() const { return m_pdf; }
    QPageLayout documentLayout() const { return m_documentLayout; }
    int pageCount() const;
    // The pages for the current choices are still being laid out.
    bool isLayingOut() const { return m_busy; }
    // Pages drawn on the screen so far.
    int pagesShown() const { return m_pagesShown; }

Q_SIGNALS:
    // The user chose other paper, orientation or margins: the pages must be laid out again.
    void layoutChanged();
    // The user confirmed the print dialog: the printer holds where and how to print.
    void printAccepted();
    // The user chose to save the pages as a PDF file without the print dialog.
    void fileChosen(const QString &fileName);
    void pageShown(int page);

private:
    void paperChosen(int index);
    void orientationChosen(int index);
    void openPageSetup();
    void openPrintDialog();
    void serverAnswered(int state);
    void showNotAnswering();
    void makePrinter();
    // Where printing to a file offers to write: the name in the folder Qt's dialog would offer.
    QString offeredFile() const;
    void chooseFile();
    void openOver(QDialog *dialog);
    bool raiseOpenQuestion();
    void showLayoutInControls();
    void setBusy(bool busy);
    void documentReady();
    void goToPage(int page);
    void pageChanged(int page);
    void zoomChosen(int index);
    void zoomBy(int steps);
    qreal effectiveZoom() const;
    void showZoomInControls();
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<Ui::TForm_PrintPreview> ui;
    QPageLayout m_layout;
    QString m_docName;
    QString m_fileName;
    std::unique_ptr<QPrinter> m_printer;
    TPrintServer *m_server = nullptr;
    QByteArray m_pdf;
    QBuffer m_buffer;
    QPageLayout m_documentLayout;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_pages = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_coming = nullptr;
    QLabel *m_status = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QPushButton *m_previous = nullptr;
    QSpinBox *m_pageField = nullptr;
    QPushButton *m_next = nullptr;
    QComboBox *m_zoom = nullptr;
    QCheckBox *m_headers = nullptr;
    QCheckBox *m_backgrounds = nullptr;
    QDateTime m_openedAt;
    QPushButton *m_setup = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_toFile = nullptr;
    QPushButton *m_close = nullptr;
    int m_pagesShown = 0;
    bool m_busy = false;
    bool m_sending = false;
    // 打印… was pressed while the pages were being laid out.
    bool m_printWhenReady = false;
    QPointer<QDialog> m_over;
    // 打印… was pressed: the print dialog opens once the print server answers.
    bool m_dialogWanted = false;
    // The guard cut a question of Qt's to the server loose: asked again until it answers.
    bool m_serverDown = false;
    // The user chose the paper here: the default printer's paper no longer replaces it.
    bool m_paperChosen = false;
    bool m_marginsChosen = false;
    PageRules m_rules;
    bool m_rulesKnown = false;
    // The page's own @page size governs the paper: the boxes show it and cannot change it.
    bool m_pageSetsPaper = false;
    bool m_showsDocument = false;
};

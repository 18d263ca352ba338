#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QPageLayout>
#include <QPrinter>

class QComboBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedLayout;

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

    // Holds the user's choices: page layout, then printer, copies and pages.
    QPrinter *printer() { return &m_printer; }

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
    // Pages drawn on the screen so far.
    int pagesShown() const { return m_pagesShown; }

Q_SIGNALS:
    // The user chose other paper, orientation or margins: the pages must be laid out again.
    void layoutChanged();
    // The user confirmed the print dialog: the printer holds where and how to print.
    void printAccepted();
    void pageShown(int page);

private:
    void paperChosen(int index);
    void orientationChosen(int index);
    void openPageSetup();
    void openPrintDialog();
    void openOver(QDialog *dialog);
    void showLayoutInControls();
    void setBusy(bool busy);

    QPrinter m_printer;
    QByteArray m_pdf;
    QBuffer m_buffer;
    QPageLayout m_documentLayout;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_pages = nullptr;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_coming = nullptr;
    QLabel *m_status = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QPushButton *m_setup = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
    int m_pagesShown = 0;
    bool m_busy = false;
};

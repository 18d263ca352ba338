#pragma once

#include <QObject>

class QDialog;

// Printing one browser view: the print preview, the print dialog and the jobs. Made by the
// printing plugin (TPrintPlugin) at the view's first print, so that what printing needs (Qt Pdf,
// the print server's library, qpdf) is loaded only then; TPrintCommands hands it the requests.
class TViewPrinter : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TViewPrinter)

public:
    // Inline: the program itself never makes one, and its own (static) layers would otherwise
    // leave them out, though the plugin needs them.
    explicit TViewPrinter(QObject *parent)
        : QObject(parent)
    {
    }
    ~TViewPrinter() override = default;

    // The user asked to print (Ctrl+P, or the program's own print command).
    virtual void showPreview() = 0;
    // The page called print().
    virtual void pageAskedToPrint() = 0;
    // The preview on screen; null when there is none.
    virtual QDialog *previewWindow() const = 0;
    // The engine is laying the page out as a PDF; the page must not go before it is done.
    virtual bool isMakingPdf() const = 0;

Q_SIGNALS:
    void pdfMade();
};

#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWebEngineView;
class TViewPrinter;

// What printing does on one browser view from its start: Ctrl+P, the page's print() (kept from
// looping inside the page), Ctrl+S on a PDF the viewer shows. The printing itself (preview, print
// dialog, jobs) is a plugin that needs Qt Pdf, the print server's library and qpdf: it is loaded
// at the first print, and its TViewPrinter for this view made then. A program whose plugin is
// missing or broken starts and works as ever, and says so when asked to print.
class TPrintCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrintCommands)

public:
    explicit TPrintCommands(QWebEngineView *view);

    // The user asked to print (Ctrl+P, or the program's own print command).
    void showPreview();

    // This view's printing, made (and the plugin loaded) at the first call; null when the plugin
    // cannot be loaded.
    TViewPrinter *printer();
    // Null until the view first printed.
    TViewPrinter *printerIfMade() const { return m_printer; }

    // The name of the plugin's file, without the platform's suffix.
    static QString pluginName();

private:
    void pageAskedToPrint();
    void saveShownPdf();
    void tellCannotPrint();

    QWebEngineView *m_view = nullptr;
    TViewPrinter *m_printer = nullptr;
    QPointer<QDialog> m_cannotPrint;
};

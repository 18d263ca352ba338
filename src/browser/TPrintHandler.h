#pragma once

#include <QObject>

class QPrinter;
class QWebEngineView;

// Printing one browser view: window.print() and Ctrl+P open the print preview, whose Print
// button goes on to the print dialog.
class TPrintHandler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrintHandler)

public:
    explicit TPrintHandler(QWebEngineView *view);

    void showPreview();

    // Renders the page into `printer`; returns when the engine has finished.
    bool printDocument(QPrinter *printer);

private:
    QWebEngineView *m_view = nullptr;
    bool m_busy = false;
};
